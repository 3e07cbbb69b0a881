// The real exposure timer with a short interval: one tick per start, never
// before the interval, and Stop() cancels.

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include "ui/exposure_timer.h"

namespace telvor {
namespace {

QTimer* Inner(ExposureTimer& timer) {
    return timer.findChild<QTimer*>();
}

TEST(ExposureTimer, UsesOnePreciseTimer) {
    ExposureTimer timer;
    ASSERT_NE(Inner(timer), nullptr);
    EXPECT_EQ(Inner(timer)->timerType(), Qt::PreciseTimer);
    EXPECT_FALSE(timer.IsActive());
}

TEST(ExposureTimer, TicksOncePerStartAndNeverBeforeTheInterval) {
    ExposureTimer timer;
    timer.SetInterval(60);
    QSignalSpy ticks(&timer, &ExposureTimer::Tick);
    for (int round = 0; round < 2; ++round) {
        QElapsedTimer elapsed;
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
    timer.SetInterval(0);
    QSignalSpy ticks(&timer, &ExposureTimer::Tick);
    timer.Start();
    EXPECT_EQ(ticks.count(), 0);
    EXPECT_TRUE(ticks.wait(5000));
    EXPECT_EQ(ticks.count(), 1);
}

TEST(ExposureTimer, StopCancelsThePendingTick) {
    ExposureTimer stopped;
    ExposureTimer witness;
    stopped.SetInterval(30);
    witness.SetInterval(90);
    QSignalSpy stoppedTicks(&stopped, &ExposureTimer::Tick);
    QSignalSpy witnessTicks(&witness, &ExposureTimer::Tick);
    stopped.Start();
    witness.Start();
    stopped.Stop();
    EXPECT_FALSE(stopped.IsActive());
    // The later timer's tick comes after the time the stopped one was due.
    ASSERT_TRUE(witnessTicks.wait(5000));
    EXPECT_EQ(stoppedTicks.count(), 0);
}

TEST(ExposureTimer, RestartCountsFromTheNewStart) {
    ExposureTimer timer;
    ExposureTimer midway;
    timer.SetInterval(80);
    midway.SetInterval(40);
    QSignalSpy ticks(&timer, &ExposureTimer::Tick);
    QSignalSpy midwayTicks(&midway, &ExposureTimer::Tick);
    timer.Start();
    midway.Start();
    ASSERT_TRUE(midwayTicks.wait(5000));
    QElapsedTimer sinceRestart;
    sinceRestart.start();
    timer.Start();
    ASSERT_TRUE(ticks.wait(5000));
    EXPECT_GE(sinceRestart.nsecsElapsed(), 80'000'000);
    EXPECT_EQ(ticks.count(), 1);
}

} // namespace
} // namespace telvor
