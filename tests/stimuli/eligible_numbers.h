#pragma once
// The 72 numbers of the method, written out by ranges as the method lists them.

#include <utility>
#include <vector>

namespace telvor::testing {

inline std::vector<int> EligibleNumbers() {
    const std::pair<int, int> ranges[] = {
        {12, 19}, {21, 21}, {23, 29}, {31, 32}, {34, 39}, {41, 43}, {45, 49}, {51, 54},
        {56, 59}, {61, 65}, {67, 69}, {71, 76}, {78, 79}, {81, 87}, {89, 89}, {91, 98},
    };
    std::vector<int> numbers;
    for (const auto& [from, to] : ranges) {
        for (int v = from; v <= to; ++v) {
            numbers.push_back(v);
        }
    }
    return numbers;
}

} // namespace telvor::testing
