#pragma once
// The examinations of a results folder as a BIDS behavioural dataset: one
// subject per examination, one row per event of its test.

#include <filesystem>
#include <string>
#include <vector>

#include "base/problem.h"
#include "results/storage/summary.h"

namespace telvor {

inline constexpr const char* kBidsTask = "digitmemory";

struct BidsOptions {
    bool withNames = false; // the subjects' names go into participants.tsv only when asked
};

// A file of the dataset: its path under the dataset's folder ('/' between parts) and its bytes.
struct BidsFile {
    std::string path;
    std::string bytes;
    friend bool operator==(const BidsFile&, const BidsFile&) = default;
};

// The longest label, as long as the results file's name takes of the code: the
// dataset's file names, twice the label in a path, stay within what every system takes.
inline constexpr std::size_t kMaxBidsLabel = 64;

// One subject label per code, in the codes' order: the code's ASCII letters and digits,
// when longer than kMaxBidsLabel its first letters and digits and 8 hex digits of a hash of all.
// An empty result, or one already taken (letter case aside, as some file systems
// ignore it), becomes "n1", "n2", … , numbered in order and never equal to another label.
std::vector<std::string> BidsLabels(const std::vector<std::string>& codes);

// "2024-12-21T07:15:02.345Z" when the offset is known, the local time without a zone
// otherwise, as acq_time takes it.
std::string BidsAcquisitionTime(const LocalDateTime& t);

// The events of one examination, a header and one row per event, tab-separated, LF.
std::string BehaviourTsv(const ExaminationData& data);

// Every file of the dataset, in a fixed order.
std::vector<BidsFile> BidsDataset(const std::vector<FolderExamination>& examinations,
                                  const BidsOptions& options);

// A folder the dataset may go into: none yet, or an empty one.
Status BidsFolderUsable(const std::filesystem::path& folder);

// Writes the dataset into a temporary folder beside `folder` and renames it to `folder`
// when whole (0700, files 0600); an empty `folder` is replaced, and whatever fails leaves
// no trace of the dataset. A folder that already holds anything is left alone: AlreadyExists.
Status WriteBidsDataset(const std::filesystem::path& folder, const std::vector<BidsFile>& files);

} // namespace telvor
