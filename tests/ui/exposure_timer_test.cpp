// The real exposure timer with a short interval: one tick per start, never
// before the interval less the lead, and Stop() cancels.

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include <chrono>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <ostream>

#include "support/case_name.h"
#include "ui/exposure_timer.h"

namespace telvor {
namespace {

using namespace std::chrono_literals;

// Runs real exposure timers on the Qt event loop and checks when their signals come, how often and
// in which order. A test sets the interval and any lead, calls Start(), then waits on a signal
// spy, whose wait() runs the event loop that delivers the signals. Times are checked from below
// only, since a busy machine may delay a tick but nothing may bring it forward. Where a signal
// must not come, most tests let a second, later timer tick first, which shows that the loop ran
// past the moment in question. The inner QTimer is looked up as a child object to check its type
// and that it is left idle.
QTimer* Inner(ExposureTimer& timer) {
    return timer.findChild<QTimer*>();
}

// The clock the timer's Deadline() is compared with, so both must count from the same origin.
std::chrono::nanoseconds SteadyNow() {
    return std::chrono::nanoseconds(QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs());
}

// A timer with its interval set and a spy on its ticks.
struct SpiedTimer {
    explicit SpiedTimer(std::chrono::milliseconds interval) { timer.SetInterval(interval); }

    ExposureTimer timer;
    // Declared after the timer because its initializer connects to it, and members are built in
    // the order of declaration.
    QSignalSpy ticks{&timer, &ExposureTimer::Tick};
};

TEST(ExposureTimer, UsesOnePreciseTimer) {
    ExposureTimer timer;
    ASSERT_NE(Inner(timer), nullptr);
    EXPECT_EQ(Inner(timer)->timerType(), Qt::PreciseTimer);
    EXPECT_FALSE(timer.IsActive());
}

TEST(ExposureTimer, TicksOncePerStartAndNeverBeforeTheInterval) {
    ExposureTimer timer;
    timer.SetInterval(60ms);
    QSignalSpy ticks(&timer, &ExposureTimer::Tick);
    // The second round shows that a timer that has ticked can be started again. The spy is not
    // cleared, so the count grows to 2.
    for (int round = 0; round < 2; ++round) {
        QElapsedTimer elapsed;
        // Started before the timer, so the time measured can only be longer than the timer's own,
        // and the lower bound holds however slow the machine is.
        elapsed.start();
        timer.Start();
        EXPECT_TRUE(timer.IsActive());
        ASSERT_TRUE(ticks.wait(5000));
        EXPECT_GE(elapsed.nsecsElapsed(), 60'000'000);
        EXPECT_EQ(ticks.count(), round + 1);
        // Nothing is left armed that could tick again.
        EXPECT_FALSE(timer.IsActive());
        EXPECT_FALSE(Inner(timer)->isActive());
    }
}

TEST(ExposureTimer, NeverTicksInsideStart) {
    ExposureTimer timer;
    timer.SetInterval(0ms);
    QSignalSpy ticks(&timer, &ExposureTimer::Tick);
    timer.Start();
    // Even with nothing to wait for, the tick is left to the event loop, so the caller of Start()
    // finishes its own steps before a handler runs.
    EXPECT_EQ(ticks.count(), 0);
    EXPECT_TRUE(ticks.wait(5000));
    EXPECT_EQ(ticks.count(), 1);
}

TEST(ExposureTimer, StopCancelsThePendingTick) {
    SpiedTimer stopped(30ms);
    // Due 60 ms after the stopped timer would have been.
    SpiedTimer witness(90ms);
    stopped.timer.Start();
    witness.timer.Start();
    stopped.timer.Stop();
    EXPECT_FALSE(stopped.timer.IsActive());
    // The later timer's tick comes after the time the stopped one was due.
    ASSERT_TRUE(witness.ticks.wait(5000));
    EXPECT_EQ(stopped.ticks.count(), 0);
}

TEST(ExposureTimer, RestartCountsFromTheNewStart) {
    SpiedTimer restarted(80ms);
    SpiedTimer midway(40ms);
    restarted.timer.Start();
    midway.timer.Start();
    ASSERT_TRUE(midway.ticks.wait(5000));
    QElapsedTimer sinceRestart;
    sinceRestart.start();
    // About 40 ms have passed. Had the first deadline survived, the tick would come some 40 ms
    // from here and fail the 80 ms bound below.
    restarted.timer.Start();
    ASSERT_TRUE(restarted.ticks.wait(5000));
    EXPECT_GE(sinceRestart.nsecsElapsed(), 80'000'000);
    EXPECT_EQ(restarted.ticks.count(), 1);
}

struct LeadCase {
    const char* name;
    std::chrono::milliseconds interval;
    std::chrono::microseconds lead;
    // The interval less the lead, with the lead held between zero and the interval: 60 ms with a
    // lead of 90 ms is due at once, and a lead of -5 ms leaves the full 60 ms.
    std::chrono::microseconds due; // expected: from the start to the deadline
};

void PrintTo(const LeadCase& c, std::ostream* out) {
    *out << c.name;
}

class LeadTable : public ::testing::TestWithParam<LeadCase> {};

TEST_P(LeadTable, BringsTheDeadlineForward) {
    const LeadCase& c = GetParam();
    ExposureTimer timer;
    timer.SetInterval(c.interval);
    timer.SetLead(c.lead);
    // Start() reads the clock somewhere between these two readings, so the deadline must lie
    // between each of them plus the due time. The event loop never runs here, so a case of 15000
    // ms costs no waiting.
    const std::chrono::nanoseconds before = SteadyNow();
    timer.Start();
    const std::chrono::nanoseconds after = SteadyNow();
    EXPECT_GE(timer.Deadline(), before + c.due);
    EXPECT_LE(timer.Deadline(), after + c.due);
    timer.Stop();
}

INSTANTIATE_TEST_SUITE_P(Leads, LeadTable,
                         ::testing::Values(LeadCase{"None", 15000ms, 0us, 15000ms},
                                           LeadCase{"AnAnswerFrame", 15000ms, 3860us, 15000ms - 3860us},
                                           LeadCase{"WholeInterval", 60ms, 60ms, 0us},
                                           LeadCase{"MoreThanTheInterval", 60ms, 90ms, 0us},
                                           LeadCase{"NegativeCountsAsNone", 60ms, -5ms, 60ms}),
                         testing::CaseName());

TEST(ExposureTimer, TicksOnceNeverBeforeTheIntervalLessTheLead) {
    ExposureTimer timer;
    timer.SetInterval(80ms);
    timer.SetLead(30ms);
    EXPECT_EQ(timer.Lead(), 30ms);
    QSignalSpy ticks(&timer, &ExposureTimer::Tick);
    QElapsedTimer elapsed;
    elapsed.start();
    timer.Start();
    ASSERT_TRUE(ticks.wait(5000));
    // 80 ms less the lead of 30 ms.
    EXPECT_GE(elapsed.nsecsElapsed(), 50'000'000);
    EXPECT_GE(SteadyNow(), timer.Deadline());
    EXPECT_EQ(ticks.count(), 1);
    EXPECT_FALSE(timer.IsActive());
    EXPECT_FALSE(Inner(timer)->isActive());
}

TEST(ExposureTimer, ALeadOfTheWholeIntervalStillTicksOnceFromTheEventLoop) {
    SpiedTimer led(40ms);
    // Later than the led timer's full 40 ms as well, so a second tick at the undiminished interval
    // would be counted.
    SpiedTimer witness(60ms);
    led.timer.SetLead(100ms);
    led.timer.Start();
    witness.timer.Start();
    EXPECT_EQ(led.ticks.count(), 0);
    // Nothing more comes by the time a later timer has ticked.
    ASSERT_TRUE(witness.ticks.wait(5000));
    EXPECT_EQ(led.ticks.count(), 1);
}

} // namespace
} // namespace telvor

