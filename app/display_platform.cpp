/*
 * Picks xcb or wayland from the environment and the setting, but only when both displays are
 * offered and the user has not chosen.
 */
#include "app/display_platform.h"

#include <algorithm>
#include <cctype>

namespace telvor {

std::optional<std::string> ChosenQtPlatform(const DisplayEnvironment& environment) {
    // A variable set to an empty string counts as unset.
    const auto given = [](const std::optional<std::string>& v) { return v && !v->empty(); };
    // The user's own choice stands, whatever it names.
    if (given(environment.qtPlatform) || !given(environment.x11Display) ||
        !given(environment.waylandDisplay)) {
        return std::nullopt;
    }
    // Spaces and case are ignored, so " Wayland " works; anything else, even empty, means xcb.
    std::string setting = environment.setting;
    setting.erase(
        std::remove_if(setting.begin(), setting.end(), [](unsigned char c) { return std::isspace(c) != 0; }),
        setting.end());
    std::transform(setting.begin(), setting.end(), setting.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (setting == "wayland") {
        return std::string("wayland");
    }
    return std::string("xcb");
}

} // namespace telvor
