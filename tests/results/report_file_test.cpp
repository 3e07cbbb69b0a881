// The report as a text file: each encoding's bytes, and the problem when CP1251 cannot hold it.

#include "results/report_file.h"

#include <gtest/gtest.h>

#include <string>

namespace telvor {
namespace {

// The empty second line still gets its own CR LF, so two line ends follow "417" in both encodings.
TEST(ReportFileBytes, EachEncodingGivesItsBytesWithCrLfAfterEveryLine) {
    const ReportLines lines = {"Код: 417", "", "Набор 1"};
    const Result<std::string> utf8 = ReportFileBytes(lines, ReportEncoding::Utf8);
    ASSERT_TRUE(utf8.ok());
    // The file form opens with the three-byte UTF-8 byte order mark; the CP1251 form below has no
    // prefix.
    EXPECT_EQ(*utf8, "\xEF\xBB\xBF"
                     "Код: 417\r\n\r\nНабор 1\r\n");
    const Result<std::string> cp1251 = ReportFileBytes(lines, ReportEncoding::Cp1251);
    ASSERT_TRUE(cp1251.ok());
    EXPECT_EQ(*cp1251, "\xCA\xEE\xE4: 417\r\n\r\n\xCD\xE0\xE1\xEE\xF0 1\r\n");
}

TEST(ReportFileBytes, ACharacterCp1251HasNoFormForIsAProblemThatUtf8Does) {
    const ReportLines lines = {"Код: 417", "Łódź"};
    const Result<std::string> cp1251 = ReportFileBytes(lines, ReportEncoding::Cp1251);
    ASSERT_FALSE(cp1251.ok());
    EXPECT_EQ(cp1251.problem().code, ProblemCode::NotInEncoding);
    // CP1251 lacks "ó" and "ź" as well; the detail names the first character that fails, "Ł".
    EXPECT_EQ(cp1251.problem().detail, "U+0141 has no form in CP1251");
    EXPECT_TRUE(ReportFileBytes(lines, ReportEncoding::Utf8).ok());
}

} // namespace
} // namespace telvor