namespace telvor {
namespace {

// Prepare comes once per start, never later than the tick, and not before the deadline
// less its lead; an interval shorter than the lead still has it first.
TEST(ExposureTimer, PrepareComesOnceBeforeTheTick) {
    struct Case {
        std::chrono::milliseconds interval;
        std::chrono::milliseconds prepareLead;
    };
    // For 120 ms the earliest moment for Prepare is 70 ms after the start. For the two shorter
    // intervals that bound is negative, and what counts is that Prepare still comes, and comes
    // first.
    for (const Case c : {Case{120ms, 50ms}, Case{20ms, 50ms}, Case{0ms, 50ms}}) {
        SCOPED_TRACE(c.interval.count());
        ExposureTimer timer;
        timer.SetInterval(c.interval);
        timer.SetPrepareLead(c.prepareLead);
        std::vector<std::pair<const char*, std::chrono::nanoseconds>> order;
        QObject::connect(&timer, &ExposureTimer::Prepare,
                         [&] { order.emplace_back("prepare", SteadyNow()); });
        QObject::connect(&timer, &ExposureTimer::Tick, [&] { order.emplace_back("tick", SteadyNow()); });
        // Connected last: Qt calls slots in the order of connection, so the tick is already in the
        // list when the spy records it.
        QSignalSpy ticks(&timer, &ExposureTimer::Tick);
        const std::chrono::nanoseconds started = SteadyNow();
        timer.Start();
        EXPECT_TRUE(order.empty()) << "nothing comes inside Start()";
        ASSERT_TRUE(ticks.wait(5000));
        // Must hold before the two entries are read by index.
        ASSERT_EQ(order.size(), 2u);
        EXPECT_STREQ(order[0].first, "prepare");
        EXPECT_STREQ(order[1].first, "tick");
        EXPECT_GE(order[0].second - started, c.interval - c.prepareLead);
    }
}

TEST(ExposureTimer, StopCancelsThePendingPrepare) {
    ExposureTimer timer;
    timer.SetInterval(100ms);
    timer.SetPrepareLead(50ms);
    QSignalSpy prepares(&timer, &ExposureTimer::Prepare);
    timer.Start();
    timer.Stop();
    // Waits past both the moment for Prepare, 50 ms after the start, and the tick at 100 ms. A
    // result of false means the wait ran out with no signal.
    EXPECT_FALSE(prepares.wait(200));
    EXPECT_EQ(prepares.count(), 0);
}

} // namespace
} // namespace telvor
