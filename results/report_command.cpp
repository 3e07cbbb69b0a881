/*
 * Carries out the report command in one pass: arguments, file, JSON, rendered lines, optional
 * conversion to CP1251, output. The whole report is assembled in memory and written only at the
 * end, so bad input never leaves a partial report in out. Each failure writes one message to err
 * and returns its exit status at once.
 */
#include "results/report_command.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "results/examination_data.h"
#include "results/regional_formats.h"
#include "results/results_file.h"
#include "results/text_encoding.h"

namespace telvor {

namespace {

constexpr int kBadInput = 2;
constexpr int kOutputFailed = 1;
// A results file is a few hundred kilobytes at most; this keeps a wrong path
// (a device, a huge log) from being read without end.
constexpr std::streamsize kMaxFileBytes = 64 * 1024 * 1024;

constexpr const char* kUsage = "usage: telvor-quent --report FILE.json [--encoding utf-8|cp1251]";

// Returns the exit status so that a caller can report the problem and leave in one statement.
int Usage(std::ostream& err, const std::string& problem) {
    err << "telvor-quent: " << problem << "; " << kUsage << "\n";
    return kBadInput;
}

// Returns the raw bytes of the file. On failure the result is empty and problem holds the reason;
// on success problem is left alone.
std::optional<std::string> ReadFile(const std::string& path, std::string& problem) {
#ifdef _WIN32
    // The path arrives as UTF-8; the narrow file functions there would read it as ANSI.
    std::ifstream in(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary);
#else
    std::ifstream in(path, std::ios::binary);
#endif
    if (!in) {
        problem = "cannot open the file";
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    while (in) {
        in.read(buffer, sizeof buffer);
        // The last read usually comes up short and sets the fail state, yet gcount still tells how
        // many bytes arrived. They must be appended before the loop tests the stream again, or the
        // end of the file would be lost.
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Checked after each block, so the text exceeds the limit by at most one buffer before
        // reading stops.
        if (static_cast<std::streamsize>(text.size()) > kMaxFileBytes) {
            problem = "the file is too large for a results file";
            return std::nullopt;
        }
    }
    // Reaching the end also sets the fail bit, so only bad() tells a real read error from a normal
    // finish.
    if (in.bad()) {
        problem = "cannot read the file";
        return std::nullopt;
    }
    return text;
}

} // namespace

int RunReportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::size_t i = 0;
    // Only a leading "--report" is skipped; anywhere else it is an unexpected argument.
    if (!args.empty() && args[0] == "--report") {
        i = 1;
    }
    std::optional<std::string> file;
    std::string encoding = "utf-8";
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--encoding") {
            if (i + 1 >= args.size()) {
                return Usage(err, "--encoding needs a value");
            }
            // Takes the value and steps past it, so that the loop does not treat it as a file
            // name. If the option is repeated, the last value counts.
            encoding = args[++i];
        } else if (arg.rfind("--encoding=", 0) == 0) {
            // 11 is the length of "--encoding=". An empty value gets through here and is refused
            // below as an unknown encoding.
            encoding = arg.substr(11);
        } else if (!file && (arg.empty() || arg[0] != '-' || arg == "-")) {
            file = arg;
        } else {
            return Usage(err, "unexpected argument \"" + arg + "\"");
        }
    }
    if (!file) {
        return Usage(err, "no results file given");
    }
    for (char& c : encoding) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    const bool cp1251 = encoding == "cp1251" || encoding == "windows-1251";
    if (!cp1251 && encoding != "utf-8" && encoding != "utf8") {
        return Usage(err, "unknown encoding \"" + encoding + "\"");
    }

    std::string problem;
    const std::optional<std::string> text = ReadFile(*file, problem);
    if (!text) {
        err << *file << ": " << problem << "\n";
        return kBadInput;
    }
    const auto parsed = ReadResultsJson(*text);
    if (const auto* error = std::get_if<ParseError>(&parsed)) {
        // The field is put before the message only when the error names one.
        err << *file << ": " << (error->field.empty() ? "" : error->field + ": ") << error->message << "\n";
        return kBadInput;
    }
    const ExaminationData& data = std::get<ExaminationData>(parsed);

    std::string report;
    for (const std::string& line : RenderReport(data, SystemRegionalFormats())) {
        report += line;
        // The line ends are already CR LF, so out should not translate them: a text-mode stream on
        // Windows would write CR CR LF.
        report += "\r\n";
    }
    if (cp1251) {
        // Name the typed-in field when it is the one CP1251 cannot hold.
        for (const auto& [field, value] :
             {std::pair{"subject.code", &data.code}, {"subject.name", &data.name}}) {
            // The converted value is thrown away; the call only tests whether the field fits.
            if (!Utf8ToCp1251(*value)) {
                err << *file << ": " << field << ": a character has no form in CP1251\n";
                return kBadInput;
            }
        }
        // Reached only when code and name both convert, which is why a failure here is put down to
        // the regional settings.
        const std::optional<std::string> converted = Utf8ToCp1251(report);
        if (!converted) {
            err << *file << ": the report holds a character that has no form in CP1251 "
                << "(a date or number form of the regional settings)\n";
            return kBadInput;
        }
        report = *converted;
    }
    out.write(report.data(), static_cast<std::streamsize>(report.size()));
    // Flushed before the check, because a full disk or closed pipe may show up only when buffered
    // bytes are written out.
    out.flush();
    if (!out) {
        err << *file << ": cannot write the report\n";
        return kOutputFailed;
    }
    return 0;
}

} // namespace telvor
