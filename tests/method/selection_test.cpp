/*
 * Checks the two steps that carry a selection from the answer panel to the record:
 * RebuildSelectionLine turns the marks into a line of text, and CaptureAnswers reads such a line
 * into the current set's column of the answer sheet. The line is their shared format, four
 * characters for each mark: two digits and two spaces. Panel order, not click order, decides which
 * row a number lands in. The capture tests use set 3 and planted values to show which rows are
 * written.
 */
#include "method/selection.h"

#include <gtest/gtest.h>

#include <vector>

namespace telvor {
namespace {

// An answer panel whose cell p shows 100 - 2p: 36 different two-digit texts.
struct Panel {
    std::array<bool, kPanelCells> marked{};
    std::array<std::string, kPanelCells> texts;

    Panel() {
        for (int p = 1; p <= kPanelCells; ++p) {
            texts[p - 1] = std::to_string(Number(p));
        }
    }
    static int Number(int p) { return 100 - 2 * p; } // 98, 96, ... 28: two digits each
    // The click handler's toggle, then the rebuild.
    std::string Click(int p) {
        // Cells count from 1 and the arrays from 0. The line is built anew from all the marks on
        // each click, so withdrawing a mark needs no editing of the earlier text.
        marked[p - 1] = !marked[p - 1];
        return RebuildSelectionLine(marked, texts);
    }
};

TEST(RebuildSelectionLine, ListsMarksInPanelOrderWhateverTheClickOrder) {
    Panel panel;
    panel.Click(30);
    panel.Click(5);
    const std::string line = panel.Click(17);
    // Cells 5, 17 and 30 show 100 - 10 = 90, 100 - 34 = 66 and 100 - 60 = 40. The last number
    // keeps its two trailing spaces too.
    EXPECT_EQ(line, "90  66  40  ");
}

TEST(RebuildSelectionLine, SecondClickWithdrawsTheMark) {
    Panel panel;
    panel.Click(3);
    const std::string before = panel.Click(20);
    panel.Click(11);
    EXPECT_EQ(panel.Click(11), before);
    EXPECT_EQ(panel.Click(3), "60  ");
    EXPECT_EQ(panel.Click(20), "");
}

TEST(RebuildSelectionLine, AllThirtySixMarked) {
    Panel panel;
    std::string line;
    for (int p = 1; p <= kPanelCells; ++p) {
        line = panel.Click(p);
    }
    // 36 marks of 4 characters make 144. This is an assertion that ends the test, because substr
    // below throws when its start lies past the end of the line.
    ASSERT_EQ(line.size(), 144u);
    for (int p = 1; p <= kPanelCells; ++p) {
        EXPECT_EQ(line.substr(static_cast<std::size_t>(4 * (p - 1)), 4),
                  std::to_string(Panel::Number(p)) + "  ");
    }
}

class CaptureAnswersTest : public ::testing::Test {
protected:
    void SetUp() override {
        record.Reset();
        // Must follow Reset, which puts CurrentSet back to 1. A set in the middle leaves columns
        // on both sides where a stray write would show.
        record.CurrentSet = 3;
    }
    std::vector<int> Column(int set) const {
        std::vector<int> answers;
        for (int r = 1; r <= kPanelCells; ++r) {
            answers.push_back(record.AnswerSheet[r][set].Answer);
        }
        return answers;
    }
    TestRecord record;
};

TEST_F(CaptureAnswersTest, RowsReceiveTheNumbersInLineOrder) {
    Panel panel;
    panel.Click(30);
    panel.Click(5);
    CaptureAnswers(record, panel.Click(17));
    std::vector<int> expected(kPanelCells, 0);
    expected[0] = 90;
    expected[1] = 66;
    expected[2] = 40;
    EXPECT_EQ(Column(3), expected);
    // Only the current set's column is written.
    for (int set : {1, 2, 4, 5}) {
        EXPECT_EQ(Column(set), std::vector<int>(kPanelCells, 0)) << set;
    }
}

TEST_F(CaptureAnswersTest, AllThirtySixRows) {
    Panel panel;
    std::string line;
    for (int p = kPanelCells; p >= 1; --p) {
        line = panel.Click(p);
    }
    CaptureAnswers(record, line);
    for (int r = 1; r <= kPanelCells; ++r) {
        EXPECT_EQ(record.AnswerSheet[r][3].Answer, Panel::Number(r)) << r;
    }
}

TEST_F(CaptureAnswersTest, EmptyLineWritesNothing) {
    record.AnswerSheet[1][3].Answer = 77; // would show if anything were written
    CaptureAnswers(record, "");
    EXPECT_EQ(record.AnswerSheet[1][3].Answer, 77);
}

// CaptureAnswers does not clear the rows below its last number, so a shorter line leaves older
// answers standing in the same set. Zeroing them is the work of Reset.
TEST_F(CaptureAnswersTest, RowsAfterTheAnswersAreLeftAlone) {
    record.AnswerSheet[4][3].Answer = 77;
    CaptureAnswers(record, "12  34  56  ");
    EXPECT_EQ(record.AnswerSheet[1][3].Answer, 12);
    EXPECT_EQ(record.AnswerSheet[2][3].Answer, 34);
    EXPECT_EQ(record.AnswerSheet[3][3].Answer, 56);
    EXPECT_EQ(record.AnswerSheet[4][3].Answer, 77);
}

TEST_F(CaptureAnswersTest, MoreThanNineMarksAreAllCaptured) {
    CaptureAnswers(record, "12  13  14  15  16  17  18  19  21  23  24  ");
    EXPECT_EQ(record.AnswerSheet[10][3].Answer, 23);
    EXPECT_EQ(record.AnswerSheet[11][3].Answer, 24);
    EXPECT_EQ(record.AnswerSheet[12][3].Answer, 0);
}

TEST_F(CaptureAnswersTest, ALineNoPanelCouldMakeStaysInsideTheSheet) {
    // 40 entries, and entries that are not two digits: nothing beyond row 36, nothing guessed.
    std::string line;
    for (int i = 0; i < 40; ++i) {
        line += "47  ";
    }
    // Spoils the second entry only, at characters 4 and 5. Row 2 keeps its 0 and the third entry
    // still goes to row 3, so a bad entry uses up its row instead of moving the rest up. Entries
    // 37 to 40 are dropped.
    line.replace(4, 2, "x7");
    CaptureAnswers(record, line);
    EXPECT_EQ(record.AnswerSheet[1][3].Answer, 47);
    EXPECT_EQ(record.AnswerSheet[2][3].Answer, 0);
    EXPECT_EQ(record.AnswerSheet[36][3].Answer, 47);

    record.CurrentSet = 0; // no set in progress: nothing is written
    CaptureAnswers(record, "12  ");
    // Column 0 exists in the sheet, so the loop starts there to catch a write that takes
    // CurrentSet 0 as an ordinary index.
    for (int set = 0; set <= kSets; ++set) {
        EXPECT_NE(record.AnswerSheet[1][set].Answer, 12) << set;
    }
}

} // namespace
} // namespace telvor
