#include "results/storage/journal.h"

#include <gtest/gtest.h>

#include "support/storage_fixtures.h"

namespace telvor {
namespace {

using testing::SampleComplete;
using testing::SampleRegistration;
using testing::SampleStarted;

// The lines a run writes up to and including `sets` finished sets, with the
// clicks of each set before its snapshot.
std::string JournalUpTo(const ExaminationData& full, std::size_t sets) {
    ExaminationData data = full;
    data.complete = false;
    data.sets.clear();
    data.finishedAt.reset();
    data.durationMs.reset();
    ExaminationData registration = data;
    registration.instructionMs.reset();
    registration.exampleClicks.reset();
    std::string text = JournalSnapshotLine(JournalEvent::Registered, registration);
    text += JournalSnapshotLine(JournalEvent::TestStarted, data);
    for (std::size_t i = 0; i < sets; ++i) {
        for (const ClickEvent& c : full.sets[i].events) {
            text += JournalClickLine(full.sets[i].set, c);
        }
        data.sets.push_back(full.sets[i]);
        text += JournalSnapshotLine(JournalEvent::SetFinished, data);
    }
    return text;
}

TEST(Journal, EveryLineIsOneJsonObjectEndingInNewline) {
    const std::string text = JournalUpTo(SampleComplete(), 2);
    std::size_t lines = 0;
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        ++lines;
        EXPECT_EQ(text[at], '{');
    }
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(lines, 2 + 2 + SampleComplete().sets[0].events.size() + SampleComplete().sets[1].events.size());
}

TEST(Journal, ReplayOfAFinishedRunGivesTheExaminationBack) {
    const ExaminationData full = SampleComplete();
    std::string text = JournalUpTo(full, kSets);
    text += JournalSnapshotLine(JournalEvent::TestFinished, full);
    auto replay = ReplayJournal(text);
    ASSERT_TRUE(std::holds_alternative<JournalContents>(replay)) << std::get<std::string>(replay);
    const JournalContents& c = std::get<JournalContents>(replay);
    EXPECT_TRUE(c.finished);
    EXPECT_EQ(c.data, full);
    EXPECT_EQ(c.unfinishedSet, 0);
    EXPECT_TRUE(c.unfinishedClicks.empty());
    EXPECT_EQ(c.damagedLines, 0);
}

TEST(Journal, ClicksAfterTheLastSnapshotAreTheUnfinishedSet) {
    const ExaminationData full = SampleComplete();
    std::string text = JournalUpTo(full, 2);
    const std::vector<ClickEvent> third = {{812, 5, true}, {1400, 5, false}, {2100, 17, true}};
    for (const ClickEvent& c : third) {
        text += JournalClickLine(3, c);
    }
    auto replay = ReplayJournal(text);
    ASSERT_TRUE(std::holds_alternative<JournalContents>(replay));
    const JournalContents& c = std::get<JournalContents>(replay);
    EXPECT_FALSE(c.finished);
    ASSERT_EQ(c.data.sets.size(), 2u);
    EXPECT_EQ(c.data.sets[1], full.sets[1]);
    EXPECT_EQ(c.unfinishedSet, 3);
    EXPECT_EQ(c.unfinishedClicks, third);
}

TEST(Journal, ATornLastLineIsDroppedADamagedMiddleLineIsCounted) {
    std::string text = JournalSnapshotLine(JournalEvent::Registered, SampleRegistration());
    text += JournalSnapshotLine(JournalEvent::TestStarted, SampleStarted());
    text += JournalClickLine(1, {100, 3, true});
    text += "{\"event\":\"click\",\"set\":1,\"ms\":2"; // cut by the crash
    auto torn = ReplayJournal(text);
    ASSERT_TRUE(std::holds_alternative<JournalContents>(torn));
    EXPECT_EQ(std::get<JournalContents>(torn).damagedLines, 0);
    EXPECT_EQ(std::get<JournalContents>(torn).unfinishedClicks, (std::vector<ClickEvent>{{100, 3, true}}));
    EXPECT_EQ(std::get<JournalContents>(torn).data, SampleStarted());

    text += "\n" + JournalClickLine(1, {300, 4, true});
    text += JournalClickLine(1, {400, 99, true}); // no such cell
    auto damaged = ReplayJournal(text);
    ASSERT_TRUE(std::holds_alternative<JournalContents>(damaged));
    EXPECT_EQ(std::get<JournalContents>(damaged).damagedLines, 2);
    EXPECT_EQ(std::get<JournalContents>(damaged).unfinishedClicks,
              (std::vector<ClickEvent>{{100, 3, true}, {300, 4, true}}));
}

TEST(Journal, WithoutARegistrationThereIsNothingToRecover) {
    for (const std::string& text : {std::string(), std::string("garbage\n"),
                                    JournalSnapshotLine(JournalEvent::TestStarted, SampleStarted()),
                                    std::string("{\"event\":\"registered\",\"examination\":{}}\n")}) {
        EXPECT_TRUE(std::holds_alternative<std::string>(ReplayJournal(text))) << text;
    }
}

TEST(Journal, ControlCharactersInTheCodeStayOnOneLine) {
    const std::string line = JournalSnapshotLine(JournalEvent::Registered, SampleRegistration("a\nb\r\"c"));
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_EQ(line.find('\r'), std::string::npos);
}

} // namespace
} // namespace telvor
