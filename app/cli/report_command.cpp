/*
 * Prints the report of one results file to standard output in the chosen encoding. The encoding is
 * settled before the file is read, so a settings problem is reported ahead of a file problem.
 */
#include "app/cli/command.h"

#include "results/regional_formats.h"
#include "results/report_text.h"
#include "results/text_encoding.h"

namespace telvor::cli::report {

int Run(const ParsedCommandLine& p, Console& console) {
    const std::string file = p.Value("report").toStdString();
    ReportEncoding encoding = ReportEncoding::Utf8;
    // With the option given the settings are not read at all, so a fault in them cannot stop the
    // report.
    if (p.Has("encoding")) {
        encoding = *ParseReportEncoding(p.Value("encoding").toStdString());
    } else {
        // Reports come out as the program saves them.
        const std::optional<SettingsFile> settings = TrustedSettings(p, console);
        if (!settings) {
            return kExitBadInput;
        }
        encoding = settings->Encoding().value_or(ReportEncoding::Utf8);
    }
    const Result<std::string> text = ReadInputFile(PathFromUtf8(file));
    if (!text) {
        return console.Fail(text.problem());
    }
    const Result<std::string> report = ReportText(*text, SystemRegionalFormats(), encoding);
    if (!report) {
        const Problem& inside = report.problem();
        // Where "a" and detail "b" become "a: b"; the place in the message is then free for the
        // file's name.
        const std::string detail = inside.where.empty() ? inside.detail : inside.where + ": " + inside.detail;
        return console.Fail({inside.code, file, detail});
    }
    // Written past Console::Out, which would convert the already encoded bytes to the console's
    // character set.
    console.Streams().out.write(report->data(), static_cast<std::streamsize>(report->size()));
    return kExitDone;
}

} // namespace telvor::cli::report
