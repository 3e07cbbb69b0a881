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

// The most the tick may come before the interval ends: more than this is no frame's
// cost but a stall, which must not shorten the next exposure.
inline constexpr std::chrono::microseconds kMaxExposureLead{30000};
// How far above the cheapest frame of the examination a lead may go.
inline constexpr std::chrono::microseconds kFrameCostSpread{1000};

// How early the tick of an exposure comes: what producing the answer frame costs, as the
// frames of this examination have shown. The last answer frame is the best guess for the
// next, but a frame slowed by other work on the machine is no guide, so the lead stays
// within kFrameCostSpread of the cheapest frame seen: a late answer panel is a flaw, a
// shortened exposure a worse one. Before the first answer frame only the stimulus frame
// is known, and the answer frame, which also carries the steps of its phase, is taken to
// lie at the top of that band.
class FrameCostEstimate {
public:
    explicit FrameCostEstimate(std::chrono::microseconds stimulusFrame = std::chrono::microseconds::zero());
    void AddAnswerFrame(std::chrono::microseconds cost);
    std::chrono::microseconds Lead() const;

private:
    std::chrono::microseconds last_;
    std::chrono::microseconds cheapest_;
};

} // namespace telvor
