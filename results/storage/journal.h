#pragma once
// The journal of a running examination: one JSON object per line, one line per
// event. Snapshot events carry the whole examination as the results file holds
// it; click events carry one click of the answer phase.

#include <string>
#include <variant>
#include <vector>

#include "results/examination_data.h"

namespace telvor {

inline constexpr const char* kJournalFormat = "telvor-quent-journal";
inline constexpr int kJournalVersion = 1;

enum class JournalEvent { Registered, TestStarted, SetFinished, TestFinished };

// One line, '\n' included.
std::string JournalSnapshotLine(JournalEvent event, const ExaminationData& data);
std::string JournalClickLine(int set, const ClickEvent& click);

struct JournalContents {
    ExaminationData data;  // as of the last snapshot
    bool finished = false; // the test-finished event was written
    int unfinishedSet = 0; // the set whose clicks follow the last snapshot, 0 if none
    std::vector<ClickEvent> unfinishedClicks;
    int damagedLines = 0; // lines skipped; a torn last line is not counted
};

// Rebuilds what a journal recorded. Fails (with a technical message) only when
// no registration can be read from it.
std::variant<JournalContents, std::string> ReplayJournal(const std::string& text);

} // namespace telvor
