#pragma once
// The results report: lines are only ever appended. UTF-8 inside the program.

#include <string>
#include <vector>

#include "base/clock.h"
#include "method/scoring.h"
#include "method/test_record.h"
#include "results/regional_formats.h"

namespace telvor {

using ReportLines = std::vector<std::string>;

// Lines 1-4.
void AppendReportHeader(ReportLines& report, const std::string& code, const std::string& name,
                        const LocalDateTime& now, const RegionalFormats& formats);
// Lines 5-6.
void AppendInstructionSummary(ReportLines& report, double instructionSeconds, std::int64_t exampleClicks,
                              const RegionalFormats& formats);
// Lines 7-8: the caller takes LastClockMs := ClockNow and passes the duration.
void AppendTestEnd(ReportLines& report, const LocalDateTime& now, double durationSeconds,
                   const RegionalFormats& formats);
// Lines 9-17.
void AppendResults(ReportLines& report, const TestRecord& record, const ExaminationScore& score,
                   const RegionalFormats& formats);

} // namespace telvor
