#pragma once
// What the lab makes of an examination the reader took: the summary's row in both
// dialects, the report and the BIDS dataset. None of it may abort, and the dataset's
// names and tables keep their shape.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "results/examination_data.h"
#include "results/storage/bids_export.h"
#include "results/storage/summary.h"

namespace telvor::fuzz {

inline void CheckLabWriters(const ExaminationData& data) {
    for (const CsvDialect dialect : {CsvDialect::Excel, CsvDialect::Rfc4180}) {
        if (SummaryRow("2024-12-21_10-15-02_x", data, dialect).empty()) {
            std::abort();
        }
    }
    (void)RenderReport(data, RegionalFormats::Russian());
    // Twice: one subject, whose two sessions only their files' names tell apart.
    const std::vector<FolderExamination> folder{{"a", data}, {"b", data}};
    std::set<std::string> paths;
    for (const BidsFile& f : BidsDataset(folder, {true})) {
        if (!paths.insert(f.path).second) {
            std::abort();
        }
        std::istringstream parts(f.path);
        for (std::string part; std::getline(parts, part, '/');) {
            if (part.empty() || part.size() > 200) {
                std::abort();
            }
        }
        if (f.path.ends_with("_beh.tsv")) {
            std::istringstream rows(f.bytes);
            for (std::string row; std::getline(rows, row);) {
                if (std::count(row.begin(), row.end(), '\t') != 12) {
                    std::abort();
                }
            }
        }
    }
}

} // namespace telvor::fuzz
