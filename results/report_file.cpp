/*
 * Translates encoding names to and from ReportEncoding and turns report lines into the bytes of a
 * file. The lines are joined as UTF-8 first and converted as a whole, so one character without a
 * CP1251 form fails the entire report.
 */
#include "results/report_file.h"

#include <algorithm>
#include <cctype>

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
    return encoding == ReportEncoding::Cp1251 ? "cp1251" : "utf-8";
}

Result<std::string> ReportFileBytes(const ReportLines& lines, ReportEncoding encoding) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    if (encoding == ReportEncoding::Cp1251) {
        return Utf8ToCp1251(text);
    }
    // Only this branch adds the mark; CP1251 has none.
    return "\xEF\xBB\xBF" + text;
}

} // namespace telvor
