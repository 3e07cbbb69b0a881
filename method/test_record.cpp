/*
 * Clears per-examination results and finds the number an answer cell shows.
 */
#include "method/test_record.h"

namespace telvor {

void TestRecord::Reset() {
    CurrentSet = 1;
    ClickCount = 0;
    SetTimes.fill(0.0);
    for (auto& row : AnswerSheet) {
        for (auto& entry : row) {
            entry.Answer = 0;
            entry.Hit = 0;
        }
    }
}

std::uint8_t TestRecord::PanelNumber(int n, int p) const {
    const int c = CellLayout[p];
    if (c <= kTargets) {
        return Target(n, c);
    }
    // Layout values 10..36 read pool entries 46..72, past all 45 targets.
    return NumberPool[kPanelCells + c];
}

} // namespace telvor
