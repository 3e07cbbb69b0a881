/*
 * Encodes the report's lines as the bytes of a text file and writes the printable PDF beside it.
 * The text side returns bytes without touching the disk, so an encoding failure leaves no file
 * behind. The PDF side looks at what already stands at the path before it replaces anything.
 */
#include "results/storage/report_file.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "results/text_encoding.h"

namespace telvor {

std::optional<ReportEncoding> ParseReportEncoding(const std::string& name) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "utf-8" || lower == "utf8") {
        return ReportEncoding::Utf8;
    }
    if (lower == "cp1251" || lower == "windows-1251") {
        return ReportEncoding::Cp1251;
    }
    return std::nullopt;
}

std::string ReportEncodingName(ReportEncoding encoding) {
    // Both names are ones ParseReportEncoding accepts, so a written name reads back as the same
    // encoding.
    return encoding == ReportEncoding::Cp1251 ? "cp1251" : "utf-8";
}

Result<std::string> ReportFileBytes(const ReportLines& lines, ReportEncoding encoding) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    // CP1251 has no byte-order mark, so the converted text, or the conversion's problem, is
    // returned as it is. With no lines, UTF-8 still yields the three bytes of the mark.
    if (encoding == ReportEncoding::Cp1251) {
        return Utf8ToCp1251(text);
    }
    return "\xEF\xBB\xBF" + text;
}

namespace {

// Whether what is at `file` may be replaced: nothing, or a PDF (an earlier printout).
bool MayReplace(const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(file, ec);
    if (!std::filesystem::exists(status)) {
        return true;
    }
    if (!std::filesystem::is_regular_file(status)) {
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    char head[5] = {};
    // The signature decides, not the file's extension; fewer than five bytes means no match.
    return in.read(head, sizeof head) && std::string(head, sizeof head) == "%PDF-";
}

} // namespace

Status WritePrintedReport(const std::filesystem::path& file, std::string_view pdf, unsigned mode,
                          StorageFaults* faults) {
    // A slip of the command line (the results file named twice) must not print over an examination.
    if (!MayReplace(file)) {
        return Problem{ProblemCode::AlreadyExists, PathToUtf8(file), "not a PDF, left as it is"};
    }
    // Replace is allowed here only because the check above has passed.
    return NamingMissingFolder(WriteFileAtomically(file, pdf, ExistingFile::Replace, mode, faults), file);
}

} // namespace telvor
