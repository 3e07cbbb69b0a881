#pragma once

#include <array>
#include <string>

#include "method/test_record.h"

namespace telvor {

class RandomSource;

// The texts of the 45 cells of one set, 0-based: stimulus[k-1], answer[p-1].
struct SetTexts {
    std::array<std::string, kTargets> stimulus;
    std::array<std::string, kPanelCells> answer;
};

// Draws CellLayout, writes the keys of rows 1..9 of set n, returns the cell texts.
SetTexts PrepareSet(TestRecord& record, RandomSource& random, int n);

} // namespace telvor
