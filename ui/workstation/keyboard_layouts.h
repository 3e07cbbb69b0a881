#pragma once
// Windows keyboard layout identifiers and the XKB groups that stand for them.

#include <string>
#include <string_view>
#include <vector>

namespace telvor {

inline constexpr std::string_view kLayoutUsEnglish = "00000409";
inline constexpr std::string_view kLayoutRussian = "00000419";

// XKB layout name for a layout identifier ("00000409" -> "us"), empty when unknown.
std::string XkbLayoutForLayoutId(std::string_view layoutId);

// The layouts of the root property _XKB_RULES_NAMES, one per group: the property holds
// rules, model, layout, variant and options, each ended by a NUL; layouts are comma-separated.
std::vector<std::string> LayoutsFromRulesNames(std::string_view rulesNames);

// The group (0..3) of the live keymap whose name stands for `layout`: the layout's own
// name ("ru") or its description ("Russian"), a variant of it ("Russian (phonetic)") only
// where no group is the layout itself; -1 when none.
int GroupOfLayoutName(const std::vector<std::string>& groupNames, std::string_view layout);

// The XKB group (0..3) whose layout is `layout`, or -1 when no group has it.
int GroupOfLayout(const std::vector<std::string>& layouts, std::string_view layout);

// The XKB group (0..3) that the state of an X key event carries in its bits 13 and 14.
int GroupOfKeyState(unsigned state);
// The same modifiers in `group` (0..3).
unsigned KeyStateInGroup(unsigned state, int group);

// Whether a key press takes the text of `wantedGroup` in place of its own: a group is wanted,
// the event's `state` carries another one, and the key typed text (`utf8Text`, no control
// character) with no Ctrl, Alt or Super held (`withCommandKey`), so not a shortcut.
bool TakesTextOfWantedGroup(int wantedGroup, unsigned state, std::string_view utf8Text, bool withCommandKey);

} // namespace telvor
