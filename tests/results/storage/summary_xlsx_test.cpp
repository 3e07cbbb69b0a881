#include "results/storage/summary_xlsx.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "results/storage/durable_file.h"
#include "support/storage_fixtures.h"

namespace telvor {
namespace {

namespace fs = std::filesystem;
using testing::SampleComplete;
using testing::Slurp;
using testing::TempFolder;

TEST(SummaryXlsxHeader, TheCsvColumnsWithTheIsoTextBesideTheDate) {
    const std::vector<std::string> header = SummaryXlsxHeader();
    ASSERT_EQ(header.size(), SummaryColumns().size() + 1);
    EXPECT_EQ(header[3], "registered_at");
    EXPECT_EQ(header[4], "registered_at_iso");
    EXPECT_EQ(header[5], "complete");
    EXPECT_EQ(header[header.size() - 3], "scale");
    EXPECT_EQ(header[header.size() - 2], "operator");
    EXPECT_EQ(header.back(), "workstation");
}

// A cell the spreadsheet cannot hold fails the whole workbook: the earlier one stays as it
// was and no temporary file is left beside it.
TEST(WriteSummaryXlsx, AWorkbookThatFailsLeavesTheEarlierOneAndNoTemporary) {
    TempFolder dir;
    const fs::path file = dir / "summary.xlsx";
    ASSERT_TRUE(WriteSummaryXlsx(file, {{"2024-12-21_10-15-02_417", SampleComplete()}}));
    const std::string before = Slurp(file);

    ExaminationData data = SampleComplete();
    data.name = std::string(40000, 'x'); // over the 32,767 characters of a cell
    const Status written = WriteSummaryXlsx(file, {{"a", SampleComplete()}, {"b", data}});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.problem().code, ProblemCode::WriteFailed);
    EXPECT_EQ(written.problem().where, PathToUtf8(file));
    EXPECT_NE(written.problem().detail, "");
    EXPECT_EQ(Slurp(file), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

} // namespace
} // namespace telvor
