#include "results/storage/settings_check.h"

#include <algorithm>
#include <string_view>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "results/text_encoding.h"

namespace telvor {

namespace {

std::string_view Trimmed(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && space(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && space(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Windows compares INI keys and sections ignoring the letter case; so does every platform here.
bool SameName(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The known key `name` spells, ignoring the letter case; empty when none.
std::string_view KnownKey(std::string_view name, const std::vector<std::string>& knownKeys) {
    for (const std::string& known : knownKeys) {
        if (SameName(name, known)) {
            return known;
        }
    }
    return {};
}

// Whether a backslash stands alone: the INI reader keeps only a doubled one as a backslash.
bool HasLoneBackslash(std::string_view value) {
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\') {
            if (i + 1 == value.size() || value[i + 1] != '\\') {
                return true;
            }
            ++i;
        }
    }
    return false;
}

} // namespace

std::optional<SettingsTextFault> SettingsTextProblem(const std::string& bytes,
                                                     const std::vector<std::string>& knownKeys,
                                                     const std::vector<std::string>& pathKeys) {
    using Kind = SettingsTextFault::Kind;
    if (bytes.size() > kMaxSettingsBytes) {
        return SettingsTextFault{Kind::TooLarge, 0, 0, {}, {}};
    }
    if (!IsValidUtf8(bytes)) {
        return SettingsTextFault{Kind::NotUtf8, 0, 0, {}, {}};
    }
    // Notepad starts a UTF-8 file with a byte-order mark; the INI reader skips it too.
    const std::string_view text =
        std::string_view(bytes).starts_with("\xEF\xBB\xBF") ? std::string_view(bytes).substr(3) : bytes;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && c != '\n' && c != '\r' && c != '\t') || b == 0x7F) {
            return SettingsTextFault{Kind::ControlCharacter, 0, 0, {}, {}};
        }
    }
    std::string section = "General";
    bool continued = false;
    std::size_t number = 0;
    std::vector<std::pair<std::string_view, std::size_t>> seen; // known keys and their lines
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = Trimmed(text.substr(at, end - at));
        at = end + 1;
        ++number;
        if (continued) {
            continued = line.ends_with('\\');
            continue;
        }
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            if (!line.ends_with(']') || line.size() < 3) {
                return SettingsTextFault{Kind::NeitherSectionNorKey, number, 0, {}, {}};
            }
            section = std::string(Trimmed(line.substr(1, line.size() - 2)));
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || Trimmed(line.substr(0, equals)).empty()) {
            return SettingsTextFault{Kind::NeitherKeyNorComment, number, 0, {}, {}};
        }
        const std::string key(Trimmed(line.substr(0, equals)));
        const std::string shown = EscapedForMessage(key, 40);
        const bool inGeneral = SameName(section, "General");
        // Qt reads "a/b" and "a\\b" as the key b in the group a.
        const std::size_t slash = key.find_last_of("/\\");
        const std::string_view leaf =
            slash == std::string::npos ? std::string_view(key) : std::string_view(key).substr(slash + 1);
        const std::string_view known = KnownKey(leaf, knownKeys);
        if (!known.empty() && !inGeneral) {
            return SettingsTextFault{Kind::KeyInAnotherSection, number, 0, shown,
                                     EscapedForMessage(section, 40)};
        }
        if (!known.empty() && slash != std::string::npos) {
            return SettingsTextFault{Kind::KeyWithPath, number, 0, shown, {}};
        }
        if (known.empty()) {
            // A key this version would pass over may be what a later one guards the gate with.
            return SettingsTextFault{Kind::UnknownKey, number, 0, shown,
                                     inGeneral ? std::string() : EscapedForMessage(section, 40)};
        }
        for (const auto& [earlier, earlierLine] : seen) {
            if (earlier == known) {
                return SettingsTextFault{Kind::KeyTwice, number, earlierLine, std::string(known), {}};
            }
        }
        seen.emplace_back(known, number);
        if (inGeneral &&
            std::any_of(pathKeys.begin(), pathKeys.end(), [&](const std::string& p) { return p == known; }) &&
            HasLoneBackslash(line.substr(equals + 1))) {
            return SettingsTextFault{Kind::LoneBackslash, number, 0, std::string(known), {}};
        }
        continued = line.ends_with('\\');
    }
    return std::nullopt;
}

#ifndef _WIN32
namespace {

bool OwnedByUserOrRoot(const struct stat& st) {
    return st.st_uid == ::geteuid() || st.st_uid == 0;
}

// The folder and every folder above it: whoever may change one of them may put
// another file in the settings' place.
std::optional<SettingsAccessFault> FolderAccessProblem(const std::filesystem::path& folder,
                                                       bool holdsTheFile) {
    using Folder = SettingsAccessFault::Folder;
    for (std::filesystem::path p = folder; !p.empty(); p = p.parent_path()) {
        struct stat dir {};
        if (::stat(p.c_str(), &dir) != 0) {
            return std::nullopt; // told by whoever reads the file
        }
        const Folder which = p != folder ? Folder::OnTheWay : holdsTheFile ? Folder::Own : Folder::OfLink;
        const std::string named = which == Folder::Own ? std::string() : p.string();
        if ((dir.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (dir.st_mode & S_ISVTX) == 0) {
            return SettingsAccessFault{SettingsAccessFault::Kind::FolderOpenToOthers, which, named};
        }
        if (!OwnedByUserOrRoot(dir)) {
            return SettingsAccessFault{SettingsAccessFault::Kind::FolderOwnedByOther, which, named};
        }
        if (p == p.parent_path()) {
            break;
        }
    }
    return std::nullopt;
}

} // namespace
#endif

std::optional<SettingsAccessFault> SettingsAccessProblem(const std::filesystem::path& file) {
#ifdef _WIN32
    (void)file;
    return std::nullopt;
#else
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        return std::nullopt; // a missing or unreadable file is told by whoever reads it
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return SettingsAccessFault{
            SettingsAccessFault::Kind::FileOpenToOthers, SettingsAccessFault::Folder::Own, {}};
    }
    if (!OwnedByUserOrRoot(st)) {
        return SettingsAccessFault{
            SettingsAccessFault::Kind::FileOwnedByOther, SettingsAccessFault::Folder::Own, {}};
    }
    // The file read is the link's target, in its own folder; whoever may change the
    // link's folder may point the link elsewhere.
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::canonical(file, ec);
    if (ec) {
        return std::nullopt;
    }
    if (std::optional<SettingsAccessFault> problem = FolderAccessProblem(target.parent_path(), true)) {
        return problem;
    }
    // Each link on the way to it, as a chain of links leads there.
    std::filesystem::path named = std::filesystem::absolute(file, ec).lexically_normal();
    for (int hop = 0; !ec && hop < 40; ++hop) {
        if (named.parent_path() != target.parent_path()) {
            if (std::optional<SettingsAccessFault> problem =
                    FolderAccessProblem(named.parent_path(), false)) {
                return problem;
            }
        }
        if (!std::filesystem::is_symlink(named, ec)) {
            break;
        }
        const std::filesystem::path next = std::filesystem::read_symlink(named, ec);
        named = (next.is_absolute() ? next : named.parent_path() / next).lexically_normal();
    }
    return std::nullopt;
#endif
}

} // namespace telvor
