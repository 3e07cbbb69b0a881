/*
 * Checks how saved examinations are summed up, from single fields to the table for a whole folder.
 * An examination becomes typed cells and, from the same values, a CSV row in one of two dialects:
 * Excel with semicolons and decimal commas, RFC 4180 with commas and decimal points. Fields and
 * Lines take that output apart again, so tests can compare values as well as exact text. The
 * folder tests write files into a temporary folder, run the reader over it, and compare both the
 * rows and the list of files passed over.
 */
#include "results/storage/summary.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <limits>
#include <sstream>

#include "results/results_file.h"
#include "results/storage/durable_file.h"
#include "support/case_name.h"
#include "support/storage_fixtures.h"

namespace telvor {
namespace {

using testing::SampleComplete;
using testing::SampleSet;
using testing::SampleStarted;
using testing::Spit;
using testing::TempFolder;
using namespace std::chrono_literals;

// A small CSV reader that splits one row and removes its quoting. It starts with one empty field,
// so an empty row gives one field and a trailing separator gives an empty last one. With ';' the
// row "a""b";c gives a"b and c.
std::vector<std::string> Fields(const std::string& row, char separator = ',') {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        // Tested before the lone quote: a doubled quote inside a quoted field is one literal
        // quote. Taken as two lone ones it would close and reopen the field, and the character
        // would be lost.
        if (quoted && c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == separator && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// Splits at CR LF without regard to quotes, so it suits only text whose fields hold no line break.
// A last line without its ending is reported as a failure and left out.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
        if (end == std::string::npos) {
            // Without this, npos + 2 would wrap round to 1 and the loop would start again near the
            // front of the text.
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// One text with its expected form in each dialect, shared by the tests of CsvField and CsvText.
struct DialectCase {
    const char* text;
    const char* excel;
    const char* rfc4180;
};

class CsvFieldTest : public ::testing::TestWithParam<DialectCase> {};

TEST_P(CsvFieldTest, QuotesWhatTheDialectsReadersWouldSplitOrTrim) {
    EXPECT_EQ(CsvField(GetParam().text, CsvDialect::Excel), GetParam().excel);
    EXPECT_EQ(CsvField(GetParam().text, CsvDialect::Rfc4180), GetParam().rfc4180);
}

// Both dialects quote a comma, a quote, a line break, and a space or tab at either end; a space in
// the middle needs nothing. The semicolon is quoted for Excel alone, whose separator it is. A
// quote inside is doubled, so say "hi" gains a pair round the whole and one more quote beside each
// of its own.
INSTANTIATE_TEST_SUITE_P(
    Fields, CsvFieldTest,
    ::testing::Values(DialectCase{"Тестов Т.Т.", "Тестов Т.Т.", "Тестов Т.Т."},
                      DialectCase{"a,b", "\"a,b\"", "\"a,b\""},
                      DialectCase{"40,213", "\"40,213\"", "\"40,213\""}, DialectCase{"a;b", "\"a;b\"", "a;b"},
                      DialectCase{"say \"hi\"", "\"say \"\"hi\"\"\"", "\"say \"\"hi\"\"\""},
                      DialectCase{"two\r\nlines", "\"two\r\nlines\"", "\"two\r\nlines\""},
                      DialectCase{" 42", "\" 42\"", "\" 42\""}, DialectCase{"42\t", "\"42\t\"", "\"42\t\""},
                      DialectCase{"4 2", "4 2", "4 2"}, DialectCase{"", "", ""}));

class CsvTextTest : public ::testing::TestWithParam<DialectCase> {};

// Excel: every text quoted, so that an import told to take quoted fields as text keeps it, and
// guarded; RFC 4180: the text itself for analysis tools.
TEST_P(CsvTextTest, ExcelQuotesAndGuardsEveryTextRfc4180WritesItAsItIs) {
    EXPECT_EQ(CsvText(GetParam().text, CsvDialect::Excel), GetParam().excel);
    EXPECT_EQ(CsvText(GetParam().text, CsvDialect::Rfc4180), GetParam().rfc4180);
}

// For Excel the guard comes first and the quotes go round it: +7 becomes '+7 and then "'+7". An
// empty text stays empty in both dialects, without quotes.
INSTANTIATE_TEST_SUITE_P(
    Texts, CsvTextTest,
    ::testing::Values(DialectCase{"007", "\"007\"", "007"}, DialectCase{"2.1.0", "\"2.1.0\"", "2.1.0"},
                      DialectCase{"1,5", "\"1,5\"", "\"1,5\""}, DialectCase{"TRUE", "\"TRUE\"", "TRUE"},
                      DialectCase{"+7", "\"'+7\"", "+7"}, DialectCase{"=1+2", "\"'=1+2\"", "=1+2"},
                      DialectCase{"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\"",
                                  "\"=HYPERLINK(\"\"x\"\")\""},
                      DialectCase{"'a", "\"''a\"", "'a"}, DialectCase{"", "", ""}));

struct GuardCase {
    const char* text;
    const char* cell;
};

class SpreadsheetTextTest : public ::testing::TestWithParam<GuardCase> {};

TEST_P(SpreadsheetTextTest, NoCellRunsAsAFormula) {
    EXPECT_EQ(SpreadsheetText(GetParam().text), GetParam().cell);
}

// Only the first character counts, so a=1 passes unchanged. A text that already starts with an
// apostrophe gets a second one. Otherwise =1 and '=1 would both give the cell '=1, and a reader
// could not tell which was meant.
INSTANTIATE_TEST_SUITE_P(Texts, SpreadsheetTextTest,
                         ::testing::Values(GuardCase{"=1+1", "'=1+1"}, GuardCase{"+7", "'+7"},
                                           GuardCase{"-x", "'-x"}, GuardCase{"@a", "'@a"},
                                           GuardCase{"\tab", "'\tab"}, GuardCase{"\rx", "'\rx"},
                                           GuardCase{"417", "417"}, GuardCase{"a=1", "a=1"},
                                           GuardCase{"'quoted", "''quoted"}, GuardCase{"'=1", "''=1"},
                                           GuardCase{"a'", "a'"}, GuardCase{"", ""}));

TEST(CsvDialect, ExcelWhereTheRegionalSettingsWriteADecimalComma) {
    EXPECT_EQ(DefaultCsvDialect(RegionalFormats::Russian()), CsvDialect::Excel);
    EXPECT_EQ(DefaultCsvDialect(RegionalFormats::English()), CsvDialect::Rfc4180);
    EXPECT_EQ(ParseCsvDialect("excel"), CsvDialect::Excel);
    EXPECT_EQ(ParseCsvDialect("rfc4180"), CsvDialect::Rfc4180);
    // The name must match exactly, letter case included.
    EXPECT_EQ(ParseCsvDialect("Excel"), std::nullopt);
}

TEST(SummaryHeader, NamesEveryColumnWithLettersDigitsAndUnderscoresOnly) {
    for (const auto& [dialect, separator] : {std::pair{CsvDialect::Excel, ';'}, {CsvDialect::Rfc4180, ','}}) {
        const std::vector<std::string> h = Fields(SummaryHeader(dialect), separator);
        // Five leading columns, five for each of five sets, and seven at the end make 37. Set n
        // starts at 5 + 5 * (n - 1), so the fifth set takes 25 to 29. The tests below use these
        // positions, so a new column means changing the numbers there too.
        ASSERT_EQ(h.size(), 5u + 5u * 5u + 7u);
        EXPECT_EQ(h[0], "stem");
        EXPECT_EQ(h[4], "complete");
        EXPECT_EQ(h[5], "N_1");
        EXPECT_EQ(h[6], "N_plus_1");
        EXPECT_EQ(h[7], "N_minus_1");
        EXPECT_EQ(h[8], "T_1");
        EXPECT_EQ(h[9], "N_extra_1");
        EXPECT_EQ(h[29], "N_extra_5");
        EXPECT_EQ(h[30], "Tcp");
        EXPECT_EQ(h[32], "V");
        EXPECT_EQ(h[33], "program_version");
        EXPECT_EQ(h[34], "scale");
        EXPECT_EQ(h[35], "operator");
        EXPECT_EQ(h[36], "workstation");
        for (const std::string& name : h) {
            EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) {
                // The cast is needed because isalnum is undefined for a negative char, which a
                // byte of a non-ASCII letter can be.
                return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
            })) << name;
        }
    }
}

TEST(SummaryRow, ScoresEachSetAndTheTimesInEitherDialect) {
    ExaminationData data = SampleComplete();
    // Hand-checked statistics: times 40.213, 35.6, 31.5, 33.9, 27.8 s.
    const std::chrono::milliseconds times[] = {40213ms, 35600ms, 31500ms, 33900ms, 27800ms};
    for (int i = 0; i < kSets; ++i) {
        data.sets[static_cast<std::size_t>(i)].timeMs = times[i];
    }
    // Holds both separators and a pair of quotes, so that each dialect has something to quote and
    // to double.
    data.name = "Иванов, \"И.И.\"; -";
    data.programVersion = "2.1.0";
    data.registeredAt.utcOffsetMinutes = 180;
    data.screen = ScreenRecord{};
    // Shown with four decimals, so it comes out as 0.8238.
    data.screen->areaScale = 0.82376502;
    data.operatorName = "ivanova";
    data.workstation =
        WorkstationRecord{"xwayland", {"pointer-motion", "pointer-placement"}, {"cursor"}, "timer"};
    // What differs between the dialects once the quoting is removed: the separator and the decimal
    // mark. The other fields are expected to be equal.
    struct Expected {
        CsvDialect dialect;
        char separator;
        const char* t1;
        const char* t2;
        const char* mean;
        const char* sd;
        const char* v;
        const char* scale;
    };
    for (const Expected& e :
         {Expected{CsvDialect::Rfc4180, ',', "40.213", "35.600", "33.80", "4.63", "13.69", "0.8238"},
          Expected{CsvDialect::Excel, ';', "40,213", "35,600", "33,80", "4,63", "13,69", "0,8238"}}) {
        const std::vector<std::string> f = Fields(SummaryRow("stem-1", data, e.dialect), e.separator);
        ASSERT_EQ(f.size(), 37u);
        EXPECT_EQ(f[0], "stem-1");
        EXPECT_EQ(f[1], "417");
        EXPECT_EQ(f[2], "Иванов, \"И.И.\"; -");
        EXPECT_EQ(f[3], "2024-12-21T10:15:02.345+03:00");
        EXPECT_EQ(f[4], "true");
        // Set n found 4+n keys and one wrong number, with 2 clicks more than answers.
        for (int n = 1; n <= kSets; ++n) {
            // The set's first column: 5 for set 1 and 10 for set 2. The time is the fourth of the
            // five, at + 3, which is why the times of these two sets are looked up at 8 and 13
            // below.
            const std::size_t at = 5 + 5 * static_cast<std::size_t>(n - 1);
            EXPECT_EQ(f[at], std::to_string(5 + n)) << n;
            EXPECT_EQ(f[at + 1], std::to_string(4 + n)) << n;
            EXPECT_EQ(f[at + 2], "1") << n;
            EXPECT_EQ(f[at + 4], "2") << n;
        }
        EXPECT_EQ(f[8], e.t1);
        EXPECT_EQ(f[13], e.t2);
        // Mean 33.8026; SD = sqrt((5 * sum of squares - sum^2) / 20) = 4.6278...; V = 13.6906...
        EXPECT_EQ(f[30], e.mean);
        EXPECT_EQ(f[31], e.sd);
        // V is the deviation as a percentage of the mean, worked out before either is rounded.
        // From the rounded 4.63 and 33.80 it would come to 13.70 instead of 13.69.
        EXPECT_EQ(f[32], e.v);
        EXPECT_EQ(f[33], "2.1.0");
        EXPECT_EQ(f[34], e.scale);
        EXPECT_EQ(f[35], "ivanova");
        // The items of each list are joined by spaces and the parts by semicolons. So the text
        // needs quotes in the Excel dialect and none in RFC 4180.
        EXPECT_EQ(f[36], "xwayland; unavailable: pointer-motion pointer-placement; failed: cursor");
    }
    // Excel: texts and decimals in quotes, so that a spreadsheet's import splits none of them;
    // RFC 4180: quotes only around what holds its separator or a quote.
    const std::string excel = SummaryRow("stem-1", data, CsvDialect::Excel);
    EXPECT_TRUE(excel.starts_with(
        "\"stem-1\";\"417\";\"Иванов, \"\"И.И.\"\"; -\";2024-12-21T10:15:02.345+03:00;true;6;5;1;"
        "\"40,213\";2;"))
        << excel;
    EXPECT_TRUE(
        excel.ends_with(";\"33,80\";\"4,63\";\"13,69\";\"2.1.0\";\"0,8238\";\"ivanova\";"
                        "\"xwayland; unavailable: pointer-motion pointer-placement; failed: cursor\""))
        << excel;
    const std::string rfc = SummaryRow("stem-1", data, CsvDialect::Rfc4180);
    EXPECT_TRUE(rfc.starts_with(
        "stem-1,417,\"Иванов, \"\"И.И.\"\"; -\",2024-12-21T10:15:02.345+03:00,true,6,5,1,40.213,2,"))
        << rfc;
    EXPECT_TRUE(rfc.ends_with(",33.80,4.63,13.69,2.1.0,0.8238,ivanova,"
                              "xwayland; unavailable: pointer-motion pointer-placement; failed: cursor"))
        << rfc;
}

TEST(SummaryRow, AnIncompleteExaminationHasEmptyFieldsForWhatItLacks) {
    ExaminationData data = SampleStarted();
    // Three keys found and one wrong number make the four answers expected in N_1.
    data.sets.push_back(SampleSet(1, 3));
    data.programVersion.reset(); // a file from before versions and the screen were recorded
    const std::vector<std::string> f = Fields(SummaryRow("s", data, CsvDialect::Rfc4180));
    ASSERT_EQ(f.size(), 37u);
    EXPECT_EQ(f[34], "");
    EXPECT_EQ(f[35], "");
    // Without a recorded offset from UTC the time ends after the milliseconds, and no zone is made
    // up for it.
    EXPECT_EQ(f[3], "2024-12-21T10:15:02.345");
    EXPECT_EQ(f[4], "false");
    EXPECT_EQ(f[5], "4");
    EXPECT_EQ(f[6], "3");
    // From 10 on come the four sets not done, the statistics, the version and the details of the
    // screen and workstation. One finished set is not enough for a mean, so that stays empty and
    // is not shown as zero.
    for (std::size_t i = 10; i < f.size(); ++i) {
        EXPECT_EQ(f[i], "") << i;
    }
}

// The spreadsheet writes each cell by its column's type: a cell of another type would be
// written as something the column does not say it holds.
TEST(SummaryCells, EachCellIsOfItsColumnsTypeOrEmpty) {
    ExaminationData started = SampleStarted();
    started.sets.push_back(SampleSet(1, 3));
    ExaminationData screened = SampleComplete();
    screened.screen = ScreenRecord{};
    screened.workstation = WorkstationRecord{"wayland", {}, {}, "timer"};
    // The three differ in what they record, so that cells are met both filled and empty.
    for (const ExaminationData& data : {SampleComplete(), screened, started}) {
        const std::vector<SummaryCell> cells = SummaryCells("s", data);
        ASSERT_EQ(cells.size(), SummaryColumns().size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // The column type's number is used as the index of the alternative in the cell, with 0
            // for an empty cell. The enumerators and the alternatives must therefore keep the same
            // order; moving one without the other breaks this match.
            const std::size_t type = static_cast<std::size_t>(SummaryColumns()[i].type);
            EXPECT_TRUE(cells[i].index() == 0 || cells[i].index() == type) << SummaryColumns()[i].name;
        }
    }
    const std::vector<SummaryCell> cells = SummaryCells("s", screened);
    // The code is text even when it is all digits, so leading zeros survive. std::get throws if
    // the cell holds another type, so these lines check the type along with the value.
    EXPECT_EQ(std::get<std::string>(cells[1]), "417");
    EXPECT_EQ(std::get<LocalDateTime>(cells[3]), SampleComplete().registeredAt);
    EXPECT_EQ(std::get<bool>(cells[4]), true);
    EXPECT_EQ(std::get<std::int64_t>(cells[5]), 6);
    // The time keeps its full milliseconds, unlike the mean below.
    EXPECT_EQ(std::get<std::chrono::milliseconds>(cells[8]), SampleComplete().sets[0].timeMs);
    // Rounded as the CSV shows it: both forms of the summary hold the same number.
    EXPECT_EQ(std::get<double>(cells[30]),
              std::stod(Fields(SummaryRow("s", screened, CsvDialect::Rfc4180))[30]));
    EXPECT_EQ(std::get<double>(cells[34]), 1.0);
    // With a screen recorded but no operator name, the cell holds an empty text. The scale and
    // workstation of the started examination are different: they have no value at all, index 0.
    EXPECT_EQ(std::get<std::string>(cells[35]), "");
    screened.operatorName = "ivanova";
    EXPECT_EQ(std::get<std::string>(SummaryCells("s", screened)[35]), "ivanova");
    EXPECT_EQ(SummaryCells("s", started)[34].index(), 0u);
    EXPECT_EQ(std::get<std::string>(cells[36]), "wayland");
    EXPECT_EQ(SummaryCells("s", started)[36].index(), 0u);
}

TEST(PrintResultsSummary, OneRowPerReadableFileBrokenOnesNamedAndSkipped) {
    TempFolder dir;
    Spit(dir / "2024-12-21_10-15-02_417.json", WriteResultsJson(SampleComplete()));
    ExaminationData partial = SampleStarted("9,9");
    // The comma in the code shows that the row takes it from the file's contents: the file name
    // has 9_9, the row must have 9,9.
    partial.sets.push_back(SampleSet(1));
    Spit(dir / "2024-12-21_11-00-00_9_9_incomplete.json", WriteResultsJson(partial));
    // Cut off in the middle, as a file that was not fully written would be.
    Spit(dir / "2024-12-21_12-00-00_x.json", "{\"format\": \"telvor-quent-results\", \"version\": 1,");
    Spit(dir / "2024-12-21_12-30-00_y.json", "{\"format\": \"something else\"}");
    Spit(dir / "2024-12-21_10-15-02_417.txt", "a report, not read");
    Spit(dir / ".2024-12-21_13-00-00_z.json.tmp-1-0", "temporary");
    // Valid so far as JSON goes but nested too deep: 32 levels are allowed, so the bracket at byte
    // 32, counted from zero, is the first one refused.
    Spit(dir / "2024-12-21_12-45-00_d.json", std::string(1000, '['));

    std::ostringstream out;
    const Result<std::vector<SkippedFile>> skipped = PrintResultsSummary(dir.Path(), out, CsvDialect::Excel);
    ASSERT_TRUE(skipped);
    const std::string text = out.str();
    // The Excel dialect opens with the three bytes of the UTF-8 byte order mark, taken off before
    // the lines are split. The RFC 4180 text is compared whole further down and has none.
    ASSERT_TRUE(text.starts_with("\xEF\xBB\xBF"));
    const std::vector<std::string> lines = Lines(text.substr(3));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], SummaryHeader(CsvDialect::Excel));
    EXPECT_EQ(lines[1], SummaryRow("2024-12-21_10-15-02_417", SampleComplete(), CsvDialect::Excel));
    EXPECT_EQ(lines[2], SummaryRow("2024-12-21_11-00-00_9_9_incomplete", partial, CsvDialect::Excel));
    EXPECT_EQ(Fields(lines[2], ';')[1], "9,9");

