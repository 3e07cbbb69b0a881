#pragma once
// What the operator settings file must be before anything in it is believed:
// plain INI text, the program's keys where the program reads them, and a file
// no one but its owner can change. Each check gives what is wrong, as data, or nullopt.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace telvor {

// What is wrong with the text of a settings file.
struct SettingsTextFault {
    enum class Kind {
        TooLarge,
        NotUtf8,
        ControlCharacter,
        NeitherSectionNorKey, // a line that opens with "[" but is no section
        NeitherKeyNorComment, // a line without "=" that is no section either
        KeyInAnotherSection,  // a known key outside [General]
        KeyWithPath,          // a known key written as "group/key"
        UnknownKey,           // one this version does not know (in `section` unless empty)
        KeyTwice,             // a known key set on `earlierLine` and on `line`
        LoneBackslash,        // a path value with a single "\"
    };
    Kind kind = Kind::TooLarge;
    std::size_t line = 0;        // from 1, where a line is concerned
    std::size_t earlierLine = 0; // KeyTwice
    std::string key;     // as written, escaped and bounded; the known spelling for KeyTwice, LoneBackslash
    std::string section; // escaped and bounded; empty for [General]
    friend bool operator==(const SettingsTextFault&, const SettingsTextFault&) = default;
};

// Who else could have changed the settings file.
struct SettingsAccessFault {
    enum class Kind { FileOpenToOthers, FileOwnedByOther, FolderOpenToOthers, FolderOwnedByOther };
    // Which folder, for the folder kinds: the file's own, the one holding a link to it, one above either.
    enum class Folder { Own, OfLink, OnTheWay };
    Kind kind = Kind::FileOpenToOthers;
    Folder folder = Folder::Own;
    std::string path; // the folder, UTF-8; empty for the file's own
    friend bool operator==(const SettingsAccessFault&, const SettingsAccessFault&) = default;
};

// Why the settings file is not believed: the front end words it with the file's name.
struct SettingsProblem {
    enum class Kind { Unreadable, Text, Access, Damaged };
    Kind kind = Kind::Damaged;
    std::string file; // as shown to the operator, UTF-8
    SettingsTextFault text;
    SettingsAccessFault access;
    friend bool operator==(const SettingsProblem&, const SettingsProblem&) = default;
};

// A settings file is a few hundred bytes; anything near this is not one.
inline constexpr std::size_t kMaxSettingsBytes = 64u * 1024u;

// The text as the file holds it (after a UTF-8 byte-order mark): UTF-8 without NULs or other control
// characters, every line blank, a comment (";" or "#"), a section ("[name]"),
// a key ("name=value") or the continuation of a value ending in "\"; every key one of
// `knownKeys`, once, in the [General] section and without a path. Names are compared
// as Windows compares them, ignoring the letter case. A value of `pathKeys` has no backslash but
// doubled ones: the INI reader takes "C:\Results" for an escape, and "\" at the end for a
// value that goes on in the next line.
std::optional<SettingsTextFault> SettingsTextProblem(const std::string& bytes,
                                                     const std::vector<std::string>& knownKeys,
                                                     const std::vector<std::string>& pathKeys = {});

// A file (or a folder holding it or above it) that others may write could have been
// changed by them; so could one whose owner is neither the user nor root. For a link
// the target is checked in its folder, and the folder of each link on the way too.
// Sticky folders (/tmp) are fine: no one else can replace a file there. Not checked
// on Windows, where the user's own folders are private.
std::optional<SettingsAccessFault> SettingsAccessProblem(const std::filesystem::path& file);

} // namespace telvor
