#pragma once
// File names of examinations: "YYYY-MM-DD_HH-MM-SS_<code>", whatever the subject's code holds.

#include <string>

#include "base/clock.h"

namespace telvor {

inline constexpr std::size_t kMaxCodeCharacters = 64;

// Latin and Cyrillic letters, digits, '-' and '_' are kept, anything else
// becomes '_'; at most 64 characters; never empty, "." or "..", nor a Windows
// device name. Input that is not valid UTF-8 is replaced byte by byte.
std::string SafeCodePart(const std::string& code);

// The stem of an examination registered at `registeredAt` (local time).
std::string MakeStem(const LocalDateTime& registeredAt, const std::string& code);

// The n-th candidate for a stem already taken: base, base-2, base-3, ...
std::string StemCandidate(const std::string& base, int n);

} // namespace telvor