    std::ostringstream rfc;
    // The dialect changes the text alone: the same files are passed over for the same reasons.
    EXPECT_EQ(PrintResultsSummary(dir.Path(), rfc, CsvDialect::Rfc4180).value(), *skipped);
    EXPECT_EQ(rfc.str(),
              SummaryHeader(CsvDialect::Rfc4180) + "\r\n" +
                  SummaryRow("2024-12-21_10-15-02_417", SampleComplete(), CsvDialect::Rfc4180) + "\r\n" +
                  SummaryRow("2024-12-21_11-00-00_9_9_incomplete", partial, CsvDialect::Rfc4180) + "\r\n");

    // The report and the temporary file are missing from this list as well as from the rows: they
    // are not taken for result files at all. The entries come in the order of their names, which a
    // directory listing does not promise, so the checks by position rely on sorting.
    ASSERT_EQ(skipped->size(), 3u);
    std::string problems;
    for (const SkippedFile& file : *skipped) {
        EXPECT_EQ(file.why, SkippedFile::Why::NotResults) << file.path;
        EXPECT_EQ(file.problem.code, ProblemCode::BadData) << file.path;
        problems += file.path + ": " + DescribeParseError(file.problem) + "\n";
    }
    EXPECT_EQ((*skipped)[0].path, PathToUtf8(dir / "2024-12-21_12-00-00_x.json"));
    EXPECT_EQ((*skipped)[1].path, PathToUtf8(dir / "2024-12-21_12-30-00_y.json"));
    // No field to blame: the message alone.
    EXPECT_EQ((*skipped)[2].path, PathToUtf8(dir / "2024-12-21_12-45-00_d.json"));
    EXPECT_EQ(DescribeParseError((*skipped)[2].problem), "nested deeper than 32 levels at byte 32");
    // The temporary folder's random name may hold the code's digits: only the rest is searched.
    std::string rest = problems;
    const std::string folder = PathToUtf8(dir.Path());
    // The search goes on from the same position, because erasing moves the following text there.
    // Each round shortens the text, so the loop ends.
    for (std::size_t at = rest.find(folder); at != std::string::npos; at = rest.find(folder, at)) {
        rest.erase(at, folder.size());
    }
    EXPECT_EQ(rest.find("417"), std::string::npos) << problems;
}

