#include "results/storage/summary.h"

#include <gtest/gtest.h>

#include <sstream>

#include "results/results_file.h"
#include "support/storage_fixtures.h"

namespace telvor {
namespace {

using testing::SampleComplete;
using testing::SampleSet;
using testing::SampleStarted;
using testing::Spit;
using testing::TempFolder;

std::vector<std::string> Fields(const std::string& row) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        if (quoted && c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
        if (end == std::string::npos) {
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

TEST(CsvField, QuotesOnlyWhatNeedsIt) {
    EXPECT_EQ(CsvField("Тестов Т.Т."), "Тестов Т.Т.");
    EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
    EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(CsvField("two\r\nlines"), "\"two\r\nlines\"");
    EXPECT_EQ(CsvField(""), "");
}

TEST(SummaryHeader, NamesEveryColumn) {
    const std::vector<std::string> h = Fields(SummaryHeader());
    ASSERT_EQ(h.size(), 5u + 5u * 5u + 3u);
    EXPECT_EQ(h[0], "stem");
    EXPECT_EQ(h[4], "complete");
    EXPECT_EQ(h[5], "N_1");
    EXPECT_EQ(h[9], "Nдоп_1");
    EXPECT_EQ(h[29], "Nдоп_5");
    EXPECT_EQ(h[30], "Tcp");
    EXPECT_EQ(h[32], "V");
}

TEST(SummaryRow, ScoresEachSetAndTheTimes) {
    ExaminationData data = SampleComplete();
    // Hand-checked statistics: times 40.213, 35.6, 31.5, 33.9, 27.8 s.
    const std::int64_t times[] = {40213, 35600, 31500, 33900, 27800};
    for (int i = 0; i < kSets; ++i) {
        data.sets[static_cast<std::size_t>(i)].timeMs = times[i];
    }
    data.name = "Иванов, \"И.И.\"";
    const std::vector<std::string> f = Fields(SummaryRow("stem-1", data));
    ASSERT_EQ(f.size(), 33u);
    EXPECT_EQ(f[0], "stem-1");
    EXPECT_EQ(f[1], "417");
    EXPECT_EQ(f[2], "Иванов, \"И.И.\"");
    EXPECT_EQ(f[3], "2024-12-21T10:15:02.345");
    EXPECT_EQ(f[4], "true");
    // Set n found 4+n keys and one wrong number, with 2 clicks more than answers.
    for (int n = 1; n <= kSets; ++n) {
        const std::size_t at = 5 + 5 * static_cast<std::size_t>(n - 1);
        EXPECT_EQ(f[at], std::to_string(5 + n)) << n;
        EXPECT_EQ(f[at + 1], std::to_string(4 + n)) << n;
        EXPECT_EQ(f[at + 2], "1") << n;
        EXPECT_EQ(f[at + 4], "2") << n;
    }
    EXPECT_EQ(f[8], "40.213");
    EXPECT_EQ(f[13], "35.600");
    // Mean 33.8026; SD = sqrt((5 * sum of squares - sum^2) / 20) = 4.6278...; V = 13.6906...
    EXPECT_EQ(f[30], "33.80");
    EXPECT_EQ(f[31], "4.63");
    EXPECT_EQ(f[32], "13.69");
}

TEST(SummaryRow, AnIncompleteExaminationHasEmptyFieldsForWhatItLacks) {
    ExaminationData data = SampleStarted();
    data.sets.push_back(SampleSet(1, 3));
    const std::vector<std::string> f = Fields(SummaryRow("s", data));
    ASSERT_EQ(f.size(), 33u);
    EXPECT_EQ(f[4], "false");
    EXPECT_EQ(f[5], "4");
    EXPECT_EQ(f[6], "3");
    for (std::size_t i = 10; i < f.size(); ++i) {
        EXPECT_EQ(f[i], "") << i;
    }
}

TEST(PrintResultsSummary, OneRowPerReadableFileBrokenOnesNamedAndSkipped) {
    TempFolder dir;
    Spit(dir / "2024-12-21_10-15-02_417.json", WriteResultsJson(SampleComplete()));
    ExaminationData partial = SampleStarted("9,9");
    partial.sets.push_back(SampleSet(1));
    Spit(dir / "2024-12-21_11-00-00_9_9_incomplete.json", WriteResultsJson(partial));
    Spit(dir / "2024-12-21_12-00-00_x.json", "{\"format\": \"telvor-quent-results\", \"version\": 1,");
    Spit(dir / "2024-12-21_12-30-00_y.json", "{\"format\": \"something else\"}");
    Spit(dir / "2024-12-21_10-15-02_417.txt", "a report, not read");
    Spit(dir / ".2024-12-21_13-00-00_z.json.tmp-1-0", "temporary");

    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(PrintResultsSummary(dir.Path(), out, err), 0);
    const std::string text = out.str();
    ASSERT_TRUE(text.starts_with("\xEF\xBB\xBF"));
    const std::vector<std::string> lines = Lines(text.substr(3));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], SummaryHeader());
    EXPECT_EQ(lines[1], SummaryRow("2024-12-21_10-15-02_417", SampleComplete()));
    EXPECT_EQ(lines[2], SummaryRow("2024-12-21_11-00-00_9_9_incomplete", partial));
    EXPECT_EQ(Fields(lines[2])[1], "9,9");

    const std::string problems = err.str();
    EXPECT_NE(problems.find("2024-12-21_12-00-00_x.json"), std::string::npos) << problems;
    EXPECT_NE(problems.find("2024-12-21_12-30-00_y.json"), std::string::npos) << problems;
    EXPECT_EQ(problems.find("417"), std::string::npos) << problems;
}

TEST(PrintResultsSummary, AMissingFolderIsAnError) {
    TempFolder dir;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(PrintResultsSummary(dir / "missing", out, err), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("missing"), std::string::npos);
}

} // namespace
} // namespace telvor
