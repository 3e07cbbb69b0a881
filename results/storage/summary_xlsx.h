#pragma once
// The summary as an xlsx workbook with typed cells: texts stay texts (a code "007" or
// "=1+1" exactly as recorded), numbers are numbers, the registration a date and time.

#include <filesystem>
#include <string>
#include <vector>

#include "base/problem.h"
#include "results/storage/summary.h"

namespace telvor {

// The sheet's columns: those of the CSV summary, the registration as a date and time in the
// local time it was recorded in, then its full ISO text with the UTC offset.
std::vector<std::string> SummaryXlsxHeader();

// Writes one row per examination to `file`, whole or not at all (0600 when new). An earlier
// workbook there is replaced; anything else (a results file, a CSV) is left as it is:
// AlreadyExists.
Status WriteSummaryXlsx(const std::filesystem::path& file,
                        const std::vector<FolderExamination>& examinations);

} // namespace telvor