struct SecondsCase {
    const char* name;
    std::int64_t ms;
    const char* text;
};

class ExactSecondsTest : public ::testing::TestWithParam<SecondsCase> {};

TEST_P(ExactSecondsTest, EveryCountHasItsExactText) {
    EXPECT_EQ(ExactSeconds(std::chrono::milliseconds(GetParam().ms), ","), GetParam().text);
}

// For -1 the whole seconds are 0 and carry no sign, so the minus must be written apart from them.
// The lowest count has no positive counterpart in 64 bits, so it cannot simply be negated: it
// divides into 9223372036854775 whole seconds and 808 thousandths below zero.
INSTANTIATE_TEST_SUITE_P(Counts, ExactSecondsTest,
                         ::testing::Values(SecondsCase{"zero", 0, "0,000"},
                                           SecondsCase{"answer", 40213, "40,213"},
                                           SecondsCase{"one_below_zero", -1, "-0,001"},
                                           SecondsCase{"across_midnight", -250, "-0,250"},
                                           SecondsCase{"whole", -3000, "-3,000"},
                                           SecondsCase{"lowest", std::numeric_limits<std::int64_t>::min(),
                                                       "-9223372036854775,808"},
                                           SecondsCase{"highest", std::numeric_limits<std::int64_t>::max(),
                                                       "9223372036854775,807"}),
                         testing::CaseName());

