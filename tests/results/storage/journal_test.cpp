/*
 * Builds journals as text, with no recorder or disk, and checks what a replay makes of them when
 * they are whole, cut short or damaged. A snapshot line carries the whole examination so far, and
 * a click line adds one click to the set still open. Replay therefore takes its data from the last
 * intact snapshot and returns the clicks after it as the unfinished set. The helpers write lines
 * in the order of a real run, each set's clicks before its snapshot, and the tests depend on that
 * order.
 */
#include "results/storage/journal.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "results/results_file.h"

#include "support/storage_fixtures.h"

namespace telvor {
namespace {

using testing::AtRegistration;
using testing::AtTestStart;
using testing::SampleComplete;
using testing::SampleRegistration;
using testing::SampleStarted;
using namespace std::chrono_literals;

// The lines a run writes up to and including `sets` finished sets, with the
// clicks of each set before its snapshot.
std::string JournalUpTo(const ExaminationData& full, std::size_t sets) {
    // Starts from the data without sets and adds one set per round, so each snapshot repeats the
    // earlier sets and the last one alone is enough to restore them.
    ExaminationData data = AtTestStart(full);
    const ExaminationData registration = AtRegistration(full);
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
    // Jumps from line start to line start by going one past each newline, which relies on the text
    // ending in one.
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        ++lines;
        EXPECT_EQ(text[at], '{');
    }
    EXPECT_EQ(text.back(), '\n');
    // Two opening snapshots, one snapshot for each of the two finished sets, and one line per
    // click.
    EXPECT_EQ(lines, 2 + 2 + SampleComplete().sets[0].events.size() + SampleComplete().sets[1].events.size());
}

TEST(Journal, ReplayOfAFinishedRunGivesTheExaminationBack) {
    const ExaminationData full = SampleComplete();
    std::string text = JournalUpTo(full, kSets);
    text += JournalSnapshotLine(JournalEvent::TestFinished, full);
    auto replay = ReplayJournal(text);
    ASSERT_TRUE(replay) << replay.problem().detail;
    const JournalContents& c = *replay;
    EXPECT_TRUE(c.finished);
    EXPECT_EQ(c.data, full);
    // Set 0 means that no set was left open.
    EXPECT_EQ(c.unfinishedSet, 0);
    EXPECT_TRUE(c.unfinishedClicks.empty());
    EXPECT_EQ(c.damagedLines, 0);
}

TEST(Journal, ClicksAfterTheLastSnapshotAreTheUnfinishedSet) {
    const ExaminationData full = SampleComplete();
    std::string text = JournalUpTo(full, 2);
    // Cell 5 is marked and then unmarked. Both clicks must come back in order, since the replay
    // keeps the events and not just the resulting marks.
    const std::vector<ClickEvent> third = {{812ms, 5, true}, {1400ms, 5, false}, {2100ms, 17, true}};
    for (const ClickEvent& c : third) {
        text += JournalClickLine(3, c);
    }
    auto replay = ReplayJournal(text);
    ASSERT_TRUE(replay);
    const JournalContents& c = *replay;
    EXPECT_FALSE(c.finished);
    ASSERT_EQ(c.data.sets.size(), 2u);
    EXPECT_EQ(c.data.sets[1], full.sets[1]);
    EXPECT_EQ(c.unfinishedSet, 3);
    EXPECT_EQ(c.unfinishedClicks, third);
}

TEST(Journal, ATornLastLineIsDroppedADamagedMiddleLineIsCounted) {
    std::string text = JournalSnapshotLine(JournalEvent::Registered, SampleRegistration());
    text += JournalSnapshotLine(JournalEvent::TestStarted, SampleStarted());
    text += JournalClickLine(1, {100ms, 3, true});
    // Without a newline this is the last line of an interrupted write, so it is dropped and not
    // counted as damage.
    text += "{\"event\":\"click\",\"set\":1,\"ms\":2"; // cut by the crash
    auto torn = ReplayJournal(text);
    ASSERT_TRUE(torn);
    EXPECT_EQ(torn->damagedLines, 0);
    EXPECT_EQ(torn->unfinishedClicks, (std::vector<ClickEvent>{{100ms, 3, true}}));
    EXPECT_EQ(torn->data, SampleStarted());

    // The added newline turns the torn text into a line in the middle, which now counts as
    // damaged. With the click on cell 99 that makes two, while the intact click between them is
    // kept.
    text += "\n" + JournalClickLine(1, {300ms, 4, true});
    text += JournalClickLine(1, {400ms, 99, true}); // no such cell
    auto damaged = ReplayJournal(text);
    ASSERT_TRUE(damaged);
    EXPECT_EQ(damaged->damagedLines, 2);
    EXPECT_EQ(damaged->unfinishedClicks, (std::vector<ClickEvent>{{100ms, 3, true}, {300ms, 4, true}}));
}

TEST(Journal, WithoutAnIntactSnapshotThereIsNothingToRecover) {
    for (const std::string& text :
         {std::string(), std::string("garbage\n"),
          std::string("{\"event\":\"registered\",\"examination\":{}}\n"),
          JournalClickLine(1, {100ms, 3, true}),
          "{\"journal\":\"other\",\"version\":1,\"event\":\"registered\",\"examination\":" +
              nlohmann::json::parse(WriteResultsJson(SampleRegistration())).dump() + "}\n"}) {
        // In turn: an empty journal, a line that is not JSON, a snapshot without its content, a
        // click with no snapshot before it, and a sound examination under another journal name.
        // None gives a state to start from.
        const auto replay = ReplayJournal(text);
        ASSERT_FALSE(replay) << text;
        EXPECT_EQ(replay.problem().code, ProblemCode::BadData);
    }
}

TEST(Journal, ControlCharactersInTheCodeStayOnOneLine) {
    // A raw line break inside the code would split the snapshot into two unreadable lines, so it
    // has to be escaped. The only newline allowed is the final one.
    const std::string line = JournalSnapshotLine(JournalEvent::Registered, SampleRegistration("a\nb\r\"c"));
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_EQ(line.find('\r'), std::string::npos);
}

// What a replay must return if the journal ends right after a given line. The defaults stand for
// no open set.
struct Expected {
    ExaminationData data;
    int unfinishedSet = 0;
    std::vector<ClickEvent> unfinishedClicks;
};

// The lines of a whole run with what a replay must give after each of them.
std::vector<std::pair<std::string, Expected>> LinesWithStates(const ExaminationData& full) {
    std::vector<std::pair<std::string, Expected>> lines;
    ExaminationData data = AtTestStart(full);
    const ExaminationData registration = AtRegistration(full);
    lines.push_back({JournalSnapshotLine(JournalEvent::Registered, registration), {registration, 0, {}}});
    lines.push_back({JournalSnapshotLine(JournalEvent::TestStarted, data), {data, 0, {}}});
    for (const SetRecord& set : full.sets) {
        // Copied before the finished set is added: while its clicks arrive, the set is known only
        // through them and not yet through the data.
        Expected during{data, set.set, {}};
        for (const ClickEvent& c : set.events) {
            during.unfinishedClicks.push_back(c);
            // Each line gets its own copy of the state, holding the clicks up to and including
            // this one.
            lines.push_back({JournalClickLine(set.set, c), during});
        }
        data.sets.push_back(set);
        lines.push_back({JournalSnapshotLine(JournalEvent::SetFinished, data), {data, 0, {}}});
    }
    return lines;
}

TEST(Journal, ACutAtAnyByteRecoversEveryWholeLineBeforeIt) {
    const ExaminationData full = SampleComplete();
    const auto lines = LinesWithStates(full);
    std::string text;
    std::vector<std::size_t> ends;
    for (const auto& [line, state] : lines) {
        text += line;
        ends.push_back(text.size());
    }
    // Lines wholly before the cut; a line that lost only its newline is whole too.
    std::size_t whole = 0;
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        // An end lies just past the newline. For a first line of 10 bytes it is 10, and a cut at 9
        // loses only the newline, so the line counts from there on. The cut only grows, so the
        // counter never has to go back.
        while (whole < ends.size() && ends[whole] - 1 <= cut) {
            ++whole;
        }
        const auto replay = ReplayJournal(text.substr(0, cut));
        // Until the registration line is whole there is no snapshot, and the replay must fail
        // instead of returning empty data.
        if (whole == 0) {
            ASSERT_FALSE(replay) << cut;
            continue;
        }
        ASSERT_TRUE(replay) << "cut at byte " << cut;
        const Expected& expected = lines[whole - 1].second;
        ASSERT_EQ(replay->data, expected.data) << "cut at byte " << cut;
        ASSERT_EQ(replay->unfinishedSet, expected.unfinishedSet) << "cut at byte " << cut;
        ASSERT_EQ(replay->unfinishedClicks, expected.unfinishedClicks) << "cut at byte " << cut;
        // The piece after the last whole line is a torn end at every cut, so it must not be
        // reported as damage.
        ASSERT_EQ(replay->damagedLines, 0) << "cut at byte " << cut;
    }
}

