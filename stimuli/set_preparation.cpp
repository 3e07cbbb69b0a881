#include "stimuli/set_preparation.h"

#include "stimuli/random_source.h"

namespace telvor {

namespace {

constexpr int kMaxTries = 1000;

// Draws CellLayout[1..36]: each value once, never a target right after a target.
void DrawLayout(TestRecord& record, RandomSource& random) {
    auto& layout = record.CellLayout;
    layout[1] = static_cast<std::uint8_t>(RandomBelow(random, kPanelCells) + 1);
    int i = 2;
    int tries = 0;
    while (i != kPanelCells + 1) {
        const int c = static_cast<int>(RandomBelow(random, kPanelCells)) + 1;
        layout[i] = static_cast<std::uint8_t>(c);
        if (!(layout[i - 1] <= kTargets && c <= kTargets)) {
            // layout[i] holds c, so the scan always ends by i
            int j = 1;
            while (layout[j] != c) {
                ++j;
            }
            if (j == i) {
                ++i;
            }
        }
        ++tries;
        // Once only targets are left after a target no draw can succeed; start over
        // (even if this draw completed the layout, as the method does).
        if (tries > kMaxTries) {
            tries = 0;
            i = 2;
        }
    }
}

} // namespace

SetTexts PrepareSet(TestRecord& record, RandomSource& random, int n) {
    DrawLayout(record, random);
    SetTexts texts;
    for (int k = 1; k <= kTargets; ++k) {
        const std::uint8_t t = record.Target(n, k);
        texts.stimulus[k - 1] = std::to_string(t);
        record.AnswerSheet[k][n].Key = t;
    }
    for (int p = 1; p <= kPanelCells; ++p) {
        texts.answer[p - 1] = std::to_string(record.PanelNumber(n, p));
    }
    return texts;
}

} // namespace telvor
