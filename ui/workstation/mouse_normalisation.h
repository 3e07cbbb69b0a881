#pragma once
// The absolute coordinates of synthesised mouse moves on Windows: 0..65535 over the
// primary screen. Plain arithmetic, shared by the Windows backend and its tests.

#include <cmath>
#include <cstdint>

namespace telvor {

// 65535 / extent * pixel in floating point, rounded to the nearest integer with halves
// going to the even neighbour. Points beyond the screen give values above 65535, sent as
// they are. A screen extent of 0 (metrics unavailable) gives 0.
inline std::int64_t NormalisedMouseCoordinate(std::uint16_t pixel, int extent) {
    if (extent <= 0) {
        return 0;
    }
    const double exact = 65535.0 / static_cast<double>(extent) * static_cast<double>(pixel);
    const double below = std::floor(exact);
    const double fraction = exact - below;
    auto result = static_cast<std::int64_t>(below);
    if (fraction > 0.5 || (fraction == 0.5 && result % 2 != 0)) {
        ++result;
    }
    return result;
}

} // namespace telvor
