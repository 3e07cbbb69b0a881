/*
 * Plans the wait for an exposure deadline one step at a time and estimates how early the tick
 * should come. The planner keeps no state: its caller asks again after each wake-up, so a late or
 * early timer is corrected by the next answer.
 */
#include "ui/exposure_schedule.h"

#include <algorithm>

namespace telvor {

ExposureStep NextExposureStep(std::chrono::nanoseconds now, std::chrono::nanoseconds deadline) {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    const std::chrono::nanoseconds remaining = deadline - now;
    if (remaining <= std::chrono::nanoseconds::zero()) {
        return {ExposureStep::Kind::Tick, milliseconds(0)};
    }
    if (remaining <= kExposureSpinWindow) {
        return {ExposureStep::Kind::Spin, milliseconds(0)};
    }
    // With 15 s left the wait is 14980 ms; with 20 ms left it is 18 ms, which leaves the last 2 ms
    // to the spin.
    const std::chrono::nanoseconds keep =
        remaining > kExposureMargin ? std::chrono::nanoseconds(kExposureMargin) : kExposureSpinWindow;
    // Whole milliseconds, rounded down, so a timer on time wakes before the deadline.
    const milliseconds wait = std::max(milliseconds(1), duration_cast<milliseconds>(remaining - keep));
    return {ExposureStep::Kind::Wait, wait};
}

namespace {
std::chrono::microseconds NotNegative(std::chrono::microseconds cost) {
    return std::max(cost, std::chrono::microseconds::zero());
}
} // namespace

FrameCostEstimate::FrameCostEstimate(std::chrono::microseconds stimulusFrame)
    // No answer frame yet: the band's top decides.
    : last_(kMaxExposureLead), cheapest_(NotNegative(stimulusFrame)) {}

void FrameCostEstimate::AddAnswerFrame(std::chrono::microseconds cost) {
    last_ = NotNegative(cost);
    cheapest_ = std::min(cheapest_, last_);
}

std::chrono::microseconds FrameCostEstimate::Lead() const {
    // A stimulus frame of 8000 µs gives a lead of 9000; an answer frame of 12000 leaves it there,
    // and one of 6000 lowers it to 6000.
    return std::min({last_, cheapest_ + kFrameCostSpread, kMaxExposureLead});
}

} // namespace telvor
