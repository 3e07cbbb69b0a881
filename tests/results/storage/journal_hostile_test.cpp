// The journal replay on snapshots that try the reader: what the reader refuses costs its line,
// and no snapshot, however odd, makes the recovery save a file that no reader takes.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "results/results_file.h"
#include "results/storage/bids_export.h"
#include "results/storage/journal.h"
#include "results/storage/summary.h"

#include "results/results_fixture.h"
#include "support/case_name.h"
#include "support/storage_fixtures.h"

namespace telvor {
namespace {

using testing::AtRegistration;
using testing::AtTestStart;
using testing::SampleComplete;

// The hostile table as a journal's last snapshot: one the reader refuses costs only its line and
// the snapshot before it is recovered; one it takes is recovered as it is. Either way what is
// saved reads back and the lab's writers take it whole.
class HostileJournalTest : public ::testing::TestWithParam<testing::HostileResults> {};

TEST_P(HostileJournalTest, TheLastSnapshotTheReaderTakesIsRecovered) {
    const testing::HostileResults& c = GetParam();
    const ExaminationData started = AtTestStart(testing::ExampleData());
    const nlohmann::json last{{"event", "test_finished"}, {"examination", c.document}};
    const std::string text = JournalSnapshotLine(JournalEvent::Registered, AtRegistration(started)) +
                             JournalSnapshotLine(JournalEvent::TestStarted, started) + last.dump() + "\n";
    Result<JournalContents> replay = ReplayJournal(text);
    ASSERT_TRUE(replay) << replay.problem().detail;
    if (c.refused) {
        EXPECT_EQ(replay->data, started);
        EXPECT_FALSE(replay->finished);
        EXPECT_EQ(replay->damagedLines, 1);
    } else {
        const Result<ExaminationData> read = ReadResultsJson(c.document.dump());
        ASSERT_TRUE(read);
        EXPECT_EQ(replay->data, *read);
        EXPECT_TRUE(replay->finished);
        EXPECT_EQ(replay->damagedLines, 0);
    }
    // Saved as the recovery saves a journal without clicks after its last snapshot.
    ASSERT_TRUE(replay->unfinishedClicks.empty());
    replay->data.complete = replay->finished;
    const Result<ExaminationData> saved = ReadResultsJson(WriteResultsJson(replay->data));
    ASSERT_TRUE(saved) << saved.problem().where << ": " << saved.problem().detail;
    EXPECT_FALSE(SummaryRow("x", *saved, CsvDialect::Excel).empty());
    EXPECT_FALSE(BidsDataset({{"x", *saved}}, {}).empty());
}

INSTANTIATE_TEST_SUITE_P(Table, HostileJournalTest, ::testing::ValuesIn(testing::HostileResultsTable()),
                         testing::CaseName());

// A damaged journal may leave the test's end on a snapshot without the end's time: the
// examination is saved as unfinished, as a reader takes it, never as complete.
TEST(Journal, AnEndWithoutItsTimeIsNoEnd) {
    const ExaminationData started = AtTestStart(SampleComplete());
    const std::string text = JournalSnapshotLine(JournalEvent::Registered, AtRegistration(started)) +
                             JournalSnapshotLine(JournalEvent::TestFinished, started);
    Result<JournalContents> replay = ReplayJournal(text);
    ASSERT_TRUE(replay);
    EXPECT_FALSE(replay->finished);
    EXPECT_EQ(replay->data, started);
}

} // namespace
} // namespace telvor
