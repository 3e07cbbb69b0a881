#pragma once
// The examinations of a results folder as a BIDS behavioural dataset: one subject
// per code, one session per examination of it, one row per event of its test.

#include <filesystem>
#include <string>
#include <vector>

#include "base/problem.h"
#include "results/storage/bids_labels.h"
#include "results/storage/summary.h"

namespace telvor {

inline constexpr const char* kBidsTask = "digitmemory";

struct BidsOptions {
    bool withNames = false; // the subjects' names go into the sessions' tables only when asked
};

// A file of the dataset: its path under the dataset's folder ('/' between parts) and its bytes.
struct BidsFile {
    std::string path;
    std::string bytes;
    friend bool operator==(const BidsFile&, const BidsFile&) = default;
};

// "2024-12-21T07:15:02.345Z" when the offset is known, the local time without a zone
// otherwise, as acq_time takes it.
std::string BidsAcquisitionTime(const LocalDateTime& t);

// The events of one examination, a header and one row per event, tab-separated, LF: for each
// set its exposure's onset, the 9 numbers shown with their places on the exposure's grid, the
// exposure's offset, the 36 numbers of the answer panel in panel order with the answers marked,
// each click, and the set's end with its scores.
std::string BehaviourTsv(const ExaminationData& data);

// Every file of the dataset, in a fixed order: subjects by label, each one's sessions by label.
std::vector<BidsFile> BidsDataset(const std::vector<FolderExamination>& examinations,
                                  const BidsOptions& options);

// A folder the dataset may go into: none yet, or an empty one.
Status BidsFolderUsable(const std::filesystem::path& folder);

// Writes the dataset into a temporary folder beside `folder` and renames it to `folder`
// when whole (0700, files 0600); an empty `folder` is replaced, and whatever fails leaves
// no trace of the dataset. A folder that already holds anything is left alone: AlreadyExists.
Status WriteBidsDataset(const std::filesystem::path& folder, const std::vector<BidsFile>& files);

} // namespace telvor
