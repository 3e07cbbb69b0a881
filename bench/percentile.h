#pragma once
// The figures the benchmarks print: percentiles of their readings.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace bench {

// The p-th percentile (0 to 100) of `values`, interpolated between the two nearest ranks.
inline double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const double rank = p / 100.0 * static_cast<double>(values.size() - 1);
    const auto low = static_cast<std::size_t>(rank);
    const std::size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (rank - static_cast<double>(low));
}

} // namespace bench
