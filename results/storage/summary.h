#pragma once
// One CSV row per results file of a folder, for the operator's spreadsheet.

#include <filesystem>
#include <ostream>
#include <string>

#include "results/examination_data.h"

namespace telvor {

// A field quoted as RFC 4180 requires: in double quotes, quotes doubled, when it
// holds a comma, a quote, CR or LF.
std::string CsvField(const std::string& text);

std::string SummaryHeader();
// Empty set and statistics fields where the examination did not get that far.
std::string SummaryRow(const std::string& stem, const ExaminationData& data);

// UTF-8 with a byte-order mark, CR LF line ends, rows in file-name order. A file
// that cannot be read is named on `err` and skipped. 0, or 1 when the folder
// cannot be listed.
int PrintResultsSummary(const std::filesystem::path& folder, std::ostream& out, std::ostream& err);

} // namespace telvor
