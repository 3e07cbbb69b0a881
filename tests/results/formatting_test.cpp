/*
 * Checks how numbers, dates and times become text under given regional formats. Nearly all of it
 * is tables: a small struct holds one input with its expected text, a parameterised test makes the
 * call, and the suites group the cases by the rule they prove. The formats are passed in
 * explicitly, so a result depends on the process locale only where the C library supplies names
 * such as AM and PM. The last part turns Windows date and time pictures into strftime patterns and
 * renders with them, which joins the two halves.
 */
#include "results/formatting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "results/locale_text.h"

namespace telvor {
namespace {

const RegionalFormats kRussian = RegionalFormats::Russian();
const RegionalFormats kEnglish = RegionalFormats::English();

// The width is a minimum counted in characters, with sign and separator included: -12.25 in width
// 7 with one decimal gives two spaces and five characters.
struct FixedCase {
    double value;
    int width;
    int decimals;
    const char* expected; // under Russian settings
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe a case. Seventeen
// significant digits tell neighbouring doubles apart, so 0.49999999999999994 is not shown as 0.5.
void PrintTo(const FixedCase& c, std::ostream* os) {
    char buffer[64];
    // The doubled percent sign prints one, so width 7 and one decimal read as "%7.1f" in the
    // description.
    std::snprintf(buffer, sizeof buffer, "%.17g as %%%d.%df", c.value, c.width, c.decimals);
    *os << buffer;
}

class FormatFixedTest : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FormatFixedTest, RoundsAsTheMethodPrints) {
    const FixedCase& c = GetParam();
    EXPECT_EQ(FormatFixed(c.value, c.width, c.decimals, kRussian), c.expected);
}

// All these values are exact in binary, so each is a true tie. Rounding half to even would give 12
// for 12.5, and adding a half before cutting would give -12 for -12.5; away from zero gives 13 and
// -13. The last value is 2^52 - 0.5, the largest double that still has a fraction.
INSTANTIATE_TEST_SUITE_P(ExactHalvesGoAwayFromZero, FormatFixedTest,
                         ::testing::Values(FixedCase{12.5, 2, 0, "13"}, FixedCase{13.5, 2, 0, "14"},
                                           FixedCase{0.5, 2, 0, " 1"}, FixedCase{2.5, 2, 0, " 3"},
                                           FixedCase{-12.5, 2, 0, "-13"}, FixedCase{-0.5, 2, 0, "-1"},
                                           FixedCase{12.25, 3, 1, "12,3"}, FixedCase{-12.25, 3, 1, "-12,3"},
                                           FixedCase{0.25, 3, 1, "0,3"}, FixedCase{-0.25, 3, 1, "-0,3"},
                                           FixedCase{0.125, 4, 2, "0,13"}, FixedCase{-0.125, 4, 2, "-0,13"},
                                           FixedCase{0.375, 4, 2, "0,38"}, FixedCase{12.25, 7, 1, "   12,3"},
                                           FixedCase{-12.25, 7, 1, "  -12,3"},
                                           FixedCase{0.75, 7, 1, "    0,8"},
                                           FixedCase{4503599627370495.5, 2, 0, "4503599627370496"}));

// The binary value decides: a decimal half that is stored just below rounds down.
INSTANTIATE_TEST_SUITE_P(
    BinaryValueDecides, FormatFixedTest,
    ::testing::Values(FixedCase{2.675, 4, 2, "2,67"}, FixedCase{1.005, 4, 2, "1,00"},
                      FixedCase{0.015, 4, 2, "0,01"}, FixedCase{0.1249999, 4, 2, "0,12"},
                      FixedCase{0.1250001, 4, 2, "0,13"}, FixedCase{0.49999999999999994, 2, 0, " 0"},
                      FixedCase{0.5000000000000001, 2, 0, " 1"}, FixedCase{12.499999999999998, 2, 0, "12"},
                      FixedCase{-2.675, 4, 2, "-2,67"}, FixedCase{33.85, 7, 1, "   33,9"},
                      FixedCase{0.35, 3, 1, "0,3"}, FixedCase{-0.35, 3, 1, "-0,3"}));

// Whatever rounds to zero has no sign, in every conversion the report uses.
INSTANTIATE_TEST_SUITE_P(
    NoNegativeZero, FormatFixedTest,
    ::testing::Values(FixedCase{-0.0, 2, 0, " 0"}, FixedCase{-0.4, 2, 0, " 0"},
                      FixedCase{-0.49999999999999994, 2, 0, " 0"}, FixedCase{-0.04, 3, 1, "0,0"},
                      FixedCase{-0.0, 3, 1, "0,0"}, FixedCase{-0.004, 4, 2, "0,00"},
                      FixedCase{-0.0049999, 4, 2, "0,00"}, FixedCase{-0.005, 4, 2, "-0,01"},
                      FixedCase{-0.04, 7, 1, "    0,0"}, FixedCase{-1e-300, 7, 1, "    0,0"},
                      FixedCase{-0.05, 7, 1, "   -0,1"}));

// Fields are a minimum width; longer numbers keep all their digits.
INSTANTIATE_TEST_SUITE_P(WidthIsNeverCut, FormatFixedTest,
                         ::testing::Values(FixedCase{339.0, 2, 0, "339"}, FixedCase{9.49, 2, 0, " 9"},
                                           FixedCase{9.5, 2, 0, "10"}, FixedCase{4.6233, 2, 0, " 5"},
                                           FixedCase{0.0, 2, 0, " 0"}, FixedCase{-339.4, 2, 0, "-339"},
                                           FixedCase{123456.75, 7, 1, "123456,8"},
                                           FixedCase{33.8, 4, 2, "33,80"}, FixedCase{1234.5, 3, 1, "1234,5"},
                                           FixedCase{1e20, 2, 0, "100000000000000000000"}));

TEST(FormatFixed, DiffersFromPrintfOnlyOnExactHalves) {
    // printf rounds an exact half to even; the method goes away from zero.
    char buffer[32];
    // 12 is the even neighbour of 12.5, which is why printf and FormatFixed part here.
    std::snprintf(buffer, sizeof buffer, "%2.0f", 12.5);
    ASSERT_STREQ(buffer, "12");
    EXPECT_EQ(FormatFixed(12.5, 2, 0, kRussian), "13");
    // Everywhere else the two agree, apart from the separator.
    for (double v = -20.0; v <= 20.0; v += 0.0137) {
        // With one decimal an exact tie must end in .25 or .75, as other values ending in a 5
        // there have no exact binary form. Four times such a value is odd: 12.25 gives 49, and the
        // remainder by 2 is 1. fmod keeps the sign of its argument, hence the fabs.
        if (std::fabs(std::fmod(v * 4.0, 2.0)) == 1.0) {
            continue; // an exact half of the last place: the case above
        }
        std::snprintf(buffer, sizeof buffer, "%7.1f", v);
        std::string expected = buffer;
        // printf keeps the minus of a value such as -0.04, while FormatFixed drops it. The width
        // stays 7, so a space takes the place of the sign.
        if (expected == "   -0.0") {
            expected = "    0.0";
        }
        // The English formats are used because printf writes a point in the C locale the tests run
        // in.
        EXPECT_EQ(FormatFixed(v, 7, 1, kEnglish), expected) << v;
    }
}

TEST(FormatFixed, SeparatorComesFromTheSettings) {
    EXPECT_EQ(FormatFixed(33.8, 4, 2, kEnglish), "33.80");
    EXPECT_EQ(FormatFixed(33.8, 4, 2, kRussian), "33,80");
    // A separator of more than one byte still counts as one character of the field.
    RegionalFormats arabic;
    arabic.decimalSeparator = "\u066B";
    // The separator U+066B takes two bytes in UTF-8. The text has three characters, so width 5
    // adds two spaces; counting bytes would add only one.
    EXPECT_EQ(FormatFixed(1.5, 5, 1, arabic), "  1\u066B5");
    // No decimals, no separator.
    EXPECT_EQ(FormatFixed(15.0, 2, 0, arabic), "15");
}

TEST(FormatFixed, NonFiniteValuesStillGiveText) {
    // Text that is not a number is padded like one, two spaces before three letters. The four
    // characters of the next case exceed their width of 2 and are kept whole.
    EXPECT_EQ(FormatFixed(std::nan(""), 5, 1, kRussian), "  nan");
    EXPECT_EQ(FormatFixed(-INFINITY, 2, 0, kRussian), "-inf");
}

// Width 0 asks for no padding at all, so the number comes out at its own length.
struct IntCase {
    std::int64_t value;
    int width;
    const char* expected;
};

class FormatIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(FormatIntTest, RightAlignsWithoutCutting) {
    EXPECT_EQ(FormatInt(GetParam().value, GetParam().width), GetParam().expected);
}

// The minus takes a place in the field, so -5 in width 5 has three spaces before it. The last
// value has 11 characters in a field of 7 and loses none of them.
INSTANTIATE_TEST_SUITE_P(Conversions, FormatIntTest,
                         ::testing::Values(IntCase{0, 0, "0"}, IntCase{255, 0, "255"}, IntCase{-5, 0, "-5"},
                                           IntCase{1, 5, "    1"}, IntCase{-5, 5, "   -5"},
                                           IntCase{36, 5, "   36"}, IntCase{0, 7, "      0"},
                                           IntCase{87, 7, "     87"}, IntCase{123456, 5, "123456"},
                                           IntCase{-2147483648LL, 7, "-2147483648"}));

// An empty text still fills its field with spaces, which keeps the columns after it in place; a
// text longer than the field is passed through unchanged.
TEST(FormatRight, CountsCharactersNotBytes) {
    EXPECT_EQ(FormatRight("", 5), "     ");
    EXPECT_EQ(FormatRight("+", 5), "    +");
    EXPECT_EQ(FormatRight("-", 5), "    -");
    EXPECT_EQ(FormatRight("Да", 5), "   Да"); // 4 bytes, 2 characters
    EXPECT_EQ(FormatRight("abcdefg", 5), "abcdefg");
}

// One moment with two expected texts, because the date form may leave the time out while the time
// form always shows it.
struct DateCase {
    LocalDateTime t;
    const char* dateTime;
    const char* timeOfDay;
};

class DateTimeRussianTest : public ::testing::TestWithParam<DateCase> {};

// Both functions get the same moment, so the midnight case shows the difference: the first gives
// the date alone, the second still gives 00:00:00.
TEST_P(DateTimeRussianTest, ShortDateAndLongTime) {
    EXPECT_EQ(FormatDateTime(GetParam().t, kRussian), GetParam().dateTime);
    EXPECT_EQ(FormatTimeOfDay(GetParam().t, kRussian), GetParam().timeOfDay);
}

// The last number of each moment is milliseconds, which are cut and not rounded: 2 s 345 ms prints
// as 02, and 999 ms after midnight still counts as midnight.
INSTANTIATE_TEST_SUITE_P(
    Forms, DateTimeRussianTest,
    ::testing::Values(DateCase{{2024, 12, 21, 10, 15, 2, 345}, "21.12.2024 10:15:02", "10:15:02"},
                      // Only the first second after midnight drops the time.
                      DateCase{{2025, 1, 1, 0, 0, 0, 999}, "01.01.2025", "00:00:00"},
                      DateCase{{2025, 1, 1, 0, 0, 1, 0}, "01.01.2025 00:00:01", "00:00:01"},
                      DateCase{{2025, 1, 1, 0, 1, 0, 0}, "01.01.2025 00:01:00", "00:01:00"},
                      DateCase{{2025, 1, 1, 1, 0, 0, 0}, "01.01.2025 01:00:00", "01:00:00"},
                      DateCase{{2024, 2, 29, 23, 59, 59, 0}, "29.02.2024 23:59:59", "23:59:59"}));

class DateTimeEnglishTest : public ::testing::TestWithParam<DateCase> {};

// %p comes from the C library; the tests run in the C locale, which names AM and PM.
TEST_P(DateTimeEnglishTest, TwelveHourClock) {
    EXPECT_EQ(FormatDateTime(GetParam().t, kEnglish), GetParam().dateTime);
    EXPECT_EQ(FormatTimeOfDay(GetParam().t, kEnglish), GetParam().timeOfDay);
}

// The hours at the edges matter most: 0:30 is 12:30 AM, noon is 12:00 PM, and 13:05 is 01:05 PM.
// Midnight drops the time here as well, although on this clock it would read 12:00:00 AM.
INSTANTIATE_TEST_SUITE_P(
    Forms, DateTimeEnglishTest,
    ::testing::Values(DateCase{{2024, 12, 21, 10, 15, 2, 0}, "12/21/2024 10:15:02 AM", "10:15:02 AM"},
                      DateCase{{2024, 12, 21, 13, 5, 9, 0}, "12/21/2024 01:05:09 PM", "01:05:09 PM"},
                      DateCase{{2024, 12, 21, 0, 30, 0, 0}, "12/21/2024 12:30:00 AM", "12:30:00 AM"},
                      DateCase{{2024, 12, 21, 12, 0, 0, 0}, "12/21/2024 12:00:00 PM", "12:00:00 PM"},
                      DateCase{{2024, 12, 21, 0, 0, 0, 0}, "12/21/2024", "12:00:00 AM"}));

struct PatternCase {
    const char* pattern;
    LocalDateTime t;
    const char* expected;
};

class PatternTest : public ::testing::TestWithParam<PatternCase> {};

// The pattern goes in as the long time format because FormatTimeOfDay renders that field alone,
// and it accepts date conversions there too.
TEST_P(PatternTest, Renders) {
    RegionalFormats formats;
    formats.longTimeFormat = GetParam().pattern;
    EXPECT_EQ(FormatTimeOfDay(GetParam().t, formats), GetParam().expected);
}

// A dash after the percent sign drops the leading zero, while %e puts a space in its place. The
// weekday and the day of the year follow from the date, so the cases sit around leap years: 29
// February 2000 exists, 1900 had no such day, and 31 December is day 366 in 2024 but 365 in 2023.
// A lone percent sign at the end is kept as text.
INSTANTIATE_TEST_SUITE_P(
    Conversions, PatternTest,
    ::testing::Values(PatternCase{"%-d.%-m.%y", {2024, 3, 5, 9, 7, 8, 0}, "5.3.24"},
                      PatternCase{"%e|%-H|%-I|%-M|%-S", {2024, 3, 5, 9, 7, 8, 0}, " 5|9|9|7|8"},
                      PatternCase{"%F %T", {2024, 3, 5, 9, 7, 8, 0}, "2024-03-05 09:07:08"},
                      PatternCase{"%D %R", {2009, 3, 5, 21, 7, 8, 0}, "03/05/09 21:07"},
                      PatternCase{"100%% %Y\u5E74", {2024, 3, 5, 9, 7, 8, 0}, "100% 2024\u5E74"},
                      PatternCase{"%a %A %b %B", {2024, 12, 21, 9, 7, 8, 0}, "Sat Saturday Dec December"},
                      PatternCase{"%a", {2024, 1, 1, 0, 0, 1, 0}, "Mon"},
                      PatternCase{"%a", {2000, 2, 29, 0, 0, 1, 0}, "Tue"},
                      PatternCase{"%a", {1900, 3, 1, 0, 0, 1, 0}, "Thu"},
                      PatternCase{"%j", {2024, 12, 31, 0, 0, 1, 0}, "366"},
                      PatternCase{"%j", {2023, 12, 31, 0, 0, 1, 0}, "365"},
                      PatternCase{"%r", {2024, 12, 21, 15, 4, 5, 0}, "03:04:05 PM"},
                      PatternCase{"%H:%M:%", {2024, 12, 21, 15, 4, 5, 0}, "15:04:%"}));

struct PictureCase {
    const char* picture;
    const char* pattern;
};

class WindowsPictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(WindowsPictureTest, BecomesAStrftimePattern) {
    EXPECT_EQ(WindowsPictureToStrftime(GetParam().picture), GetParam().pattern);
}

// Case separates M for months from m for minutes, and the number of letters picks the form: one
// without a leading zero, two with it, three a short name, four the full one. Quoted text is
// copied without its quotes, a doubled quote inside it stands for one, and a literal percent sign
// is doubled so that strftime prints it. The era gg gives nothing, though the space after it
// stays.
INSTANTIATE_TEST_SUITE_P(
    Pictures, WindowsPictureTest,
    ::testing::Values(PictureCase{"dd.MM.yyyy", "%d.%m.%Y"}, PictureCase{"M/d/yyyy", "%-m/%-d/%Y"},
                      PictureCase{"d/M/yy", "%-d/%-m/%y"}, PictureCase{"h:mm:ss tt", "%-I:%M:%S %p"},
                      PictureCase{"hh:mm:ss t", "%I:%M:%S %p"}, PictureCase{"H:mm:ss", "%-H:%M:%S"},
                      PictureCase{"HH:mm:ss", "%H:%M:%S"}, PictureCase{"H:m:s", "%-H:%-M:%-S"},
                      PictureCase{"dddd, d MMMM yyyy 'г.'", "%A, %-d %B %Y г."},
                      PictureCase{"ddd MMM", "%a %b"}, PictureCase{"'It''s' h '%'", "It's %-I %%"},
                      PictureCase{"y", "%-y"}, PictureCase{"gg yyyy", " %Y"}));

// Rendering the converted patterns catches one that looks right but prints wrongly: at 9:07:08 the
// hour must have no leading zero, while minutes and seconds keep theirs.
TEST(WindowsPicture, ConvertedPatternsRenderLikeWindows) {
    RegionalFormats formats;
    formats.shortDateFormat = WindowsPictureToStrftime("M/d/yyyy");
    formats.longTimeFormat = WindowsPictureToStrftime("h:mm:ss tt");
    EXPECT_EQ(FormatDateTime({2024, 3, 5, 9, 7, 8, 0}, formats), "3/5/2024 9:07:08 AM");
    formats.shortDateFormat = WindowsPictureToStrftime("dd.MM.yyyy");
    formats.longTimeFormat = WindowsPictureToStrftime("H:mm:ss");
    EXPECT_EQ(FormatDateTime({2024, 3, 5, 9, 7, 8, 0}, formats), "05.03.2024 9:07:08");
}

} // namespace
} // namespace telvor
