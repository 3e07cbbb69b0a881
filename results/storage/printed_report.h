#pragma once
// The printed report (a PDF) as a file next to the results, and what its page says besides the
// report's own lines.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/problem.h"
#include "results/examination_data.h"
#include "results/regional_formats.h"
#include "results/storage/durable_file.h"

namespace telvor {

struct PrintedField {
    std::string label;
    std::string value;
    friend bool operator==(const PrintedField&, const PrintedField&) = default;
};

// What the page tells a reader of the filed report that the method's lines do not: who, where and
// when, whether it is whole, and the numbers the lines print bare, with their names and units.
struct PrintedSheet {
    // The lab, the operator, the subject's code and name, the registration date: none empty.
    std::vector<PrintedField> header;
    bool incomplete = false;
    // The mean answer time, its SD and V, when the report has them.
    std::vector<PrintedField> statistics;
    // The finished sets, one row each, under `setColumns`.
    std::vector<std::vector<std::string>> sets;
};

inline constexpr const char* kIncompleteMark = "незавершено";
// The finished sets' table: its columns, and what they stand for.
inline constexpr const char* kSetColumns[] = {"Набор", "N", "N+", "N-", "T, сек", "Nдоп"};
inline constexpr const char* kSetColumnsNote =
    "N — число выборов, N+ — верных, N- — неверных, T — время выбора, Nдоп — дополнительные клики";

// The sheet of `data` with the lab's name from the settings, in the regional forms the report's lines
// were written in.
PrintedSheet DescribePrintedSheet(const ExaminationData& data, const std::string& labName,
                                  const RegionalFormats& formats);

// Writes the report for print `pdf` to `file` (`mode` when new). An earlier PDF there is
// replaced atomically; anything else (a results file, a report, a folder) is left as it is:
// AlreadyExists. When the folder is missing, the problem names the folder.
Status WritePrintedReport(const std::filesystem::path& file, std::string_view pdf, unsigned mode = 0600,
                          StorageFaults* faults = nullptr);

} // namespace telvor
