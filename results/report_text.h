#pragma once
// The report of a saved examination, as `telvor-quent --report` prints it.

#include <cstdint>
#include <string>

#include "base/problem.h"
#include "results/regional_formats.h"
#include "results/report_file.h"

namespace telvor {

// A results file, the largest the report accepts: a few hundred kilobytes is usual, so this
// only keeps a wrong path (a huge log) from being read without end.
inline constexpr std::uintmax_t kMaxResultsFileBytes = 64 * 1024 * 1024;

// The report of the results file's text, in the regional forms it records (`formats` where it records
// none): every line followed by CR LF, no byte-order mark
// (the text goes to a stream, not a file), in `encoding`. A results file that is not one is
// BadData with the field concerned; a typed-in field or a regional form that CP1251 cannot hold
// is NotInEncoding.
Result<std::string> ReportText(const std::string& resultsJson, const RegionalFormats& formats,
                               ReportEncoding encoding);

} // namespace telvor
