#include "method/scoring.h"

#include <cmath>

namespace telvor {

ExaminationScore ScoreExamination(TestRecord& record) {
    ExaminationScore result;
    for (int n = 1; n <= kSets; ++n) {
        SetScore& score = result.scores[n];
        score.NPlus = 0;
        score.N = 0;
        for (int r = 1; r <= kPanelCells; ++r) {
            AnswerEntry& entry = record.AnswerSheet[r][n];
            if (entry.Answer != 0) {
                ++score.N;
            }
            // Judged against all nine keys of the set, not the key of its own row.
            // An empty row is never a hit, even against a key that was never written.
            for (int k = 1; k <= kTargets; ++k) {
                if (entry.Answer != 0 && entry.Answer == record.AnswerSheet[k][n].Key) {
                    ++score.NPlus;
                    entry.Hit = 1;
                }
            }
        }
        score.NMinus = score.N - score.NPlus;
        score.Extra = record.SetClicks[n] - score.N;
    }

    double sum = 0.0;
    double sumSq = 0.0;
    for (int i = 1; i <= kSets; ++i) {
        const double x = record.SetTimes[i];
        sum = sum + x;
        sumSq = x * x + sumSq;
    }
    TimeStats& stats = result.stats;
    // Equal times that are not exact binary fractions can leave the radicand a few
    // units below 0; its exact value is 0, and so is the deviation.
    const double radicand = (5.0 * sumSq - sum * sum) / 20.0;
    stats.SD = radicand > 0.0 ? std::sqrt(radicand) : 0.0;
    stats.MeanTime = sum / 5.0;
    stats.V = stats.MeanTime > 0.0 ? (100.0 * stats.SD) / stats.MeanTime : 0.0;
    return result;
}

} // namespace telvor
