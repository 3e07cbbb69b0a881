#pragma once
// The journal of a running examination: one JSON object per line, one line per
// event. Snapshot events carry the whole examination as the results file holds
// it; click events carry one click of the answer phase.

#include <string>
#include <vector>

#include "base/problem.h"
#include "results/examination_data.h"

namespace telvor {

inline constexpr const char* kJournalFormat = "telvor-quent-journal";
inline constexpr int kJournalVersion = 1;

enum class JournalEvent { Registered, TestStarted, SetFinished, TestFinished };

// One line, '\n' included.
std::string JournalSnapshotLine(JournalEvent event, const ExaminationData& data);
std::string JournalClickLine(int set, const ClickEvent& click);

struct JournalContents {
    ExaminationData data;  // as of the newest intact snapshot
    bool finished = false; // the test-finished event was written
    int unfinishedSet = 0; // the set whose clicks follow the last snapshot, 0 if none
    std::vector<ClickEvent> unfinishedClicks;
    int damagedLines = 0; // lines skipped; a torn last line is not counted
    // The first line did not read whole as this format's header, or its registration
    // differs from what the later snapshots hold.
    bool headerDamaged = false;
};

// Rebuilds what a journal recorded from its newest intact snapshot, each line
// read on its own content, whatever lines before it are damaged. Fails
// (ProblemCode::BadData) when no snapshot at all can be read from it, and
// when it is not ours: a first line that reads whole and names a format more
// than two edits from ours, or one whose format name or version is not ours
// (a later version, or damage) while a snapshot was recorded by a later
// program than this one, which may write a later format.
Result<JournalContents> ReplayJournal(const std::string& text);

// The examination of a journal whose fifth set was recorded but not the test's
// end: complete, with the finish time of the journal's last event (the fifth
// set's end, which carries it). false, unchanged, when it holds no such time.
bool CompleteFromLastSet(ExaminationData& data);

} // namespace telvor
