/*
 * Turns Windows layout identifiers into XKB layout names, finds the keyboard group for such a
 * name, and reads or rewrites the group inside an X key event's state. The group can be looked up
 * in the list parsed from the rules property or among the live keymap's group names. Nothing is
 * kept between calls; an unknown layout gives an empty result or -1, and TakesTextOfWantedGroup
 * reads a negative group as none wanted.
 */
#include "ui/workstation/keyboard_layouts.h"

#include <algorithm>
#include <cctype>

namespace telvor {

namespace {

// The result is a view into the caller's text and must not outlive it.
std::string_view Trimmed(std::string_view text) {
    // The cast matters: std::isspace is undefined for a negative char, which a byte of UTF-8 text
    // can be.
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::string XkbLayoutForLayoutId(std::string_view layoutId) {
    layoutId = Trimmed(layoutId);
    if (EqualIgnoringCase(layoutId, kLayoutUsEnglish)) {
        return "us";
    }
    if (EqualIgnoringCase(layoutId, kLayoutRussian)) {
        return "ru";
    }
    return {};
}

std::vector<std::string> LayoutsFromRulesNames(std::string_view rulesNames) {
    // Skip rules and model: the layout list is the third NUL-ended field.
    for (int field = 0; field < 2; ++field) {
        const auto end = rulesNames.find('\0');
        // A value with fewer than two NULs ends before the layout field.
        if (end == std::string_view::npos) {
            return {};
        }
        rulesNames.remove_prefix(end + 1);
    }
    const std::string_view layoutList = rulesNames.substr(0, rulesNames.find('\0'));
    std::vector<std::string> layouts;
    std::size_t start = 0;
    // The <= lets a trailing comma yield its empty last entry: "us," gives "us" and "". Blank
    // entries stay in place because the index is the group: in "us,,ru", ru is group 2.
    while (start <= layoutList.size()) {
        const auto comma = std::min(layoutList.find(',', start), layoutList.size());
        layouts.emplace_back(Trimmed(layoutList.substr(start, comma - start)));
        start = comma + 1;
    }
    // Splitting an empty field still yields one blank entry, which means no layouts.
    if (layouts.size() == 1 && layouts.front().empty()) {
        layouts.clear();
    }
    return layouts;
}

int GroupOfLayoutName(const std::vector<std::string>& groupNames, std::string_view layout) {
    constexpr std::size_t kMaxGroups = 4;
    // xkeyboard-config's descriptions of the layouts the program selects.
    std::string_view description;
    if (EqualIgnoringCase(layout, "us")) {
        description = "English (US)";
    } else if (EqualIgnoringCase(layout, "ru")) {
        description = "Russian";
    }
    if (layout.empty()) {
        return -1;
    }
    const std::size_t groups = std::min(groupNames.size(), kMaxGroups);
    // Exact names are tried over all the groups before variants: for "ru", {"Russian (phonetic)",
    // "Russian"} gives 1, not 0.
    for (std::size_t i = 0; i < groups; ++i) {
        const std::string_view name = Trimmed(groupNames[i]);
        if (EqualIgnoringCase(name, layout) ||
            (!description.empty() && EqualIgnoringCase(name, description))) {
            return static_cast<int>(i);
        }
    }
    if (description.empty()) {
        return -1;
    }
    // "English (US, intl.)" stands for us, "Russian (phonetic)" for ru.
    const std::string base = description.back() == ')'
                                 ? std::string(description.substr(0, description.size() - 1))
                                 : std::string(description) + " (";
    for (std::size_t i = 0; i < groups; ++i) {
        const std::string_view name = Trimmed(groupNames[i]);
        if (name.size() > base.size() && EqualIgnoringCase(name.substr(0, base.size()), base)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int GroupOfLayout(const std::vector<std::string>& layouts, std::string_view layout) {
    // XKB has four groups; a fifth layout in the list is never active.
    constexpr std::size_t kMaxGroups = 4;
    // A blank entry kept by LayoutsFromRulesNames would otherwise match an empty name.
    if (layout.empty()) {
        return -1;
    }
    for (std::size_t i = 0; i < layouts.size() && i < kMaxGroups; ++i) {
        if (EqualIgnoringCase(layouts[i], layout)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

namespace {
// Bits 13 and 14 of a core event's state: the group under XKB.
constexpr unsigned kGroupShift = 13;
constexpr unsigned kGroupBits = 3u << kGroupShift;
} // namespace

int GroupOfKeyState(unsigned state) {
    return static_cast<int>((state & kGroupBits) >> kGroupShift);
}

// The old group bits are cleared first so that they cannot mix with the new ones: 0x2001 moved to
// group 2 gives 0x4001. A group outside 0..3 is cut to its low two bits.
unsigned KeyStateInGroup(unsigned state, int group) {
    return (state & ~kGroupBits) | ((static_cast<unsigned>(group) << kGroupShift) & kGroupBits);
}

bool TakesTextOfWantedGroup(int wantedGroup, unsigned state, std::string_view utf8Text, bool withCommandKey) {
    if (wantedGroup < 0 || GroupOfKeyState(state) == wantedGroup || withCommandKey || utf8Text.empty()) {
        return false;
    }
    // Return, Tab, Backspace and Escape type control characters: no layout changes them.
    const auto first = static_cast<unsigned char>(utf8Text.front());
    // The first byte is enough: a multi-byte UTF-8 character starts at 0x80 or above, so Cyrillic
    // text passes.
    return first >= 0x20 && first != 0x7f;
}

} // namespace telvor