// A file with a time no examination has is named with its field, and the rest are summed up.
TEST(PrintResultsSummary, AFileWithATimeBeyondTheBoundIsNamedAndPassedOver) {
    TempFolder dir;
    Spit(dir / "2024-12-21_10-15-02_417.json", WriteResultsJson(SampleComplete()));
    ExaminationData hostile = SampleComplete();
    // The file is still well-formed JSON with a number in the right place. Only the range check on
    // reading can turn it away, before any sum is formed with it.
    hostile.sets[2].timeMs = std::chrono::milliseconds::min();
    Spit(dir / "2024-12-21_11-00-00_418.json", WriteResultsJson(hostile));
    std::ostringstream out;
    const Result<std::vector<SkippedFile>> skipped =
        PrintResultsSummary(dir.Path(), out, CsvDialect::Rfc4180);
    EXPECT_EQ(out.str(), SummaryHeader(CsvDialect::Rfc4180) + "\r\n" +
                             SummaryRow("2024-12-21_10-15-02_417", SampleComplete(), CsvDialect::Rfc4180) +
                             "\r\n");
    ASSERT_TRUE(skipped);
    ASSERT_EQ(skipped->size(), 1u);
    EXPECT_EQ(skipped->front().path, PathToUtf8(dir / "2024-12-21_11-00-00_418.json"));
    EXPECT_EQ(skipped->front().why, SkippedFile::Why::NotResults);
    // Sets are counted from zero in the message, so the third one is sets[2]. The message gives
    // both bounds and the value found.
    EXPECT_EQ(DescribeParseError(skipped->front().problem),
              "sets[2].time_ms: expected a number from -3155760000000 to 3155760000000, found "
              "-9223372036854775808");
}

