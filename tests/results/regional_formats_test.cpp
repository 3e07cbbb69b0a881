/*
 * Sets the process locale and checks the regional formats read from it, both as raw patterns and
 * through the text they produce. The locale is shared by the whole process, so each test sets what
 * it needs first, and the fixture's teardown puts the C locale back for the next one.
 */
#include "results/regional_formats.h"

#include <gtest/gtest.h>

#include "results/formatting.h"
#include "results/locale_guard.h"

namespace telvor {
namespace {

using RegionalFormatsTest = telvor::testing::LocaleTest;

const LocalDateTime kRegistered{2024, 12, 21, 10, 15, 2, 345};

struct Expected {
    const char* locale;
    const char* separator;
    const char* date;
    const char* time;
    const char* dateTime;
};

// LocaleTest is already a test class, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class SystemFormatsTest : public telvor::testing::LocaleTest,
                          public ::testing::WithParamInterface<Expected> {};

TEST_P(SystemFormatsTest, FollowTheLocale) {
    Use(GetParam().locale);
    const RegionalFormats formats = SystemRegionalFormats();
    EXPECT_EQ(formats.decimalSeparator, GetParam().separator);
    EXPECT_EQ(formats.shortDateFormat, GetParam().date);
    EXPECT_EQ(formats.longTimeFormat, GetParam().time);
    EXPECT_EQ(FormatDateTime(kRegistered, formats), GetParam().dateTime);
}

// The two Russian locales differ only in codeset and must give the same formats.
INSTANTIATE_TEST_SUITE_P(
    Locales, SystemFormatsTest,
    ::testing::Values(Expected{"C", ".", "%m/%d/%y", "%H:%M:%S", "12/21/24 10:15:02"},
                      Expected{"ru_RU.UTF-8", ",", "%d.%m.%Y", "%T", "21.12.2024 10:15:02"},
                      Expected{"ru_RU.CP1251", ",", "%d.%m.%Y", "%T", "21.12.2024 10:15:02"},
                      Expected{"en_US.UTF-8", ".", "%m/%d/%Y", "%r", "12/21/2024 10:15:02 AM"}));

TEST_F(RegionalFormatsTest, NamesFromALocaleInCp1251ComeOutAsUtf8) {
    Use("ru_RU.CP1251");
    RegionalFormats formats = SystemRegionalFormats();
    formats.longTimeFormat = "%a %b|%p|";
    // Russian has no AM/PM designator: an empty text, not a failure.
    EXPECT_EQ(FormatTimeOfDay(kRegistered, formats), "Сб дек||");
}

TEST_F(RegionalFormatsTest, TheCodesetIsThatOfTheTimeCategory) {
    // Setting every category has to come first, or it would undo the time category. LC_CTYPE stays
    // at C, so a codeset taken from there would not decode the Cyrillic name.
    Use("C");
    Use("ru_RU.CP1251", LC_TIME);
    RegionalFormats formats;
    formats.longTimeFormat = "%A";
    EXPECT_EQ(FormatTimeOfDay(kRegistered, formats), "Суббота");
}

TEST_F(RegionalFormatsTest, NumbersAndTimesFromDifferentLocales) {
    // The order matters here too: the whole locale first, then the one category that differs.
    Use("en_US.UTF-8");
    Use("ru_RU.UTF-8", LC_NUMERIC);
    const RegionalFormats formats = SystemRegionalFormats();
    EXPECT_EQ(FormatFixed(33.8, 4, 2, formats), "33,80");
    EXPECT_EQ(FormatTimeOfDay({2024, 12, 21, 22, 20, 41, 0}, formats), "10:20:41 PM");
}

} // namespace
} // namespace telvor
