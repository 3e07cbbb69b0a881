#pragma once
// The system's regional settings as far as the report uses them.

#include <string>

#include "base/clock.h"

namespace telvor {

struct RegionalFormats {
    std::string decimalSeparator = ",";
    // strftime patterns (locale-independent conversions are rendered by us).
    std::string shortDateFormat = "%d.%m.%Y";
    std::string longTimeFormat = "%H:%M:%S";

    static RegionalFormats Russian() { return {}; }
    static RegionalFormats English() { return {".", "%m/%d/%Y", "%I:%M:%S %p"}; }
    friend bool operator==(const RegionalFormats&, const RegionalFormats&) = default;
};

// From the C library's current locale (LC_NUMERIC, LC_TIME) on POSIX,
// from the user locale on Windows. Call after setlocale(LC_ALL, "").
RegionalFormats SystemRegionalFormats();

} // namespace telvor
