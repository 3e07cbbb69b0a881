#pragma once
// What the operator settings file must be before anything in it is believed:
// plain INI text, the program's keys where the program reads them, and a file
// no one but its owner can change. Each check gives a Russian reason or nullopt.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace telvor {

// A settings file is a few hundred bytes; anything near this is not one.
inline constexpr std::size_t kMaxSettingsBytes = 64u * 1024u;

// The text as the file holds it (after a UTF-8 byte-order mark): UTF-8 without NULs or other control
// characters, every line blank, a comment (";" or "#"), a section ("[name]"),
// a key ("name=value") or the continuation of a value ending in "\"; every key one of
// `knownKeys`, once, in the [General] section and without a path. Names are compared
// as Windows compares them, ignoring the letter case. The reason is what follows the
// file's name in a sentence: "повреждён: ..." or, for a key this version does not
// know, that a later version or a mistake wrote it. A value of `pathKeys` has no backslash but
// doubled ones: the INI reader takes "C:\Results" for an escape, and "\" at the end for a
// value that goes on in the next line.
std::optional<std::string> SettingsTextProblem(const std::string& bytes,
                                               const std::vector<std::string>& knownKeys,
                                               const std::vector<std::string>& pathKeys = {});

// A file (or a folder holding it or above it) that others may write could have been
// changed by them; so could one whose owner is neither the user nor root. For a link
// the target is checked in its folder, and the folder of each link on the way too.
// Sticky folders (/tmp) are fine: no one else can replace a file there. Not checked
// on Windows, where the user's own folders are private.
std::optional<std::string> SettingsAccessProblem(const std::filesystem::path& file);

} // namespace telvor
