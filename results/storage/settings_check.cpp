#include "results/storage/settings_check.h"

#include <algorithm>
#include <string_view>

#ifndef _WIN32
#include <sys/stat.h>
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

std::string LineNumber(std::size_t n) {
    return "строка " + std::to_string(n);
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

std::optional<std::string> SettingsTextProblem(const std::string& bytes,
                                               const std::vector<std::string>& knownKeys,
                                               const std::vector<std::string>& pathKeys) {
    if (bytes.size() > kMaxSettingsBytes) {
        return "файл слишком велик для файла настроек";
    }
    if (!IsValidUtf8(bytes)) {
        return "в файле не текст UTF-8";
    }
    // Notepad starts a UTF-8 file with a byte-order mark; the INI reader skips it too.
    const std::string_view text =
        std::string_view(bytes).starts_with("\xEF\xBB\xBF") ? std::string_view(bytes).substr(3) : bytes;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && c != '\n' && c != '\r' && c != '\t') || b == 0x7F) {
            return "в файле есть управляющие символы";
        }
    }
    std::string section = "General";
    bool continued = false;
    std::size_t number = 0;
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
                return LineNumber(number) + " — не раздел и не ключ";
            }
            section = std::string(Trimmed(line.substr(1, line.size() - 2)));
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || Trimmed(line.substr(0, equals)).empty()) {
            return LineNumber(number) + " — не раздел, не ключ и не комментарий";
        }
        const std::string key(Trimmed(line.substr(0, equals)));
        if (section != "General" && std::find(knownKeys.begin(), knownKeys.end(), key) != knownKeys.end()) {
            return "ключ " + key + " стоит в разделе [" + EscapedForMessage(section, 40) +
                   "], а не в разделе [General]";
        }
        if (section == "General" && std::find(pathKeys.begin(), pathKeys.end(), key) != pathKeys.end() &&
            HasLoneBackslash(line.substr(equals + 1))) {
            return "в пути " + key + " стоит «\\» — пишите путь через «/», например C:/Results";
        }
        continued = line.ends_with('\\');
    }
    return std::nullopt;
}

std::optional<std::string> SettingsAccessProblem(const std::filesystem::path& file) {
#ifdef _WIN32
    (void)file;
    return std::nullopt;
#else
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        return std::nullopt; // a missing or unreadable file is told by whoever reads it
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return "его могут изменить другие пользователи (права доступа шире 0644)";
    }
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) == 0 && (dir.st_mode & (S_IWGRP | S_IWOTH)) != 0 &&
        (dir.st_mode & S_ISVTX) == 0) {
        return "его папку могут изменить другие пользователи";
    }
    return std::nullopt;
#endif
}

} // namespace telvor
