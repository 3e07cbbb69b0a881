/*
 * Checks the choice of Qt platform as a table: ChosenQtPlatform gets a DisplayEnvironment built by
 * hand and must return the row's platform, or nullopt where no platform is to be forced.
 */
#include "app/display_platform.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

namespace {

using telvor::ChosenQtPlatform;
using telvor::DisplayEnvironment;

struct PlatformCase {
    const char* name;
    // Filled by position: the user's own platform choice, the X display, the Wayland display, then
    // the setting.
    DisplayEnvironment environment;
    std::optional<std::string> chosen;
};

class DisplayPlatformTest : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(DisplayPlatformTest, XWaylandUnlessTheUserChose) {
    EXPECT_EQ(ChosenQtPlatform(GetParam().environment), GetParam().chosen);
}

const std::string kWayland = "wayland-0";
const std::string kX = ":0";

// With both displays the setting decides: " Wayland " still gives "wayland", so blanks and case do
// not count, while "xwayland" falls back to "xcb". An empty choice or an empty Wayland display
// counts as absent.
INSTANTIATE_TEST_SUITE_P(
    Environments, DisplayPlatformTest,
    ::testing::Values(PlatformCase{"wayland_with_xwayland", {std::nullopt, kX, kWayland, ""}, "xcb"},
                      PlatformCase{"setting_wayland", {std::nullopt, kX, kWayland, " Wayland "}, "wayland"},
                      PlatformCase{"setting_other", {std::nullopt, kX, kWayland, "xwayland"}, "xcb"},
                      PlatformCase{"user_chose_wayland", {"wayland", kX, kWayland, ""}, std::nullopt},
                      PlatformCase{
                          "user_chose_xcb_over_setting", {"xcb", kX, kWayland, "wayland"}, std::nullopt},
                      PlatformCase{"empty_choice_is_none", {"", kX, kWayland, ""}, "xcb"},
                      PlatformCase{"wayland_alone", {std::nullopt, std::nullopt, kWayland, ""}, std::nullopt},
                      PlatformCase{"x11_alone", {std::nullopt, kX, std::nullopt, ""}, std::nullopt},
                      PlatformCase{"empty_wayland_display", {std::nullopt, kX, "", ""}, std::nullopt}),
    telvor::testing::CaseName());

} // namespace
