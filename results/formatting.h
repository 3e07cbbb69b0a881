#pragma once
// printf-style conversions as the method prints them: exact halves round away
// from zero, a value that rounds to zero has no minus sign, the decimal
// separator comes from the regional settings.

#include <cstdint>
#include <string>

#include "base/clock.h"
#include "results/regional_formats.h"

namespace telvor {

// %<width>.<decimals>f
std::string FormatFixed(double value, int width, int decimals, const RegionalFormats& formats);
// %<width>d (width 0 gives %d)
std::string FormatInt(std::int64_t value, int width = 0);
// %<width>s, right-aligned; width counts characters, not bytes
std::string FormatRight(const std::string& utf8, int width);

// Short date, a space, long time; only the date when the time is 00:00:00.
std::string FormatDateTime(const LocalDateTime& t, const RegionalFormats& formats);
// Short date form.
std::string FormatShortDate(const LocalDateTime& t, const RegionalFormats& formats);
// Long time form.
std::string FormatTimeOfDay(const LocalDateTime& t, const RegionalFormats& formats);

} // namespace telvor
