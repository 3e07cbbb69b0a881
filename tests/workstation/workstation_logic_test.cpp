// The arithmetic and the table look-ups behind the workstation operations.

#include "ui/workstation/keyboard_layouts.h"
#include "ui/workstation/mouse_normalisation.h"
#include "ui/workstation/unavailable_operations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace telvor {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

struct NormalisationCase {
    std::uint16_t pixel;
    int extent;
    std::int64_t expected;
};

class MouseNormalisationTest : public ::testing::TestWithParam<NormalisationCase> {};

TEST_P(MouseNormalisationTest, GivesTheAbsoluteCoordinate) {
    const auto& c = GetParam();
    EXPECT_EQ(NormalisedMouseCoordinate(c.pixel, c.extent), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MouseNormalisationTest,
    ::testing::Values(
        // The method's own examples on a 1024 x 768 screen.
        NormalisationCase{505, 1024, 32320}, NormalisationCase{672, 768, 57343},
        NormalisationCase{0, 1024, 0}, NormalisationCase{0, 768, 0},
        // The last pixel stops short of 65535; the pixel past it reaches it.
        NormalisationCase{1023, 1024, 65471}, NormalisationCase{1024, 1024, 65535},
        // Exact halves go to the even neighbour: 65535 / 2 * 1 = 32767.5, 65535 / 2 * 3 = 98302.5.
        NormalisationCase{1, 2, 32768}, NormalisationCase{3, 2, 98302},
        // Not halves: 65535 / 3 * 2 = 43690 exactly, 65535 / 1280 * 639 = 32716.3...
        NormalisationCase{2, 3, 43690}, NormalisationCase{639, 1280, 32716},
        // Off the screen: sent as computed, beyond 65535.
        NormalisationCase{2000, 1024, 127998}, NormalisationCase{65535, 1, 4294836225},
        // No screen metrics.
        NormalisationCase{505, 0, 0}));

TEST(MouseNormalisationTest, SeparatesHalvesFromTheirNeighbours) {
    // 65535 / 4 = 16383.75 per pixel: 2 pixels give 32767.5, an exact half, to even 32768;
    // 6 pixels give 98302.5, to even 98302.
    EXPECT_EQ(NormalisedMouseCoordinate(2, 4), 32768);
    EXPECT_EQ(NormalisedMouseCoordinate(6, 4), 98302);
    EXPECT_EQ(NormalisedMouseCoordinate(1, 4), 16384);
    EXPECT_EQ(NormalisedMouseCoordinate(3, 4), 49151);
}

struct LayoutIdCase {
    const char* layoutId;
    const char* layout;
};

class LayoutIdTest : public ::testing::TestWithParam<LayoutIdCase> {};

TEST_P(LayoutIdTest, NamesTheXkbLayout) {
    EXPECT_EQ(XkbLayoutForLayoutId(GetParam().layoutId), GetParam().layout);
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutIdTest,
                         ::testing::Values(LayoutIdCase{"00000409", "us"}, LayoutIdCase{"00000419", "ru"},
                                           LayoutIdCase{" 00000419 ", "ru"}, LayoutIdCase{"00000407", ""},
                                           LayoutIdCase{"0409", ""}, LayoutIdCase{"", ""}));

std::string RulesNames(const std::string& layouts) {
    return std::string("evdev\0pc105\0", 12) + layouts + std::string("\0\0grp:alt_shift_toggle\0", 23);
}

TEST(RulesNamesTest, ListsOneLayoutPerGroup) {
    EXPECT_THAT(LayoutsFromRulesNames(RulesNames("us,ru")), ElementsAre("us", "ru"));
    EXPECT_THAT(LayoutsFromRulesNames(RulesNames("ru")), ElementsAre("ru"));
    EXPECT_THAT(LayoutsFromRulesNames(RulesNames("us, de ,ru")), ElementsAre("us", "de", "ru"));
    // An empty entry still takes its group.
    EXPECT_THAT(LayoutsFromRulesNames(RulesNames("us,,ru")), ElementsAre("us", "", "ru"));
}

TEST(RulesNamesTest, GivesNothingForAMissingOrCutProperty) {
    EXPECT_THAT(LayoutsFromRulesNames(""), IsEmpty());
    EXPECT_THAT(LayoutsFromRulesNames(std::string("evdev\0pc105", 11)), IsEmpty());
    EXPECT_THAT(LayoutsFromRulesNames(RulesNames("")), IsEmpty());
    // Without its final NUL the layout list still counts.
    EXPECT_THAT(LayoutsFromRulesNames(std::string("evdev\0pc105\0us,ru", 18)), ElementsAre("us", "ru"));
}

TEST(GroupOfLayoutTest, FindsTheGroupOfTheLayout) {
    const std::vector<std::string> usRu{"us", "ru"};
    const std::vector<std::string> ruUs{"ru", "us"};
    EXPECT_EQ(GroupOfLayout(usRu, "us"), 0);
    EXPECT_EQ(GroupOfLayout(usRu, "ru"), 1);
    EXPECT_EQ(GroupOfLayout(ruUs, "us"), 1);
    EXPECT_EQ(GroupOfLayout(ruUs, "ru"), 0);
    EXPECT_EQ(GroupOfLayout({"us", "de"}, "ru"), -1);
    EXPECT_EQ(GroupOfLayout({}, "us"), -1);
    // An unknown identifier gives no layout name, which must not match an empty entry.
    EXPECT_EQ(GroupOfLayout({"us", ""}, ""), -1);
    // XKB has four groups: a fifth layout can never be locked.
    EXPECT_EQ(GroupOfLayout({"us", "de", "fr", "it", "ru"}, "ru"), -1);
    EXPECT_EQ(GroupOfLayout({"us", "de", "fr", "ru"}, "ru"), 3);
}

// The live keymap names its groups by description, as XWayland takes them from the compositor.
TEST(GroupOfLayoutNameTest, FindsTheGroupByItsDescription) {
    const std::vector<std::string> live{"English (US)", "Russian"};
    EXPECT_EQ(GroupOfLayoutName(live, "us"), 0);
    EXPECT_EQ(GroupOfLayoutName(live, "ru"), 1);
    EXPECT_EQ(GroupOfLayoutName({"Russian", "English (US)"}, "us"), 1);
    EXPECT_EQ(GroupOfLayoutName({"English (US)"}, "ru"), -1);
    EXPECT_EQ(GroupOfLayoutName({"us", "ru"}, "ru"), 1);
    // A variant stands for its layout only where the layout itself is not there.
    EXPECT_EQ(GroupOfLayoutName({"Russian (phonetic)", "English (US)", "Russian"}, "ru"), 2);
    EXPECT_EQ(GroupOfLayoutName({"English (US, intl., with dead keys)", "Russian (phonetic)"}, "us"), 0);
    EXPECT_EQ(GroupOfLayoutName({"English (US, intl., with dead keys)", "Russian (phonetic)"}, "ru"), 1);
    EXPECT_EQ(GroupOfLayoutName({"Russianish"}, "ru"), -1);
    EXPECT_EQ(GroupOfLayoutName({"", "Russian"}, ""), -1);
    EXPECT_EQ(GroupOfLayoutName({"English (US)", "German", "French", "Italian", "Russian"}, "ru"), -1);
}

// An X key event's state: Shift 1, Lock 2, Control 4, Mod1 8, ..., the group in bits 13-14.
TEST(KeyStateGroupTest, ReadsAndReplacesTheGroupBitsOnly) {
    EXPECT_EQ(GroupOfKeyState(0x0001), 0);
    EXPECT_EQ(GroupOfKeyState(0x2001), 1);
    EXPECT_EQ(GroupOfKeyState(0x4000), 2);
    EXPECT_EQ(GroupOfKeyState(0x60ff), 3);
    // Button masks (bits 8-12) and bit 15 are no group.
    EXPECT_EQ(GroupOfKeyState(0x9f00), 0);
    EXPECT_EQ(KeyStateInGroup(0x0001, 1), 0x2001u);
    EXPECT_EQ(KeyStateInGroup(0x6005, 1), 0x2005u);
    EXPECT_EQ(KeyStateInGroup(0x2101, 0), 0x0101u);
    EXPECT_EQ(KeyStateInGroup(0x8001, 3), 0xe001u);
}

struct RetypeCase {
    int wanted;
    unsigned state;
    const char* text;
    bool withCommandKey;
    bool retyped;
};

class TakesTextOfWantedGroupTest : public ::testing::TestWithParam<RetypeCase> {};

TEST_P(TakesTextOfWantedGroupTest, OnlyTextTypedInAnotherGroup) {
    const RetypeCase c = GetParam();
    EXPECT_EQ(TakesTextOfWantedGroup(c.wanted, c.state, c.text, c.withCommandKey), c.retyped)
        << c.wanted << " " << c.state << " " << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TakesTextOfWantedGroupTest,
    ::testing::Values(RetypeCase{1, 0x0001, "N", false, true}, RetypeCase{1, 0x0000, "n", false, true},
                      RetypeCase{0, 0x2000, "т", false, true}, RetypeCase{2, 0x2000, "т", false, true},
                      // Already in the wanted group, or none wanted.
                      RetypeCase{1, 0x2001, "Т", false, false}, RetypeCase{-1, 0x0001, "N", false, false},
                      // No text, control characters, shortcuts.
                      RetypeCase{1, 0x0000, "", false, false}, RetypeCase{1, 0x0000, "\r", false, false},
                      RetypeCase{1, 0x0000, "\x1b", false, false},
                      RetypeCase{1, 0x0000, "\x7f", false, false}, RetypeCase{1, 0x0004, "\x0e", true, false},
                      RetypeCase{1, 0x0008, "n", true, false}, RetypeCase{1, 0x0000, " ", false, true}));

TEST(UnavailableOperationsNoticeTest, NamesEachMissingOperationOnce) {
    const std::string all =
        UnavailableOperationsNotice("wayland", kFeatureTaskbar | kFeatureCursor | kFeatureMotion |
                                                   kFeatureWarp | kFeatureKeyboard | kFeatureSound);
    for (const char* operation : {"HideTaskbar", "ShowTaskbar", "SetCursorShown", "MoveMouseTo",
                                  "PlaceCursorOnInstruction", "SelectKeyboardLayout", "PlayResourceSound"}) {
        EXPECT_THAT(all, HasSubstr(operation));
    }
    EXPECT_THAT(all, HasSubstr("«wayland»"));
    EXPECT_EQ(all.find('\n'), std::string::npos);

    const std::string some = UnavailableOperationsNotice("xcb", kFeatureCursor | kFeatureKeyboard);
    EXPECT_THAT(some, HasSubstr("SetCursorShown"));
    EXPECT_THAT(some, HasSubstr("SelectKeyboardLayout"));
    EXPECT_THAT(some, Not(HasSubstr("MoveMouseTo")));
    EXPECT_THAT(some, Not(HasSubstr("PlayResourceSound")));
    EXPECT_THAT(some, Not(HasSubstr("HideTaskbar")));

    EXPECT_EQ(UnavailableOperationsNotice("xcb", 0), "");
}

} // namespace
} // namespace telvor
