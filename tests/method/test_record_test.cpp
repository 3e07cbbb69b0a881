/*
 * Pins down what TestRecord's Reset clears and what it keeps, and how PanelNumber and Target find
 * a number in the pool. The reset tests start from a record filled with values unlike the reset
 * ones, so both a field wrongly kept and a field wrongly cleared show up. The lookup tests fill
 * the pool with its own indices, so the number returned is the index that was read.
 */
#include "method/test_record.h"

#include <gtest/gtest.h>

namespace telvor {
namespace {

// A record with every field away from its reset value.
TestRecord BusyRecord() {
    TestRecord r;
    for (int i = 1; i <= kPoolSize; ++i) {
        r.NumberPool[i] = static_cast<std::uint8_t>(100 + i);
    }
    for (int p = 1; p <= kPanelCells; ++p) {
        r.CellLayout[p] = static_cast<std::uint8_t>(kPanelCells + 1 - p);
    }
    for (int row = 0; row <= kPanelCells; ++row) {
        for (int n = 0; n <= kSets; ++n) {
            auto& e = r.AnswerSheet[row][n];
            e.Answer = static_cast<std::uint8_t>(10 + row);
            // Within sets 1 to 5 no two cells get the same key, so a key that moved to another row
            // or set would be noticed. The largest is 36 * 5 + 5 + 1 = 186, which fits in 8 bits.
            e.Key = static_cast<std::uint8_t>(row * 5 + n + 1);
            e.Hit = 1;
        }
    }
    for (int n = 0; n <= kSets; ++n) {
        r.SetClicks[n] = 1000 + n;
        r.SetTimes[n] = 3.5 + n;
    }
    r.CurrentSet = 4;
    r.ClickCount = 77;
    r.RegistrationMode = true;
    r.PhaseStartMs = ClockTime(std::chrono::milliseconds(11));
    r.LastClockMs = ClockTime(std::chrono::milliseconds(22));
    r.ExamStartMs = ClockTime(std::chrono::milliseconds(33));
    return r;
}

TEST(TestRecordReset, ClearsAnswersTimesAndCounters) {
    TestRecord r = BusyRecord();
    r.Reset();
    // The first set is 1, not 0: after Reset the record already points at a set that answers can
    // be written to.
    EXPECT_EQ(r.CurrentSet, 1);
    EXPECT_EQ(r.ClickCount, 0);
    for (int n = 1; n <= kSets; ++n) {
        EXPECT_EQ(r.SetTimes[n], 0.0) << "set " << n;
    }
    for (int row = 1; row <= kPanelCells; ++row) {
        for (int n = 1; n <= kSets; ++n) {
            EXPECT_EQ(r.AnswerSheet[row][n].Answer, 0) << "row " << row << " set " << n;
            EXPECT_EQ(r.AnswerSheet[row][n].Hit, 0) << "row " << row << " set " << n;
        }
    }
}

// Keys and click counts of the previous examination survive Reset, so whoever starts a new one has
// to write them again before they are read.
TEST(TestRecordReset, LeavesKeysClicksAndEverythingElse) {
    const TestRecord before = BusyRecord();
    TestRecord r = before;
    r.Reset();
    for (int row = 1; row <= kPanelCells; ++row) {
        for (int n = 1; n <= kSets; ++n) {
            EXPECT_EQ(r.AnswerSheet[row][n].Key, before.AnswerSheet[row][n].Key)
                << "row " << row << " set " << n;
        }
    }
    EXPECT_EQ(r.SetClicks, before.SetClicks);
    EXPECT_EQ(r.NumberPool, before.NumberPool);
    EXPECT_EQ(r.CellLayout, before.CellLayout);
    // registration, once entered, is never left
    EXPECT_TRUE(r.RegistrationMode);
    EXPECT_EQ(r.PhaseStartMs, before.PhaseStartMs);
    EXPECT_EQ(r.LastClockMs, before.LastClockMs);
    EXPECT_EQ(r.ExamStartMs, before.ExamStartMs);
}

// A pool whose entries are their own indices makes the index read by PanelNumber visible.
TEST(TestRecordPanelNumber, TargetsComeFromTheSetAndDistractorsFromTheTail) {
    TestRecord r;
    for (int i = 1; i <= kPoolSize; ++i) {
        r.NumberPool[i] = static_cast<std::uint8_t>(i);
    }
    for (int c = 1; c <= kPanelCells; ++c) {
        r.CellLayout[c] = static_cast<std::uint8_t>(c);
    }
    for (int n = 1; n <= kSets; ++n) {
        for (int p = 1; p <= kPanelCells; ++p) {
            // Each set has its own nine targets, while the distractors are the same for all sets.
            // Set 5 ends at 4 * 9 + 9 = 45, and the distractors run from 36 + 10 = 46 to 36 + 36 =
            // 72, so the two ranges never meet.
            const int expected = p <= kTargets ? (n - 1) * kTargets + p : kPanelCells + p;
            EXPECT_EQ(r.PanelNumber(n, p), expected) << "set " << n << " cell " << p;
        }
        for (int k = 1; k <= kTargets; ++k) {
            EXPECT_EQ(r.Target(n, k), (n - 1) * kTargets + k);
        }
    }
}

TEST(TestRecordPanelNumber, FollowsTheLayoutNotThePosition) {
    TestRecord r;
    for (int i = 1; i <= kPoolSize; ++i) {
        r.NumberPool[i] = static_cast<std::uint8_t>(i);
    }
    // The cell's position, the layout value put there, the set, and the pool index expected.
    // Position 20 with value 3 in set 4 gives 3 * 9 + 3 = 30: the value decides that it is a
    // target, though the position is past 9.
    struct Case {
        int p, c, n, expected;
    };
    const Case cases[] = {
        {1, 9, 1, 9}, {36, 1, 1, 1}, {5, 9, 5, 45}, {12, 10, 3, 46}, {13, 36, 2, 72}, {20, 3, 4, 30},
    };
    for (const Case& tc : cases) {
        // Only the cell about to be read is filled, so this has to come before the PanelNumber
        // call.
        r.CellLayout[tc.p] = static_cast<std::uint8_t>(tc.c);
        EXPECT_EQ(r.PanelNumber(tc.n, tc.p), tc.expected) << "cell " << tc.p << " value " << tc.c;
    }
}

} // namespace
} // namespace telvor
