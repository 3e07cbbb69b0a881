/*
 * Builds the Russian report as lines of text, with numbers padded by the formatting functions so
 * that the table columns keep their width. Each function appends to the same list and looks at
 * nothing already in it, so the caller alone fixes the layout: header, instruction summary, test
 * end, results. Calling them in another order, or twice, would shift the line positions listed in
 * the header.
 */
#include "results/report.h"

#include "results/formatting.h"

namespace telvor {

// Latin: every "N", "T" of "T инструкции", of the table head and of "T = ", "Tcp", "SD", "V".
// Cyrillic: the "Т" of "(Т)" and "доп" of "Nдоп".

void AppendReportHeader(ReportLines& report, const std::string& code, const std::string& name,
                        const LocalDateTime& now, const RegionalFormats& formats) {
    report.push_back("Результаты выполнения теста \"Оперативная зрительная память на числа\"");
    report.push_back("Код: " + code + "  Имя: " + name + "  Дата ПФО: " + FormatDateTime(now, formats));
    report.push_back(code);
    report.push_back("Время экспозиции наборов чисел - " + FormatFixed(kExposureSeconds, 2, 0, formats) +
                     " сек.");
}

void AppendInstructionSummary(ReportLines& report, double instructionSeconds, std::int64_t exampleClicks,
                              const RegionalFormats& formats) {
    // Width 2 with no decimals: 7.5 seconds is printed as " 8", padded to two characters, and 125
    // would take three.
    report.push_back("T инструкции - " + FormatFixed(instructionSeconds, 2, 0, formats) + " сек");
    report.push_back("Число нажатий - " + FormatInt(exampleClicks));
}

void AppendTestEnd(ReportLines& report, const LocalDateTime& now, double durationSeconds,
                   const RegionalFormats& formats) {
    report.push_back("Окончание теста: " + FormatTimeOfDay(now, formats));
    report.push_back("Время выполнения теста - " + FormatFixed(durationSeconds, 2, 0, formats) + " сек");
}

void AppendResults(ReportLines& report, const TestRecord& record, const ExaminationScore& score,
                   const RegionalFormats& formats) {
    const TimeStats& stats = score.stats;
    // Mean and SD are printed twice: rounded to whole seconds in this sentence, then with two
    // decimals on lines of their own. A mean of 3.456 appears as " 3" here and as "3.46" below.
    report.push_back("Tcp = " + FormatFixed(stats.MeanTime, 2, 0, formats) +
                     " сек, SD = " + FormatFixed(stats.SD, 2, 0, formats) +
                     " сек, V = " + FormatFixed(stats.V, 2, 0, formats) + "%");
    report.push_back(FormatFixed(stats.MeanTime, 4, 2, formats));
    report.push_back(FormatFixed(stats.SD, 4, 2, formats));
    report.push_back("Число (N) и время (Т) выборов по сериям:");
    report.push_back("([N] - общее число, [N+] - число верных выборов, [N-] - неверных, [Nдоп] - "
                     "дополнительные клики)");
    report.push_back("Набор    N    N+   N-    T   Nдоп");
    // Sets are numbered from 1, so element 0 of scores and SetTimes is not read. The columns are
    // 5, 5, 5, 5, 7 and 5 characters wide, 32 in all; a larger number would push the rest of its
    // row to the right.
    for (int n = 1; n <= kSets; ++n) {
        const SetScore& s = score.scores[n];
        report.push_back(FormatInt(n, 5) + FormatInt(s.N, 5) + FormatInt(s.NPlus, 5) +
                         FormatInt(s.NMinus, 5) + FormatFixed(record.SetTimes[n], 7, 1, formats) +
                         FormatInt(s.Extra, 5));
    }
    report.emplace_back();
    for (int n = 1; n <= kSets; ++n) {
        const SetScore& s = score.scores[n];
        report.push_back("Набор " + FormatInt(n) + ". N = " + FormatInt(s.N) +
                         ", N+ = " + FormatInt(s.NPlus) + ", N- = " + FormatInt(s.NMinus) +
                         ", T = " + FormatFixed(record.SetTimes[n], 3, 1, formats) +
                         " сек, Nдоп = " + FormatInt(s.Extra) + ".");
        report.push_back("Ответ    Ключ");
        // Always the nine keys, and every answer when there are more.
        const int rows = s.N > kTargets ? (s.N < kPanelCells ? s.N : kPanelCells) : kTargets;
        for (int r = 1; r <= rows; ++r) {
            // The sheet is indexed by row first and set second, both from 1.
            const AnswerEntry& entry = record.AnswerSheet[r][n];
            // A hit gets a plus and a wrong answer a minus. An answer of 0 without a hit gets no
            // mark, so a key left unanswered is not shown as an error; its row prints 0, the key
            // and five spaces.
            const char* mark = entry.Hit == 1 ? "+" : entry.Answer != 0 ? "-" : "";
            report.push_back(FormatInt(entry.Answer, 5) + FormatInt(entry.Key, 7) + FormatRight(mark, 5));
        }
        // Every set ends with an empty line, the last one included, so the report itself ends with
        // one.
        report.emplace_back();
    }
}

} // namespace telvor
