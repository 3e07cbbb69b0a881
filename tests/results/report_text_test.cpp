/*
 * Checks ReportText, which turns the text of a results file straight into the text of the report,
 * without the command around it. Report reads a fixture, takes the regional forms of the current
 * locale and asks for an encoding, so a test must call Use before it. The result holds either the
 * whole text or a Problem with a code, a field and a detail. Expected texts come from stored
 * reports, and the BadInput table covers the refusals.
 */
#include "results/report_text.h"

#include <gtest/gtest.h>

#include "results/locale_guard.h"
#include "results/results_fixture.h"
#include "support/case_name.h"

namespace telvor {
namespace {

using telvor::testing::ReadData;
using telvor::testing::ReadLines;

// Puts CR LF after the last line as well, so a list ending in an empty line gives a text ending in
// two line ends.
std::string WithCrLf(const ReportLines& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

// The report of a fixture in the regional forms of the current locale.
Result<std::string> Report(const std::string& fixture, ReportEncoding encoding = ReportEncoding::Utf8) {
    // The forms are looked up anew at each call, so a later Use in the same test would take
    // effect.
    return ReportText(ReadData(fixture), SystemRegionalFormats(), encoding);
}

class ReportTextTest : public telvor::testing::LocaleTest {};

TEST_F(ReportTextTest, Utf8UnderRussianSettings) {
    Use("ru_RU.UTF-8");
    const Result<std::string> text = Report("example.json");
    // Checked before *text is read, since a refused input has no text to compare.
    ASSERT_TRUE(text.ok()) << text.problem().detail;
    EXPECT_EQ(*text, WithCrLf(ReadLines("example_report_ru.txt")));
    EXPECT_EQ(text->substr(0, 2), "\xD0\xA0"); // "Р", no byte order mark in front
}

TEST_F(ReportTextTest, Cp1251Bytes) {
    Use("ru_RU.UTF-8");
    const Result<std::string> text = Report("example.json", ReportEncoding::Cp1251);
    ASSERT_TRUE(text.ok()) << text.problem().detail;
    // The expected bytes were made by another converter from the UTF-8 text.
    EXPECT_EQ(*text, ReadData("example_report_ru.cp1251"));
    EXPECT_EQ(text->substr(0, 3), "\xD0\xE5\xE7"); // "Рез"
    // The report closes with an empty line, which has a line end of its own.
    EXPECT_EQ(text->substr(text->size() - 4), "\r\n\r\n");
}

TEST_F(ReportTextTest, SameTextWhenTheLocaleItselfIsCp1251) {
    Use("ru_RU.CP1251");
    const Result<std::string> text = Report("example.json", ReportEncoding::Cp1251);
    ASSERT_TRUE(text.ok()) << text.problem().detail;
    // The same expected bytes as under the UTF-8 locale: the locale's own character set must not
    // leak into the conversion.
    EXPECT_EQ(*text, ReadData("example_report_ru.cp1251"));
}

TEST_F(ReportTextTest, EnglishSettings) {
    Use("en_US.UTF-8");
    const Result<std::string> text = Report("example.json");
    ASSERT_TRUE(text.ok()) << text.problem().detail;
    EXPECT_NE(text->find("\r\nКод: 417  Имя: Тестов Т.Т.  Дата ПФО: 12/21/2024 10:15:02 AM\r\n"),
              std::string::npos);
    // Searching for both lines at once pins that 4.62 directly follows 33.80, each with a point as
    // its decimal mark.
    EXPECT_NE(text->find("\r\n33.80\r\n4.62\r\n"), std::string::npos);
}

TEST_F(ReportTextTest, IncompleteExaminations) {
    Use("ru_RU.UTF-8");
    const ReportLines full = ReadLines("example_report_ru.txt");
    const Result<std::string> registered = Report("incomplete_registered.json");
    ASSERT_TRUE(registered.ok());
    // Registered only: the four header lines. The started examination below adds the two
    // instruction lines, and neither has results.
    EXPECT_EQ(*registered, WithCrLf(ReportLines(full.begin(), full.begin() + 4)));
    const Result<std::string> started = Report("incomplete_started.json");
    ASSERT_TRUE(started.ok());
    EXPECT_EQ(*started, WithCrLf(ReportLines(full.begin(), full.begin() + 6)));
}

TEST_F(ReportTextTest, NameOutsideCp1251IsFineInUtf8) {
    Use("ru_RU.UTF-8");
    const Result<std::string> text = Report("name_not_in_cp1251.json");
    ASSERT_TRUE(text.ok());
    // Both letters outside CP1251 come through unchanged; the table below refuses this fixture in
    // CP1251.
    EXPECT_NE(text->find("Имя: Łukasz Ż.  Дата"), std::string::npos);
}

// One refused input. The encoding is part of the case because a name may be valid data and still
// not fit the encoding asked for.
struct BadInput {
    const char* name;
    const char* fixture;
    ReportEncoding encoding;
    ProblemCode code;
    const char* where;      // the field named
    const char* detailPart; // in the technical detail
};

// Has to stay in the namespace of BadInput, where GoogleTest looks for it when it prints a case.
void PrintTo(const BadInput& input, std::ostream* os) {
    *os << input.name;
}

class ReportTextFailureTest : public telvor::testing::LocaleTest,
                              public ::testing::WithParamInterface<BadInput> {};

TEST_P(ReportTextFailureTest, NamesTheFieldAndGivesNoText) {
    Use("ru_RU.UTF-8");
    const BadInput& input = GetParam();
    const Result<std::string> text = Report(input.fixture, input.encoding);
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.problem().code, input.code);
    // Tests that the field starts with the expected text. An empty expectation matches any field,
    // just as an empty detailPart below matches any detail, so a case can leave either open.
    EXPECT_EQ(text.problem().where.rfind(input.where, 0), 0u) << text.problem().where;
    EXPECT_NE(text.problem().detail.find(input.detailPart), std::string::npos) << text.problem().detail;
}

constexpr auto kUtf8 = ReportEncoding::Utf8;
// The first six inputs are bad as data and fail in UTF-8 too. The last is good data, so its code
// is NotInEncoding, but it still names the field that does not fit.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ReportTextFailureTest,
    ::testing::Values(BadInput{"not_json", "not_json.txt", kUtf8, ProblemCode::BadData, "", "not JSON"},
                      BadInput{"truncated", "truncated.json", kUtf8, ProblemCode::BadData, "sets[1]", ""},
                      BadInput{"invalid_utf8", "name_in_cp1251.json", kUtf8, ProblemCode::BadData,
                               "subject.name", "invalid UTF-8"},
                      BadInput{"eight_keys", "bad_keys.json", kUtf8, ProblemCode::BadData, "sets[2].keys",
                               "expected 9 numbers"},
                      BadInput{"negative_clicks", "negative_clicks.json", kUtf8, ProblemCode::BadData,
                               "sets[4].clicks", ""},
                      BadInput{"not_in_cp1251", "name_not_in_cp1251.json", ReportEncoding::Cp1251,
                               ProblemCode::NotInEncoding, "subject.name", "CP1251"}),
    testing::CaseName());

} // namespace
} // namespace telvor