// The stem of a name in another encoding is UTF-8 in every cell, its stray bytes as \xFF.
TEST(ReadResultsFolder, AStemThatIsNoUtf8IsGivenEscaped) {
    TempFolder dir;
    // These bytes are not valid UTF-8, since the first calls for a continuation byte and the
    // second is not one. Linux allows such a file name.
    Spit(dir / "2024-12-21_10-15-02_\xCF\xE5\xF2.json", WriteResultsJson(SampleComplete()));
    const auto read = ReadResultsFolder(dir.Path());
    ASSERT_TRUE(read);
    ASSERT_EQ(read->examinations.size(), 1u);
    // Each stray byte becomes four plain characters, a backslash, x and two hex digits, while the
    // rest of the name is unchanged.
    EXPECT_EQ(read->examinations.front().stem, "2024-12-21_10-15-02_\\xCF\\xE5\\xF2");
    // An odd name is no reason to leave out a file whose contents can be read.
    EXPECT_TRUE(read->skipped.empty());
}

TEST(PrintResultsSummary, AMissingFolderIsAnError) {
    TempFolder dir;
    std::ostringstream out;
    const Result<std::vector<SkippedFile>> read =
        PrintResultsSummary(dir / "missing", out, CsvDialect::Rfc4180);
    // Not even the header is written when the folder cannot be read, so no output looks like an
    // empty but successful summary.
    EXPECT_EQ(out.str(), "");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.problem().code, ProblemCode::FileMissing);
    EXPECT_EQ(read.problem().where, PathToUtf8(dir / "missing"));
}

