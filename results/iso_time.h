#pragma once
// The ISO 8601 texts of local dates and times that the results file, the summary and the
// BIDS dataset write, the same whatever the locale.

#include <string>

#include "base/clock.h"

namespace telvor {

// "2024-12-21T10:15:02.345"
std::string FormatIsoLocal(const LocalDateTime& t);
bool ParseIsoLocal(const std::string& text, LocalDateTime& out);

// "+03:00", "-05:30"; ISO 8601 offsets east of UTC from -14:00 to +14:00.
std::string FormatUtcOffset(int minutes);
bool ParseUtcOffset(const std::string& text, int& minutes);
// "2024-12-21T10:15:02.345+03:00", without the offset when it is not known.
std::string FormatIsoWithOffset(const LocalDateTime& t);

} // namespace telvor
