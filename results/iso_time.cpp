/*
 * Converts local times and UTC offsets to and from fixed-width ISO 8601 text, using only digits
 * and fixed separators. Each parser checks the length first, then separators and digits, then
 * ranges, and writes its output argument only when everything has passed, so a failed parse leaves
 * the caller's value as it was.
 */
#include "results/iso_time.h"

#include <cstdio>

namespace telvor {

std::string FormatIsoLocal(const LocalDateTime& t) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.millisecond);
    return buffer;
}

bool ParseIsoLocal(const std::string& text, LocalDateTime& out) {
    // YYYY-MM-DDTHH:MM:SS with an optional .mmm
    if (text.size() != 19 && text.size() != 23) {
        return false;
    }
    // Reads exactly count digits starting at at. It does no bounds check of its own: the length
    // test above guarantees that positions up to 18, or 22 with milliseconds, exist.
    const auto digits = [&](std::size_t at, std::size_t count, int& value) {
        value = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                return false;
            }
            value = value * 10 + (text[i] - '0');
        }
        return true;
    };
    LocalDateTime t;
    if (!digits(0, 4, t.year) || text[4] != '-' || !digits(5, 2, t.month) || text[7] != '-' ||
        !digits(8, 2, t.day) || text[10] != 'T' || !digits(11, 2, t.hour) || text[13] != ':' ||
        !digits(14, 2, t.minute) || text[16] != ':' || !digits(17, 2, t.second)) {
        return false;
    }
    t.millisecond = 0;
    if (text.size() == 23 && (text[19] != '.' || !digits(20, 3, t.millisecond))) {
        return false;
    }
    // February has 29 days here so that the table serves every year; the leap test below then
    // rejects 2023-02-29 and 1900-02-29 but keeps 2000-02-29.
    static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before it indexes kDays, so the order of these conditions matters.
    // Values cannot be negative, as only digits were read.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > kDays[t.month - 1] || t.hour > 23 ||
        t.minute > 59 || t.second > 59) {
        return false;
    }
    const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
    if (t.month == 2 && t.day == 29 && !leap) {
        return false;
    }
    out = t;
    return true;
}

// For -330 the magnitude is 330, giving 330 / 60 = 5 and 330 % 60 = 30, so "-05:30". The hours are
// cut to two digits, which keeps the text at six characters.
std::string FormatUtcOffset(int minutes) {
    // Wide enough to negate the lowest int.
    const long long magnitude = minutes < 0 ? -static_cast<long long>(minutes) : minutes;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%c%02lld:%02lld", minutes < 0 ? '-' : '+', (magnitude / 60) % 100,
                  magnitude % 60);
    return buffer;
}

bool ParseUtcOffset(const std::string& text, int& minutes) {
    if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':') {
        return false;
    }
    for (const std::size_t i : {1u, 2u, 4u, 5u}) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    const int hours = (text[1] - '0') * 10 + (text[2] - '0');
    const int mins = (text[4] - '0') * 10 + (text[5] - '0');
    const int total = hours * 60 + mins;
    // "+14:00" gives 840 and passes, "+14:01" gives 841 and fails. "-00:00" is accepted as 0 and
    // would be formatted again as "+00:00".
    if (mins > 59 || total > 14 * 60) {
        return false;
    }
    minutes = text[0] == '-' ? -total : total;
    return true;
}

std::string FormatIsoWithOffset(const LocalDateTime& t) {
    // The test is for a known offset, not a nonzero one: a known offset of 0 still writes
    // "+00:00".
    return FormatIsoLocal(t) + (t.utcOffsetMinutes ? FormatUtcOffset(*t.utcOffsetMinutes) : "");
}

} // namespace telvor
