#pragma once
// JSON form of ExaminationData. Reading checks every field and names the
// first bad one; nothing read from outside is trusted.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "base/problem.h"
#include "results/examination_data.h"

namespace telvor {

inline constexpr const char* kResultsFormat = "telvor-quent-results";
inline constexpr int kResultsVersion = 1;

// Pretty-printed UTF-8 JSON, the same whatever the locale.
std::string WriteResultsJson(const ExaminationData& data);

// The examination a results file holds, or BadData with the field concerned in `where`
// (e.g. "sets[2].keys") and what is wrong in `detail`, technical text free of Russian.
// Refuses arrays and objects nested deeper than kMaxJsonNesting before parsing; `where`
// and `detail` are escaped and bounded, fit for one line of any terminal.
Result<ExaminationData> ReadResultsJson(const std::string& text);

// "field: message", or the message alone when no field is to blame.
std::string DescribeParseError(const Problem& problem);

// The longest time either way a results file may hold, in its milliseconds and its display's
// microseconds: a century, beyond any examination, any machine's uptime and a clock counted
// from 1970, and so far inside 64 bits that sums and differences of a few never overflow.
inline constexpr std::int64_t kMaxFileMs = 36525LL * 24 * 60 * 60 * 1000;
inline constexpr std::int64_t kMaxFileUs = kMaxFileMs * 1000;
// A century of refreshes at the fastest rate the screen record takes, 10 000 Hz.
inline constexpr std::int64_t kMaxRefreshCounter = kMaxFileMs * 10;

// The format needs five levels; this leaves room and bounds the parser's work.
inline constexpr int kMaxJsonNesting = 32;
// The offset of the bracket that opens level maxDepth + 1 outside strings, or
// std::string::npos when `text` stays within maxDepth levels.
std::size_t JsonNestingExceededAt(std::string_view text, int maxDepth = kMaxJsonNesting);

} // namespace telvor
