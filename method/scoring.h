#pragma once

#include <array>
#include <cstdint>

#include "method/test_record.h"

namespace telvor {

struct SetScore {
    std::int32_t N = 0;
    std::int32_t NPlus = 0;
    std::int32_t NMinus = 0;
    std::int32_t Extra = 0;
    friend bool operator==(const SetScore&, const SetScore&) = default;
};

struct TimeStats {
    double MeanTime = 0.0;
    double SD = 0.0;
    double V = 0.0;
};

struct ExaminationScore {
    std::array<SetScore, kSets + 1> scores{}; // 1-based, sets 1..5
    TimeStats stats;
};

// Scores all five sets, sets Hit in the answer sheet, computes the time statistics.
ExaminationScore ScoreExamination(TestRecord& record);

} // namespace telvor
