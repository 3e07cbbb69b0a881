// The exposure timer's plan against a scripted clock: whatever the timer's
// lateness, the tick never comes before the deadline. And how early the window
// sets that deadline, from the frame costs an examination has shown.

#include <gtest/gtest.h>

#include <ostream>

#include <vector>

#include "support/case_name.h"
#include "ui/exposure_schedule.h"

namespace telvor {
namespace {

using namespace std::chrono_literals;
using Kind = ExposureStep::Kind;

struct StepCase {
    const char* name;
    std::chrono::nanoseconds remaining;
    ExposureStep expected;
};

class NextStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(NextStep, FromWhatRemains) {
    const StepCase& c = GetParam();
    const std::chrono::nanoseconds now = 7'000'000'123ns;
    EXPECT_EQ(NextExposureStep(now, now + c.remaining), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Remaining, NextStep,
                         ::testing::Values(StepCase{"WholeExposure", 15000ms, {Kind::Wait, 14980ms}},
                                           StepCase{"JustAboveTheMargin", 20ms + 500us, {Kind::Wait, 1ms}},
                                           StepCase{"AtTheMargin", 20ms, {Kind::Wait, 18ms}},
                                           StepCase{"AfterALateWake", 5ms + 300us, {Kind::Wait, 3ms}},
                                           StepCase{"JustAboveTheSpin", 2ms + 1us, {Kind::Wait, 1ms}},
                                           StepCase{"SpinWindow", 2ms, {Kind::Spin, 0ms}},
                                           StepCase{"AlmostThere", 1ns, {Kind::Spin, 0ms}},
                                           StepCase{"Deadline", 0ns, {Kind::Tick, 0ms}},
                                           StepCase{"Past", -3ms, {Kind::Tick, 0ms}}),
                         testing::CaseName());

// How late (or early) the precise timer wakes, wake after wake; the last entry repeats.
struct Lateness {
    const char* name;
    std::vector<std::chrono::nanoseconds> perWake;
    bool withinAMillisecond; // expected: the tick within 1 ms after the deadline
};

class ScriptedExposure : public ::testing::TestWithParam<Lateness> {};

TEST_P(ScriptedExposure, TicksOnceNeverEarly) {
    const Lateness& c = GetParam();
    const std::chrono::nanoseconds start = 123'456'789ns;
    const std::chrono::nanoseconds deadline = start + 15000ms;
    std::chrono::nanoseconds now = start;
    std::size_t wakes = 0;
    int ticks = 0;
    for (int step = 0; step < 20 && ticks == 0; ++step) {
        const ExposureStep next = NextExposureStep(now, deadline);
        switch (next.kind) {
        case Kind::Wait: {
            EXPECT_GE(next.wait, 1ms);
            // A timer on time never wakes past the deadline.
            EXPECT_LE(now + next.wait, deadline);
            const auto late = c.perWake[std::min(wakes, c.perWake.size() - 1)];
            ++wakes;
            now += next.wait + late;
            break;
        }
        case Kind::Spin:
            EXPECT_LE(deadline - now, 2ms);
            // Polling stops at the first reading at or past the deadline.
            now = deadline + 200ns;
            ++ticks;
            break;
        case Kind::Tick:
            ++ticks;
            break;
        }
    }
    ASSERT_EQ(ticks, 1);
    EXPECT_GE(now, deadline);
    if (c.withinAMillisecond) {
        EXPECT_LT(now - deadline, 1ms);
    }
    EXPECT_LE(wakes, 6u);
}

INSTANTIATE_TEST_SUITE_P(Timers, ScriptedExposure,
                         ::testing::Values(Lateness{"OnTime", {0ns}, true},
                                           Lateness{"HalfAMillisecondLate", {500us}, true},
                                           Lateness{"SlackOnTheLongWait", {15ms, 60us}, true},
                                           Lateness{"LongWaitLateByNineteen", {19ms + 900us, 50us}, true},
                                           Lateness{"LongWaitPastTheDeadline", {25ms}, false},
                                           Lateness{"WakesEarly", {-300us}, true},
                                           Lateness{"EveryWakeSlightlyLate", {900us}, true}),
                         testing::CaseName());

// --- the lead ----------------------------------------------------------------------

struct LeadCase {
    const char* name;
    std::chrono::microseconds stimulusFrame;
    std::vector<std::chrono::microseconds> answerFrames; // measured, in order
    std::vector<std::chrono::microseconds> leads;        // expected: before set 1, then after each
};

void PrintTo(const LeadCase& c, std::ostream* out) {
    *out << c.name;
}

class Lead : public ::testing::TestWithParam<LeadCase> {};

TEST_P(Lead, FollowsTheFramesOfTheExamination) {
    const LeadCase& c = GetParam();
    ASSERT_EQ(c.leads.size(), c.answerFrames.size() + 1);
    FrameCostEstimate estimate(c.stimulusFrame);
    EXPECT_EQ(estimate.Lead(), c.leads[0]);
    for (std::size_t i = 0; i < c.answerFrames.size(); ++i) {
        estimate.AddAnswerFrame(c.answerFrames[i]);
        EXPECT_EQ(estimate.Lead(), c.leads[i + 1]) << "after answer frame " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, Lead,
    ::testing::Values(
        LeadCase{"NothingMeasured", 0us, {}, {1000us}},
        // Before the first answer frame, the top of the band above the stimulus frame; then the
        // last frame, as long as it stays near the cheapest.
        LeadCase{"SteadyFrames",
                 2600us,
                 {3700us, 3500us, 3900us, 3600us},
                 {3600us, 3600us, 3500us, 3600us, 3600us}},
        LeadCase{"CheaperThanTheStimulusFrame", 3000us, {2100us, 2500us}, {4000us, 2100us, 2500us}},
        // A frame slowed by the machine's other work moves the next tick by no more than the spread.
        LeadCase{"OneSlowFrame", 2600us, {11900us, 3400us, 3300us}, {3600us, 3600us, 3400us, 3300us}},
        LeadCase{"SlowFramesThroughout",
                 2000us,
                 {9000us, 8000us, 2500us, 7000us},
                 {3000us, 3000us, 3000us, 2500us, 3000us}},
        // A clock that stepped back gives no negative lead; a stall, at most the largest lead.
        LeadCase{"NegativeReadings", -500us, {-3000us, 1200us}, {1000us, 0us, 1000us}},
        LeadCase{"Stalls", 40000us, {50000us, 35000us}, {30000us, 30000us, 30000us}},
        LeadCase{"AtTheLimit", 29500us, {30000us, 30001us}, {30000us, 30000us, 30000us}}),
    testing::CaseName());

} // namespace
} // namespace telvor
