#pragma once
// The report as a text file: every line followed by CR LF.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "exam/problem.h"
#include "results/report.h"
#include "results/storage/durable_file.h"

namespace telvor {

enum class ReportEncoding { Utf8, Cp1251 };

// "utf-8" or "cp1251" (letter case and "utf8", "windows-1251" accepted).
std::optional<ReportEncoding> ParseReportEncoding(const std::string& name);
std::string ReportEncodingName(ReportEncoding encoding);

// UTF-8 starts with a byte-order mark so that Windows editors take it as UTF-8.
// NotInEncoding for CP1251 when a character has no CP1251 form.
Result<std::string> ReportFileBytes(const ReportLines& lines, ReportEncoding encoding);

// Writes the report for print `pdf` to `file` (`mode` when new). An earlier PDF there is
// replaced atomically; anything else (a results file, a report, a folder) is left as it is:
// AlreadyExists. When the folder is missing, the problem names the folder.
Status WritePrintedReport(const std::filesystem::path& file, std::string_view pdf, unsigned mode = 0600,
                          StorageFaults* faults = nullptr);

} // namespace telvor
