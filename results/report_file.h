#pragma once
// The report as a text file: every line followed by CR LF.

#include <optional>
#include <string>
#include <string_view>

#include "base/problem.h"
#include "results/report.h"

namespace telvor {

enum class ReportEncoding { Utf8, Cp1251 };

// "utf-8" or "cp1251" (letter case and "utf8", "windows-1251" accepted).
std::optional<ReportEncoding> ParseReportEncoding(const std::string& name);
std::string ReportEncodingName(ReportEncoding encoding);

// UTF-8 starts with a byte-order mark so that Windows editors take it as UTF-8.
// NotInEncoding for CP1251 when a character has no CP1251 form.
Result<std::string> ReportFileBytes(const ReportLines& lines, ReportEncoding encoding);

} // namespace telvor
