/*
 * Rebuilds the report of a stored examination by running its data through the same line writers
 * and scoring. The stored sets are copied back into a TestRecord, which ScoreExamination then
 * judges. The report grows only as far as the data reaches.
 */
#include "results/examination_data.h"

#include "method/scoring.h"

namespace telvor {

namespace {

std::uint8_t Byte(int v) {
    // Out-of-range numbers become 0, which scoring counts as no answer, instead of wrapping into a
    // plausible one.
    return static_cast<std::uint8_t>(v >= 0 && v <= 255 ? v : 0);
}

// The test record as the live program held it when the sets were finished.
TestRecord RebuildRecord(const ExaminationData& data) {
    TestRecord record;
    record.Reset();
    // The record's arrays hold five sets, so further stored ones are ignored.
    const std::size_t sets = data.sets.size() < kSets ? data.sets.size() : kSets;
    for (std::size_t i = 0; i < sets; ++i) {
        const SetRecord& set = data.sets[i];
        const int n = static_cast<int>(i) + 1;
        record.SetTimes[n] = SecondsOf(set.timeMs);
        record.SetClicks[n] = static_cast<std::int32_t>(set.clicks);
        for (int k = 1; k <= kTargets; ++k) {
            record.AnswerSheet[k][n].Key = Byte(set.keys[k - 1]);
        }
        const std::size_t answers = set.answers.size() < kPanelCells ? set.answers.size() : kPanelCells;
        for (std::size_t r = 0; r < answers; ++r) {
            record.AnswerSheet[r + 1][n].Answer = Byte(set.answers[r]);
        }
    }
    return record;
}

} // namespace

ReportLines RenderReport(const ExaminationData& data, const RegionalFormats& formats) {
    ReportLines report;
    AppendReportHeader(report, data.code, data.name, data.registeredAt, formats);
    if (!data.instructionMs) {
        return report;
    }
    AppendInstructionSummary(report, SecondsOf(*data.instructionMs), data.exampleClicks.value_or(0), formats);
    // One missing piece ends the report after the instruction lines, so no statistics come from a
    // partial test.
    if (data.sets.size() < static_cast<std::size_t>(kSets) || !data.finishedAt || !data.durationMs) {
        return report;
    }
    AppendTestEnd(report, *data.finishedAt, SecondsOf(*data.durationMs), formats);
    TestRecord record = RebuildRecord(data);
    // Scoring also writes Hit into the record, so it must precede AppendResults.
    const ExaminationScore score = ScoreExamination(record);
    AppendResults(report, record, score, formats);
    return report;
}

RegionalFormats ReportFormats(const ExaminationData& data, const RegionalFormats& reading) {
    return data.formats.value_or(reading);
}

} // namespace telvor
