/*
 * Checks the report as a list of lines, before any encoding or line ends. RenderReport is tried on
 * whole examinations, while the Append functions are tried one by one; they add to the ReportLines
 * they are given, so their order of calls is the order of the text. AppendResults takes a
 * TestRecord together with the score made from it by ScoreExamination. Many checks use fixed line
 * indexes, so a line added or removed in the report shifts the expectations that follow it.
 */
#include "results/report.h"

#include <gtest/gtest.h>

#include "method/scoring.h"
#include "results/examination_data.h"
#include "results/results_fixture.h"

namespace telvor {
namespace {

using telvor::testing::ExampleData;
using telvor::testing::ReadLines;

// Fixed forms instead of the system's, so these tests need no locale.
const RegionalFormats kRussian = RegionalFormats::Russian();
const RegionalFormats kEnglish = RegionalFormats::English();

// The sizes are compared first because the loop indexes both lists. A failed ASSERT leaves this
// helper but not the test that called it.
void ExpectSameLines(const ReportLines& actual, const ReportLines& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i], expected[i]) << "line " << i + 1;
    }
}

TEST(RenderReport, ExampleExaminationGivesTheExampleReport) {
    const ExaminationData data = ExampleData();
    ExpectSameLines(RenderReport(data, kRussian), ReadLines("example_report_ru.txt"));
}

TEST(RenderReport, EnglishSettingsChangeOnlyNumbersAndDates) {
    const ReportLines english = RenderReport(ExampleData(), kEnglish);
    const ReportLines russian = ReadLines("example_report_ru.txt");
    ASSERT_EQ(english.size(), russian.size());
    // Four header lines, two for the instruction and two for the end of the test put the results
    // at index 8. Index 9 is therefore the mean, 14 the table row of set 1 and 20 the heading of
    // its listing.
    EXPECT_EQ(english[1], "Код: 417  Имя: Тестов Т.Т.  Дата ПФО: 12/21/2024 10:15:02 AM");
    EXPECT_EQ(english[6], "Окончание теста: 10:20:41 AM");
    EXPECT_EQ(english[9], "33.80");
    EXPECT_EQ(english[10], "4.62");
    // Set 1 of the example has 13 clicks and 9 answers, and 13 - 9 = 4 is the last column. Six of
    // the answers are keys, three are not.
    EXPECT_EQ(english[14], "    1    9    6    3   40.2    4");
    EXPECT_EQ(english[20], "Набор 1. N = 9, N+ = 6, N- = 3, T = 40.2 сек, Nдоп = 4.");
    for (const std::size_t same : {0u, 2u, 3u, 4u, 5u, 7u, 8u, 11u, 12u, 13u, 21u, 22u}) {
        EXPECT_EQ(english[same], russian[same]) << "line " << same + 1;
    }
}

TEST(RenderReport, UnfinishedExaminationStopsWhereItStopped) {
    ExaminationData data = ExampleData();
    const ReportLines full = RenderReport(data, kRussian);

    data.complete = false;
    data.finishedAt.reset();
    data.durationMs.reset();
    // Four sets are on record, yet the report must stop after the instruction: an incomplete
    // examination prints no results.
    data.sets.resize(4);
    const ReportLines started = RenderReport(data, kRussian);
    ExpectSameLines(started, ReportLines(full.begin(), full.begin() + 6));

    data.sets.clear();
    data.instructionMs.reset();
    data.exampleClicks.reset();
    ExpectSameLines(RenderReport(data, kRussian), ReportLines(full.begin(), full.begin() + 4));
}

TEST(ReportHeader, CodeAndNameAsTyped) {
    ReportLines report;
    AppendReportHeader(report, " 4 17 ", "Иванова  А.", {2024, 12, 21, 10, 15, 2, 345}, kRussian);
    ASSERT_EQ(report.size(), 4u);
    // The typed blanks stay: the leading one adds to the blank after "Код:", and the trailing one
    // to the two before "Имя:".
    EXPECT_EQ(report[1], "Код:  4 17   Имя: Иванова  А.  Дата ПФО: 21.12.2024 10:15:02");
    EXPECT_EQ(report[2], " 4 17 ");
    EXPECT_EQ(report[3], "Время экспозиции наборов чисел - 15 сек.");
}

TEST(ReportHeader, FirstSecondAfterMidnightShowsOnlyTheDate) {
    ReportLines report;
    AppendReportHeader(report, "1", "А.", {2025, 1, 1, 0, 0, 0, 500}, kRussian);
    // With hour, minute and second all zero the time is left out, and the 500 ms do not bring it
    // back.
    EXPECT_EQ(report[1], "Код: 1  Имя: А.  Дата ПФО: 01.01.2025");
}

