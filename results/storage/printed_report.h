#pragma once
// The printed report (a PDF) as a file next to the results.

#include <filesystem>
#include <string_view>

#include "base/problem.h"
#include "results/storage/durable_file.h"

namespace telvor {

// Writes the report for print `pdf` to `file` (`mode` when new). An earlier PDF there is
// replaced atomically; anything else (a results file, a report, a folder) is left as it is:
// AlreadyExists. When the folder is missing, the problem names the folder.
Status WritePrintedReport(const std::filesystem::path& file, std::string_view pdf, unsigned mode = 0600,
                          StorageFaults* faults = nullptr);

} // namespace telvor
