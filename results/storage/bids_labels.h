#pragma once
// The labels of a BIDS dataset's subjects and sessions, made so that an export of more
// examinations moves no path an earlier export of fewer gave.

#include <cstddef>
#include <string>
#include <vector>

#include "base/clock.h"

namespace telvor {

// The longest subject label, as long as the results file's name takes of the code: the
// dataset's file names, with the labels in them, stay within what every system takes.
inline constexpr std::size_t kMaxBidsLabel = 64;

// The code's ASCII letters and digits as they are, its Cyrillic letters in Latin by the
// transliteration of ICAO Doc 9303 (Ж zh, Х kh, Ц ts, Щ shch, Ъ ie, Ь dropped, Ю iu, Я ia, …;
// a capital gives a capital first letter), everything else dropped.
std::string BidsLetters(const std::string& code);

// The subject label of one code, whatever else is exported: a code of 1 to kMaxBidsLabel ASCII
// letters and digits is its own label; any other code gives its letters (BidsLetters), cut
// to 56, and 8 hex digits of a hash of the code as typed, so that "0-07" never takes "007".
std::string BidsSubjectLabel(const std::string& code);

// One label per code, in the codes' order; equal codes get equal labels. Two different codes
// whose labels are the same letter case aside (as some file systems ignore it), which only
// codes that differ in case alone or a clash of the short hash give, each get their letters
// cut to 48 and 16 hex digits of a longer hash of the code instead.
std::vector<std::string> BidsLabels(const std::vector<std::string>& codes);

// The session label of an examination: its registration's local date and time to the second,
// "20250301T100000".
std::string BidsSessionLabel(const LocalDateTime& registeredAt);

// 8 hex digits of FNV-1a over `bytes`: the same on every export and every system.
std::string ShortHash(const std::string& bytes);

} // namespace telvor