TEST(ReportHeader, ASecondRegistrationAppendsAfterTheFirst) {
    ReportLines report;
    AppendReportHeader(report, "1", "А.", {2024, 12, 21, 10, 0, 1, 0}, kRussian);
    AppendInstructionSummary(report, 3.0, 0, kRussian);
    AppendReportHeader(report, "2", "Б.", {2024, 12, 21, 10, 5, 1, 0}, kRussian);
    // 4 header lines + 2 instruction lines + 4 header lines; the second code is the third line of
    // its header, 6 + 2 = 8.
    ASSERT_EQ(report.size(), 10u);
    EXPECT_EQ(report[2], "1");
    EXPECT_EQ(report[8], "2");
}

TEST(InstructionAndTestEnd, TimesAcrossMidnightAreNegative) {
    ReportLines report;
    AppendInstructionSummary(report, -0.4, 255, kRussian);
    // A test of 338.5 s that crosses midnight gives 338.5 - 86400 = -86061.5 s, printed as -86062.
    // The -0.4 above rounds to zero and prints without a minus.
    AppendTestEnd(report, {2024, 12, 22, 0, 0, 3, 0}, -86061.5, kRussian);
    ASSERT_EQ(report.size(), 4u);
    EXPECT_EQ(report[0], "T инструкции -  0 сек");
    EXPECT_EQ(report[1], "Число нажатий - 255");
    EXPECT_EQ(report[2], "Окончание теста: 00:00:03");
    EXPECT_EQ(report[3], "Время выполнения теста - -86062 сек");
}

// Gives a test a record with nine keys in each set, no answers, 20 s and 9 clicks. A test changes
// the cells it is about and then calls Render, which scores the record as it stands at that
// moment.
class ResultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        record.Reset();
        for (int n = 1; n <= kSets; ++n) {
            for (int k = 1; k <= kTargets; ++k) {
                // The sheet is indexed by row, then set, both from 1. Keys of set 2 are 21 to 29,
                // so a printed key shows its set and row.
                record.AnswerSheet[k][n].Key = static_cast<std::uint8_t>(10 * n + k);
            }
            record.SetTimes[n] = 20.0;
            record.SetClicks[n] = 9;
        }
    }
    ReportLines Render() {
        const ExaminationScore score = ScoreExamination(record);
        ReportLines report;
        AppendResults(report, record, score, kRussian);
        return report;
    }
    // First line of the listing of set n (1-based rows follow it).
    static std::size_t Listing(const ReportLines& report, int n) {
        // The point and blank after the number keep the table heading, which also starts with
        // "Набор", from matching.
        const std::string heading = "Набор " + std::to_string(n) + ". ";
        for (std::size_t i = 0; i < report.size(); ++i) {
            if (report[i].rfind(heading, 0) == 0) {
                // Skips the set's heading and the column titles below it.
                return i + 2;
            }
        }
        // FAIL() would need a void function, so the failure is recorded and a value still
        // returned.
        ADD_FAILURE() << "no block for set " << n;
        return 0;
    }
    TestRecord record;
};

TEST_F(ResultsTest, SetWithoutAnswersListsTheNineKeys) {
    record.SetClicks[2] = 3;
    const ReportLines report = Render();
    // Table rows start at index 6 with set 1. With no answers the last column is the click count
    // itself, 3 - 0 = 3.
    EXPECT_EQ(report[6 + 1], "    2    0    0    0   20,0    3");
    const std::size_t first = Listing(report, 2);
    EXPECT_EQ(report[first - 2], "Набор 2. N = 0, N+ = 0, N- = 0, T = 20,0 сек, Nдоп = 3.");
    EXPECT_EQ(report[first - 1], "Ответ    Ключ");
    for (int r = 1; r <= kTargets; ++r) {
        EXPECT_EQ(report[first + static_cast<std::size_t>(r) - 1],
                  "    0     2" + std::to_string(r) + "     ");
    }
    EXPECT_EQ(report[first + kTargets], "");
}

TEST_F(ResultsTest, MarksBelongToTheAnswerNotToTheKeyBesideIt) {
    record.AnswerSheet[1][1].Answer = 13; // a key of set 1, printed beside key 11
    record.AnswerSheet[2][1].Answer = 47; // not a key
    const ReportLines report = Render();
    const std::size_t first = Listing(report, 1);
    EXPECT_EQ(report[first], "   13     11    +");
    EXPECT_EQ(report[first + 1], "   47     12    -");
    // Key 13 was chosen, but this row holds no answer of its own, so the mark stays blank here and
    // appears in the row of the answer.
    EXPECT_EQ(report[first + 2], "    0     13     ");
}

