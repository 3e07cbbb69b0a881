#pragma once
// The exposure timer's plan: a precise timer armed for the interval less a
// margin, then for most of the rest, and a short spin to the deadline itself.
// Given the present moment and the deadline, says what to do next; pure, so a
// scripted clock can show that the tick never comes before the deadline.

#include <chrono>

namespace telvor {

// Precise timers come late by about 0.1% (15 ms on 15 s): arm short of the deadline.
inline constexpr std::chrono::milliseconds kExposureMargin{20};
// The last stretch is waited out by polling the deadline.
inline constexpr std::chrono::microseconds kExposureSpinWindow{2000};

struct ExposureStep {
    enum class Kind { Wait, Spin, Tick };
    Kind kind = Kind::Tick;
    std::chrono::milliseconds wait{0}; // Wait: arm the precise timer for this long, then ask again
    friend bool operator==(const ExposureStep&, const ExposureStep&) = default;
};

ExposureStep NextExposureStep(std::chrono::nanoseconds now, std::chrono::nanoseconds deadline);

} // namespace telvor
