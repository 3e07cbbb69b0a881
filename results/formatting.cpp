/*
 * Turns numbers, dates and times into text in the regional forms handed in. A number is expanded
 * to its exact decimal digits, rounded on those digits and joined with the region's separator.
 * Dates and times go through one pattern walker, which writes plain numeric conversions itself and
 * passes the others to LocaleStrftime with a tm built here. Nothing is kept between calls, so
 * their order does not matter.
 */
#include "results/formatting.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <ctime>
#include <string_view>

#include "results/locale_text.h"
#include "results/text_encoding.h"

namespace telvor {

namespace {

std::string PadLeft(std::string text, int width) {
    // Measured with Utf8Length, not size(), so that multi-byte letters do not shift a column. Text
    // at or over the width is returned whole, never cut.
    const std::size_t length = Utf8Length(text);
    if (width > 0 && length < static_cast<std::size_t>(width)) {
        text.insert(0, static_cast<std::size_t>(width) - length, ' ');
    }
    return text;
}

// Adds one unit in the last place of a string of decimal digits; may grow it by a digit.
void IncrementDigits(std::string& digits) {
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    // Reached when no digit below 9 took the carry: "99" has become "00" and now grows to "100".
    digits.insert(0, 1, '1');
}

std::string TwoDigits(int v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

bool IsLeapYear(long long y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// A field held to the calendar's range, so that no arithmetic on it can overflow.
int Within(int v, int low, int high) {
    return v < low ? low : v > high ? high : v;
}

int DayOfYear(const LocalDateTime& t) {
    static constexpr int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int month = t.month >= 1 && t.month <= 12 ? t.month : 1;
    // Zero-based, as tm_yday requires: 1 March 2024 gives 59 + 1 - 1 + 1 = 60.
    return kBefore[month - 1] + Within(t.day, 1, 31) - 1 + (month > 2 && IsLeapYear(t.year) ? 1 : 0);
}

// 0 = Sunday; the proleptic Gregorian calendar, in 64 bits for any year an int holds.
int DayOfWeek(const LocalDateTime& t) {
    const int m = Within(t.month, 1, 12);
    // The year is counted from March, which puts the leap day last, so January and February belong
    // to the year before. For 1970-01-01, y is 1969, era 4, yoe 369 and doy 306; doe is then
    // 135080 and days 0.
    const long long y = static_cast<long long>(t.year) - (m <= 2 ? 1 : 0);
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + Within(t.day, 1, 31) - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long days = era * 146097 + doe - 719468; // days since 1970-01-01, a Thursday
    // Before 1970 the count is negative and % keeps its sign: -5 days gives -1, and adding 7 turns
    // that into 6, Saturday.
    return static_cast<int>(((days + 4) % 7 + 7) % 7);
}

std::tm ToTm(const LocalDateTime& t) {
    std::tm tm{};
    // The lower bound is raised by 1900 so that the subtraction still fits an int.
    tm.tm_year = static_cast<int>(static_cast<long long>(Within(t.year, INT_MIN + 1900, INT_MAX)) - 1900);
    tm.tm_mon = Within(t.month, 1, 12) - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // strftime reads the weekday and day of the year from these fields and does not derive them
    // from the date, so both must be filled in.
    tm.tm_wday = DayOfWeek(t);
    tm.tm_yday = DayOfYear(t);
    tm.tm_isdst = -1;
    return tm;
}

// The numeric conversions, independent of the locale; false for anything else.
bool RenderNumeric(char conversion, bool unpadded, const LocalDateTime& t, std::string& out) {
    const auto number = [&](int v, bool spacePad = false) {
        std::string s = std::to_string(v);
        if (!unpadded && s.size() < 2) {
            s.insert(0, 1, spacePad ? ' ' : '0');
        }
        out += s;
    };
    // Midnight and noon both show 12; 13 shows 1.
    const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    switch (conversion) {
    case 'd':
        number(t.day);
        return true;
    case 'e':
        number(t.day, true);
        return true;
    case 'm':
        number(t.month);
        return true;
    case 'Y':
        out += std::to_string(t.year);
        return true;
    case 'y':
        // The remainder is negative for a negative year; adding 100 brings it into 0..99, so -1
        // gives 99.
        number(((t.year % 100) + 100) % 100);
        return true;
    case 'H':
        number(t.hour);
        return true;
    case 'I':
        number(hour12);
        return true;
    case 'M':
        number(t.minute);
        return true;
    case 'S':
        number(t.second);
        return true;
    default:
        break;
    }
    // The unpadded form exists only for the single fields above; the composites with a "-" flag
    // are left to LocaleStrftime.
    if (unpadded) {
        return false;
    }
    switch (conversion) {
    case 'T':
        out += TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);
        return true;
    case 'R':
        out += TwoDigits(t.hour) + ":" + TwoDigits(t.minute);
        return true;
    case 'D':
        out += TwoDigits(t.month) + "/" + TwoDigits(t.day) + "/" + TwoDigits(((t.year % 100) + 100) % 100);
        return true;
    case 'F':
        out += std::to_string(t.year) + "-" + TwoDigits(t.month) + "-" + TwoDigits(t.day);
        return true;
    case '%':
        out += '%';
        return true;
    case 'n':
        out += '\n';
        return true;
    case 't':
        out += '\t';
        return true;
    default:
        return false;
    }
}

std::string RenderPattern(const std::string& pattern, const LocalDateTime& t) {
    std::string out;
    std::size_t i = 0;
    while (i < pattern.size()) {
        if (pattern[i] != '%') {
            out += pattern[i++];
            continue;
        }
        // %[flags][width][E|O]conversion
        std::size_t j = i + 1;
        while (j < pattern.size() && std::string_view("-_0^#").find(pattern[j]) != std::string_view::npos) {
            ++j;
        }
        const std::string_view flags(pattern.data() + i + 1, j - i - 1);
        const std::size_t widthStart = j;
        while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') {
            ++j;
        }
        const bool hasWidth = j > widthStart;
        bool modified = false;
        if (j < pattern.size() && (pattern[j] == 'E' || pattern[j] == 'O')) {
            modified = true;
            ++j;
        }
        if (j >= pattern.size()) {
            out.append(pattern, i, std::string::npos); // a dangling '%' is kept as written
            break;
        }
        const char conversion = pattern[j];
        // Only a bare conversion or a lone "-" flag is rendered here: "%d" and "%-d" are, while
        // "%5d" and "%Od" go to LocaleStrftime as written, and so does "%B", which RenderNumeric
        // declines.
        const bool plain = !modified && !hasWidth && (flags.empty() || flags == "-");
        if (!plain || !RenderNumeric(conversion, flags == "-", t, out)) {
            out += LocaleStrftime(pattern.substr(i, j + 1 - i), ToTm(t));
        }
        i = j + 1;
    }
    return out;
}

} // namespace

std::string FormatFixed(double value, int width, int decimals, const RegionalFormats& formats) {
    if (decimals < 0) {
        decimals = 0;
    }
    // The rounding below reads the digit at index `decimals` of the fraction, so the cap must stay
    // below kExactDecimals.
    if (decimals > 100) {
        decimals = 100;
    }
    if (!std::isfinite(value)) {
        return PadLeft(std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf"), width);
    }
    // Every double is a finite binary fraction: 1100 decimals print it exactly, so
    // the digit after the last kept one decides the rounding with no error of its own.
    constexpr int kExactDecimals = 1100;
    // Room for the longest result: at most 309 integer digits, the point and the decimals. The
    // sign is not among them, as the absolute value is converted.
    char buffer[320 + kExactDecimals];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                         std::chars_format::fixed, kExactDecimals);
    if (ec != std::errc()) {
        return PadLeft("?", width);
    }
    const std::string_view exact(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t point = exact.find('.');
    // Integer and kept fraction digits are joined without the point, so a carry can run from one
    // into the other.
    std::string digits(exact.substr(0, point));
    const std::string_view fraction = exact.substr(point + 1);
    digits.append(fraction.substr(0, static_cast<std::size_t>(decimals)));
    // At or above the half: away from zero.
    if (fraction[static_cast<std::size_t>(decimals)] >= '5') {
        IncrementDigits(digits);
    }
    // A negative value that rounds to zero loses its sign: -0.004 with 2 decimals shows 0.00.
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    std::string text = std::signbit(value) && !zero ? "-" : "";
    // Counted from the right, because rounding may have added a digit: 9.96 with 1 decimal goes
    // from "99" to "100", which splits into "10" and "0".
    const std::size_t integerDigits = digits.size() - static_cast<std::size_t>(decimals);
    text.append(digits, 0, integerDigits);
    if (decimals > 0) {
        text += formats.decimalSeparator;
        text.append(digits, integerDigits, std::string::npos);
    }
    return PadLeft(std::move(text), width);
}

std::string FormatInt(std::int64_t value, int width) {
    return PadLeft(std::to_string(value), width);
}

std::string FormatRight(const std::string& utf8, int width) {
    return PadLeft(utf8, width);
}

std::string FormatDateTime(const LocalDateTime& t, const RegionalFormats& formats) {
    std::string text = FormatShortDate(t, formats);
    // The first second after midnight shows the date alone.
    if (t.hour == 0 && t.minute == 0 && t.second == 0) {
        return text;
    }
    return text + " " + RenderPattern(formats.longTimeFormat, t);
}

std::string FormatShortDate(const LocalDateTime& t, const RegionalFormats& formats) {
    return RenderPattern(formats.shortDateFormat, t);
}

std::string FormatTimeOfDay(const LocalDateTime& t, const RegionalFormats& formats) {
    return RenderPattern(formats.longTimeFormat, t);
}

} // namespace telvor