TEST(Journal, ADamagedFirstLineLosesNothingTheLaterSnapshotsHold) {
    const auto lines = LinesWithStates(SampleComplete());
    // Indexes start at 0 with the registration. If both sets had two clicks, the snapshot of set 1
    // would be at 4 and that of set 2 at 2 + 2 + 1 + 2 = 7.
    const std::size_t setTwoEnd = 2 + SampleComplete().sets[0].events.size() + 1 +
                                  SampleComplete().sets[1].events.size(); // index of set 2's snapshot
    // A first line cut after 40 bytes, one that is not JSON, and one that is valid JSON but lacks
    // its examination.
    for (const std::string& firstLine : {lines[0].first.substr(0, 40) + "\n", std::string("\x01\xFF{\n"),
                                         std::string("{\"event\":\"registered\"}\n")}) {
        std::string text = firstLine;
        // Goes two lines past the snapshot, so the sample's third set needs at least two clicks
        // for the checks on the open set to hold.
        for (std::size_t i = 1; i <= setTwoEnd + 2; ++i) {
            text += lines[i].first;
        }
        const auto replay = ReplayJournal(text);
        ASSERT_TRUE(replay) << replay.problem().detail;
        EXPECT_EQ(replay->data, lines[setTwoEnd].second.data);
        EXPECT_EQ(replay->unfinishedSet, 3);
        EXPECT_EQ(replay->unfinishedClicks, lines[setTwoEnd + 2].second.unfinishedClicks);
        EXPECT_EQ(replay->damagedLines, 1);
    }
}

