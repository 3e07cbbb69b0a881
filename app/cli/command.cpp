/*
 * Shared steps of the commands: finding the results folder, believing the settings, reading files
 * and wording what went wrong. CommandResultsFolder takes the folder from the argument or the
 * settings and checks it, and ReadFolder then reads the examinations in it. Helpers that are given
 * a Console print their own message before they return nullopt, so a caller only has to pass on an
 * exit status.
 */
#include "app/cli/command.h"

#include "results/storage/durable_file.h"
#include "results/text_encoding.h"

namespace telvor::cli {

namespace fs = std::filesystem;

namespace {

// The folder named on the command line, or the settings' results folder.
std::optional<QString> FolderArgument(const ParsedCommandLine& p, Console& console) {
    // A folder named on the command line wins, and the settings file is then not consulted, so a
    // problem in it does not stop the command.
    if (!p.argument.isEmpty()) {
        return p.argument;
    }
    const std::optional<SettingsFile> settings = TrustedSettings(p, console);
    if (!settings) {
        return std::nullopt;
    }
    return settings->ResultsDir();
}

// The results folder a command reads; it must be one.
Result<fs::path> ResultsFolderArgument(const QString& folder) {
    const fs::path path = PathFromUtf8(folder.toStdString());
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // Where the status says not found but ec is clear, no_such_file_or_directory stands in, so
    // that FileProblem still gives FileMissing.
    if (ec || !fs::exists(status)) {
        return FileProblem(ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory), path);
    }
    if (!fs::is_directory(status)) {
        return Problem{ProblemCode::NotAFolder, PathToUtf8(path), {}};
    }
    return path;
}

} // namespace

QString Translated(const char* text) {
    return QCoreApplication::translate("CommandLine", text);
}

QString Quoted(const QString& text) {
    return CommandLine::tr("«%1»").arg(text);
}

Problem FileProblem(const std::error_code& ec, const fs::path& file) {
    ProblemCode code = ProblemCode::ReadFailed;
    // A path such as a.json/b, where a.json is a plain file, gives not_a_directory and counts as
    // missing too. Codes not named here stay ReadFailed.
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) {
        code = ProblemCode::FileMissing;
    } else if (ec == std::errc::permission_denied) {
        code = ProblemCode::AccessDenied;
    }
    return {code, PathToUtf8(file), {}};
}

Result<std::string> ReadInputFile(const fs::path& file) {
    Result<std::string> text = ReadRegularFile(file, kMaxResultsFileBytes);
    if (!text) {
        // Only the reader's code is kept; the path is put in anew as UTF-8, so that the message
        // names the file.
        return Problem{text.problem().code, PathToUtf8(file), {}};
    }
    return text;
}

SettingsFile Settings(const ParsedCommandLine& p) {
    return SettingsFile(p.Value("config"));
}

std::optional<SettingsFile> TrustedSettings(const ParsedCommandLine& p, Console& console) {
    SettingsFile settings = Settings(p);
    if (settings.Problem()) {
        console.Message(QString::fromStdString(*settings.Problem()));
        return std::nullopt;
    }
    return settings;
}

std::optional<fs::path> CommandResultsFolder(const ParsedCommandLine& p, Console& console, int& failed) {
    const std::optional<QString> named = FolderArgument(p, console);
    if (!named) {
        // TrustedSettings has already said why, so only the status is set. An unusable folder
        // below takes its status from Fail instead.
        failed = kExitBadInput;
        return std::nullopt;
    }
    const Result<fs::path> folder = ResultsFolderArgument(*named);
    if (!folder) {
        failed = console.Fail(folder.problem());
        return std::nullopt;
    }
    return *folder;
}

void SaySkipped(const std::vector<SkippedFile>& skipped, Console& console) {
    for (const SkippedFile& file : skipped) {
        console.Err(SkippedFileMessage(file) + QLatin1Char('\n'));
    }
}

std::optional<std::vector<FolderExamination>> ReadFolder(const fs::path& folder, Console& console) {
    Result<FolderReading> reading = ReadResultsFolder(folder);
    if (!reading) {
        console.Err(UnreadableFolderMessage(reading.problem()) + QLatin1Char('\n'));
        return std::nullopt;
    }
    SaySkipped(reading->skipped, console);
    // Passed-over files do not make the reading fail, so the list can be empty and callers must
    // allow for that.
    return std::move(reading->examinations);
}

} // namespace telvor::cli
