#pragma once
// What every command of the command line shares: the parsed arguments, the console its
// messages go to, and the reading of the files and folders it is named.

#include <QString>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/cli/console.h"
#include "app/settings.h"
#include "base/problem.h"
#include "results/report_text.h"
#include "results/storage/durable_file.h"
#include "results/storage/summary.h"
#include "results/text_encoding.h"

namespace telvor::cli {

// A text of the option table, marked with QT_TRANSLATE_NOOP.
QString Translated(const char* text);

QString Quoted(const QString& text);

// What a command line asks for: one command, or the examination window.
enum class Verb { Any, Window, Operator, Report, Summary, Bids, Pdf, Settings, Help, Version };

struct ParsedCommandLine {
    Verb verb = Verb::Window;
    std::map<std::string, QString> values; // by long name; a switch has an empty value
    QString argument;                      // the positional argument
    // Bad usage, worded for the operator when asked: the arguments are parsed before the
    // operator's language is installed.
    std::function<QString()> error;

    bool Has(const char* name) const { return values.count(name) != 0; }
    QString Value(const char* name) const {
        const auto it = values.find(name);
        return it == values.end() ? QString() : it->second;
    }
};

Problem FileProblem(const std::error_code& ec, const std::filesystem::path& file);

// A file named on the command line, read whole when it is a regular file of a sane size
// (a FIFO or a device is refused without waiting on it).
Result<std::string> ReadInputFile(const std::filesystem::path& file);

SettingsFile Settings(const ParsedCommandLine& p);

// The settings whose values a command takes; nullopt, and told, when the file cannot be
// believed: the defaults in its place would be a folder or an encoding nobody chose.
std::optional<SettingsFile> TrustedSettings(const ParsedCommandLine& p, Console& console);

// The results folder a reading command works on; where there is none, it has said why and
// `failed` holds the exit status.
std::optional<std::filesystem::path> CommandResultsFolder(const ParsedCommandLine& p, Console& console,
                                                          int& failed);

// The files a summary or an export passed over, one line each.
void SaySkipped(const std::vector<SkippedFile>& skipped, Console& console);

// The examinations of a folder, the files passed over said; nullopt, said, when it cannot be listed.
std::optional<std::vector<FolderExamination>> ReadFolder(const std::filesystem::path& folder,
                                                         Console& console);

// The commands, one file each; every one gives its exit status.
namespace report {
int Run(const ParsedCommandLine& p, Console& console);
}
namespace summary {
int Run(const ParsedCommandLine& p, Console& console);
}
namespace bids {
int Run(const ParsedCommandLine& p, Console& console);
}
namespace pdf {
int Run(const ParsedCommandLine& p, Console& console);
}
namespace settings {
int Run(const ParsedCommandLine& p, Console& console);
}

} // namespace telvor::cli