TEST(Journal, LinesMissingTheirKeysAreSkippedNeverRead) {
    // Each once right after a registration, where a lookup that added keys would move the line under it.
    for (const std::string& bad :
         {std::string(R"({"event":"click"})"), std::string(R"({"event":"click","set":1})"),
          std::string(R"({"event":"click","set":1,"ms":5,"cell":3})"),
          std::string(R"({"event":"click","set":"1","ms":5,"cell":3,"marked":true})"),
          std::string(R"({"event":"set_finished"})"),
          std::string(R"({"event":"set_finished","examination":7})"), std::string(R"({"event":7})"),
          std::string(R"({"examination":{}})"), std::string("[1,2]"), std::string(R"("text")"),
          R"({"event":"click","set":1,"ms":5,"cell":3,"marked":true,"x":)" + std::string(100000, '[')}) {
        // The bad line stands between two good snapshots, so getting the second one back shows
        // that the replay went on after it. The last case opens 100000 arrays and closes none:
        // deep nesting must also cost only its line.
        std::string text = JournalSnapshotLine(JournalEvent::Registered, SampleRegistration());
        text += bad + "\n";
        text += JournalSnapshotLine(JournalEvent::TestStarted, SampleStarted());
        const auto replay = ReplayJournal(text);
        ASSERT_TRUE(replay) << bad;
        EXPECT_EQ(replay->data, SampleStarted()) << bad;
        // The snapshot that follows clears the open clicks and would hide a bad click taken as
        // good; this count reveals it.
        EXPECT_EQ(replay->damagedLines, 1) << bad;
        EXPECT_TRUE(replay->unfinishedClicks.empty()) << bad;
    }
}

TEST(Journal, AllFiveSetsWithoutTheEndAreCompleteWithTheFifthSetsFinishTime) {
    const ExaminationData full = SampleComplete();
    ExaminationData lastSet = full;
    // Only the flag differs from the finished examination, as the end time is already recorded
    // with the fifth set.
    lastSet.complete = false;
    ExaminationData data = lastSet;
    ASSERT_TRUE(CompleteFromLastSet(data));
    EXPECT_EQ(data, full);

    // Without the time the window records with the fifth set there is nothing to finish with.
    ExaminationData untimed = lastSet;
    untimed.finishedAt.reset();
    untimed.durationMs.reset();
    // A copy to compare with, because the function works in place and must leave the data
    // untouched when it returns false.
    ExaminationData unchanged = untimed;
    EXPECT_FALSE(CompleteFromLastSet(unchanged));
    EXPECT_EQ(unchanged, untimed);
    ExaminationData fourSets = SampleStarted();
    // Takes sets 1 to 4, so the fifth is missing and the examination cannot count as complete.
    fourSets.sets.assign(full.sets.begin(), full.sets.begin() + 4);
    EXPECT_FALSE(CompleteFromLastSet(fourSets));
}

} // namespace
} // namespace telvor