TEST_F(ResultsTest, MoreThanNineAnswersListEveryOne) {
    for (int r = 1; r <= kPanelCells; ++r) {
        // Rows 1 to 9 answer 31 to 39, the keys of set 3; rows 10 to 36 answer 60 to 86, none of
        // them a key. That makes 9 right and 27 wrong.
        record.AnswerSheet[r][3].Answer = static_cast<std::uint8_t>(r <= kTargets ? 30 + r : 50 + r);
    }
    record.SetClicks[3] = 31; // five fewer than the answers
    const ReportLines report = Render();
    EXPECT_EQ(report[6 + 2], "    3   36    9   27   20,0   -5");
    const std::size_t first = Listing(report, 3);
    EXPECT_EQ(report[first - 2], "Набор 3. N = 36, N+ = 9, N- = 27, T = 20,0 сек, Nдоп = -5.");
    // Row 10 is the first past the nine keys, so the key column prints 0.
    EXPECT_EQ(report[first + 9], "   60      0    -");
    EXPECT_EQ(report[first + 35], "   86      0    -");
    EXPECT_EQ(report[first + 36], "");
    EXPECT_EQ(report[first + 37], "Набор 4. N = 0, N+ = 0, N- = 0, T = 20,0 сек, Nдоп = 9.");
}

TEST_F(ResultsTest, LineCountFollowsTheAnswers) {
    // 27 + the sum of max(N, 9): 9 answers, 12 answers, none, 36, 1.
    const std::array<int, kSets> counts = {9, 12, 0, 36, 1};
    for (int n = 1; n <= kSets; ++n) {
        for (int r = 1; r <= counts[n - 1]; ++r) {
            record.AnswerSheet[r][n].Answer = static_cast<std::uint8_t>(r + 10 * n);
        }
    }
    // The 27 fixed lines are 12 up to the blank line after the table, and for each of the five
    // sets a heading, a line of column titles and a closing blank line.
    EXPECT_EQ(Render().size(), 27u + 9 + 12 + 9 + 36 + 9);
}

TEST_F(ResultsTest, StatisticsLines) {
    const std::array<double, kSets> times = {10, 20, 30, 40, 50};
    for (int n = 1; n <= kSets; ++n) {
        record.SetTimes[n] = times[n - 1];
    }
    const ReportLines report = Render();
    // The squared deviations sum to 1000; divided by 5 - 1 that is 250, whose root is 15.81.
    // Dividing by 5 would give 14.14. V is 15.81 / 30, or 53 %.
    EXPECT_EQ(report[0], "Tcp = 30 сек, SD = 16 сек, V = 53%");
    EXPECT_EQ(report[1], "30,00");
    EXPECT_EQ(report[2], "15,81");
    EXPECT_EQ(report[3], "Число (N) и время (Т) выборов по сериям:");
    EXPECT_EQ(report[5], "Набор    N    N+   N-    T   Nдоп");
    EXPECT_EQ(report[6], "    1    0    0    0   10,0    9");
    EXPECT_EQ(report[11], "");
}

TEST_F(ResultsTest, NegativeTimesPrintTheirSignUnlessTheyRoundToZero) {
    record.SetTimes[1] = -0.04;
    record.SetTimes[2] = -12.25;
    const ReportLines report = Render();
    EXPECT_EQ(report[6], "    1    0    0    0    0,0    9");
    // -12.25 is exact in binary, so this pins that a half rounds away from zero: -12,3 and not
    // -12,2.
    EXPECT_EQ(report[7], "    2    0    0    0  -12,3    9");
    EXPECT_EQ(report[Listing(report, 1) - 2], "Набор 1. N = 0, N+ = 0, N- = 0, T = 0,0 сек, Nдоп = 9.");
}

TEST(ReportText, LatinAndCyrillicLettersWhereTheMethodHasThem) {
    ReportLines report;
    AppendInstructionSummary(report, 1.0, 0, kRussian);
    TestRecord record;
    record.Reset();
    AppendResults(report, record, ScoreExamination(record), kRussian);
    // Compared as bytes, since the Latin and Cyrillic letters look alike on screen. A Cyrillic Т
    // takes two bytes and would fill both places.
    EXPECT_EQ(report[0].substr(0, 2), "T ");                                     // Latin T
    // The instruction summary took indexes 0 and 1, so the results begin here.
    EXPECT_EQ(report[2].substr(0, 4), "Tcp ");                                   // Latin T, c, p
    EXPECT_NE(report[5].find("(\xD0\xA2)"), std::string::npos);                  // Cyrillic Т
    EXPECT_NE(report[6].find("[N\xD0\xB4\xD0\xBE\xD0\xBF]"), std::string::npos); // Latin N, Cyrillic доп
    EXPECT_EQ(report[7],
              "\xD0\x9D\xD0\xB0\xD0\xB1\xD0\xBE\xD1\x80    N    N+   N-    T   N\xD0\xB4\xD0\xBE\xD0\xBF");
}

} // namespace
} // namespace telvor
