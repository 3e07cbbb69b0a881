/*
 * Checks ScoreExamination on a five-set record built in memory: a test puts answers and clicks, or
 * set times, into the fixture's record, scores it once and compares the set's score, the Hit marks
 * or the time statistics. SetUp comes first because it supplies the keys that answers are judged
 * against. The Hit marks are written into that same record, so HitRows tells something only after
 * scoring. Rows and sets count from 1 in the record, while the lists that feed it count from 0.
 */
#include "method/scoring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace telvor {
namespace {

constexpr std::array<int, kTargets> kKeys = {35, 19, 45, 87, 53, 26, 61, 78, 47};

class ScoringTest : public ::testing::Test {
protected:
    void SetUp() override {
        record.Reset();
        for (int n = 1; n <= kSets; ++n) {
            for (int k = 1; k <= kTargets; ++k) {
                record.AnswerSheet[k][n].Key = static_cast<std::uint8_t>(kKeys[k - 1] + (n - 1));
            }
            record.SetTimes[n] = 30.0;
        }
    }
    // Keys of set n are kKeys shifted by n - 1, so no set shares a key with set 1.
    static int Key(int n, int k) { return kKeys[k - 1] + (n - 1); }
    // Fills rows from 1 upward and leaves the later rows at the 0 that Reset gave them, which
    // scoring takes as no selection. A second, shorter call for the same set would keep the tail
    // of the first. Clicks are passed separately so that a test can have more of them than
    // answers.
    void Answer(int n, const std::vector<int>& answers, int clicks) {
        for (std::size_t r = 0; r < answers.size(); ++r) {
            record.AnswerSheet[r + 1][n].Answer = static_cast<std::uint8_t>(answers[r]);
        }
        record.SetClicks[n] = clicks;
    }
    // Looks through all 36 rows, not just the nine that hold keys, because a hit is marked in the
    // row of the answer and not in the row of the key.
    std::vector<int> HitRows(int n) const {
        std::vector<int> rows;
        for (int r = 1; r <= kPanelCells; ++r) {
            if (record.AnswerSheet[r][n].Hit == 1) {
                rows.push_back(r);
            }
        }
        return rows;
    }
    TestRecord record;
};

TEST_F(ScoringTest, NoSelection) {
    Answer(2, {}, 6); // marks made and withdrawn
    const ExaminationScore score = ScoreExamination(record);
    EXPECT_EQ(score.scores[2], (SetScore{0, 0, 0, 6}));
    EXPECT_TRUE(HitRows(2).empty());
}

// The answers are the keys of set 1 backwards. Only 53, in row 5, stands beside its own key, so
// the other eight hits are found only if each answer is compared with all nine keys.
TEST_F(ScoringTest, AllNineKeysInAnotherOrder) {
    Answer(1, {47, 78, 61, 26, 53, 87, 45, 19, 35}, 9);
    const ExaminationScore score = ScoreExamination(record);
    EXPECT_EQ(score.scores[1], (SetScore{9, 9, 0, 0}));
    EXPECT_EQ(HitRows(1), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(ScoringTest, AllThirtySixSelected) {
    // 27 distractors with the 9 keys of set 4 spread among them; the distractors
    // include keys of set 1 (19, 26, 35), which are wrong in set 4.
    const auto isKeyOfSet4 = [](int v) {
        for (int k = 1; k <= kTargets; ++k) {
            if (Key(4, k) == v) {
                return true;
            }
        }
        return false;
    };
    std::vector<int> answers;
    std::vector<int> keyRows;
    int distractor = 12;
    for (int r = 1; r <= kPanelCells; ++r) {
        // Every fourth row gets a key: row 4 gets 35 + 3 = 38 and row 36 gets 47 + 3 = 50. The
        // other 27 rows take rising numbers from 12 that step over the keys 22, 29 and 38 and end
        // at 41.
        if (r % 4 == 0) {
            answers.push_back(Key(4, r / 4));
            keyRows.push_back(r);
        } else {
            while (isKeyOfSet4(distractor)) {
                ++distractor;
            }
            answers.push_back(distractor++);
        }
    }
    Answer(4, answers, 40);
    const ExaminationScore score = ScoreExamination(record);
    EXPECT_EQ(score.scores[4], (SetScore{36, 9, 27, 4}));
    EXPECT_EQ(HitRows(4), keyRows);
}

TEST_F(ScoringTest, KeyChosenTwelfthIsAHitInRowTwelve) {
    // The last answer is 45 + 4 = 49, a key of set 5. The eleven before it must all be misses, so
    // 23, which is 19 + 4, is not among them.
    Answer(5, {12, 13, 14, 15, 16, 17, 18, 21, 24, 25, 26, Key(5, 3)}, 12);
    const ExaminationScore score = ScoreExamination(record);
    EXPECT_EQ(score.scores[5], (SetScore{12, 1, 11, 0}));
    EXPECT_EQ(HitRows(5), std::vector<int>{12});
}

TEST_F(ScoringTest, SetsAreJudgedAgainstTheirOwnKeys) {
    // 36 and 20 are keys of set 2 (35 + 1, 19 + 1), not of set 1.
    Answer(1, {36, 20, 35}, 3);
    Answer(2, {36, 20, 35}, 3);
    const ExaminationScore score = ScoreExamination(record);
    EXPECT_EQ(score.scores[1], (SetScore{3, 1, 2, 0}));
    EXPECT_EQ(score.scores[2], (SetScore{3, 2, 1, 0}));
    EXPECT_EQ(HitRows(1), std::vector<int>{3});
    EXPECT_EQ(HitRows(2), (std::vector<int>{1, 2}));
}

// The expected extra is clicks minus answers as a signed number: 4 clicks for 9 answers give -5,
// which is not raised to 0.
struct ExtraCase {
    int clicks;
    int answers;
    int extra;
};

class ExtraClicksTest : public ScoringTest, public ::testing::WithParamInterface<ExtraCase> {};

TEST_P(ExtraClicksTest, ClicksBeyondOnePerSelection) {
    const std::vector<int> all = {35, 19, 45, 87, 53, 26, 61, 78, 47};
    Answer(3, std::vector<int>(all.begin(), all.begin() + GetParam().answers), GetParam().clicks);
    EXPECT_EQ(ScoreExamination(record).scores[3].Extra, GetParam().extra);
}

// Every click counts, so 260 clicks are not the wrapped 4 of an 8-bit counter.
INSTANTIATE_TEST_SUITE_P(Counts, ExtraClicksTest,
                         ::testing::Values(ExtraCase{260, 9, 251}, ExtraCase{9, 9, 0}, ExtraCase{0, 0, 0},
                                           ExtraCase{256, 1, 255}, ExtraCase{4, 9, -5},
                                           ExtraCase{2147483647, 9, 2147483638}));

struct TimesCase {
    std::array<double, kSets> times;
    double mean;
    double sd;
    double v;
};

class TimeStatsTest : public ScoringTest, public ::testing::WithParamInterface<TimesCase> {};

TEST_P(TimeStatsTest, MeanDeviationVariation) {
    for (int i = 1; i <= kSets; ++i) {
        record.SetTimes[i] = GetParam().times[i - 1];
    }
    // The deviation divides by one less than the number of sets: for 10 to 50 the squared
    // deviations add up to 1000, and 1000 / 4 = 250. The variation is 100 times the deviation over
    // the mean, or 0 when the mean is not positive.
    const TimeStats stats = ScoreExamination(record).stats;
    EXPECT_DOUBLE_EQ(stats.MeanTime, GetParam().mean);
    EXPECT_NEAR(stats.SD, GetParam().sd, 1e-9);
    EXPECT_NEAR(stats.V, GetParam().v, 1e-9);
    EXPECT_FALSE(std::isnan(stats.SD));
}

INSTANTIATE_TEST_SUITE_P(
    Times, TimeStatsTest,
    ::testing::Values(
        TimesCase{{10, 20, 30, 40, 50}, 30.0, std::sqrt(250.0), 100.0 * std::sqrt(250.0) / 30.0},
        TimesCase{{40.2, 35.6, 31.5, 33.9, 27.8}, 33.8, std::sqrt(21.375), 100.0 * std::sqrt(21.375) / 33.8},
        TimesCase{{1, 1, 1, 1, 1}, 1.0, 0.0, 0.0}, TimesCase{{2.5, 2.5, 2.5, 2.5, 2.5}, 2.5, 0.0, 0.0},
        TimesCase{{0.001, 0.001, 0.001, 0.001, 0.001}, 0.001, 0.0, 0.0},
        TimesCase{{0, 0, 0, 0, 0}, 0.0, 0.0, 0.0},
        // A negative mean divides by nothing.
        TimesCase{{-10, -20, -30, -40, -50}, -30.0, std::sqrt(250.0), 0.0}));

TEST_F(ScoringTest, EqualTimesThatRoundBelowZeroGiveZeroNotNaN) {
    // The premise: the one-pass radicand of five 0.001 s really comes out negative.
    double sum = 0.0;
    double sumSq = 0.0;
    for (int i = 0; i < kSets; ++i) {
        sum = sum + 0.001;
        sumSq = 0.001 * 0.001 + sumSq;
    }
    // With exact arithmetic this difference would be 0 for equal times. If rounding on some
    // platform does not make it negative, the test stops here, since the checks below would then
    // prove nothing about the square root of a negative number.
    ASSERT_LT(5.0 * sumSq - sum * sum, 0.0);

    for (int i = 1; i <= kSets; ++i) {
        record.SetTimes[i] = 0.001;
    }
    const TimeStats stats = ScoreExamination(record).stats;
    EXPECT_EQ(stats.SD, 0.0);
    EXPECT_EQ(stats.V, 0.0);
}

} // namespace
} // namespace telvor