// A FIFO is named and passed over without waiting for a writer; a file name that
// would colour the terminal or break the line is shown escaped.
TEST(PrintResultsSummary, OnlyRegularFilesAreReadAndNamesAreShownEscaped) {
    TempFolder dir;
    Spit(dir / "2024-12-21_10-15-02_417.json", WriteResultsJson(SampleComplete()));
    // The owner may read it, so it is refused for its kind and not for its permissions. Opening a
    // FIFO for reading normally blocks until someone opens it for writing, which would hang the
    // whole summary.
    ASSERT_EQ(::mkfifo((dir / "waiting.json").c_str(), 0600), 0);
    // A line break and an escape sequence in the name, and a line break within a key of the broken
    // contents.
    Spit(dir / "odd\n\x1B[31mname.json", "{\"a\nb\": [,]}");
    std::ostringstream out;
    const Result<std::vector<SkippedFile>> skipped =
        PrintResultsSummary(dir.Path(), out, CsvDialect::Rfc4180);
    // The header and the one readable examination; neither of the other two files leaves a trace
    // among the rows.
    EXPECT_EQ(Lines(out.str()).size(), 2u);
    ASSERT_TRUE(skipped);
    ASSERT_EQ(skipped->size(), 2u);
    EXPECT_EQ((*skipped)[0].path, PathToUtf8(dir / "odd\n\x1B[31mname.json"));
    EXPECT_EQ((*skipped)[0].why, SkippedFile::Why::NotResults);
    EXPECT_EQ((*skipped)[1].path, PathToUtf8(dir / "waiting.json"));
    // Unreadable means the contents were never obtained, NotResults that they were read but are
    // not a results file. The problem's code then tells the FIFO from other causes.
    EXPECT_EQ((*skipped)[1].why, SkippedFile::Why::Unreadable);
    EXPECT_EQ((*skipped)[1].problem.code, ProblemCode::NotRegularFile);
}

} // namespace
} // namespace telvor
