#include <chrono>
#include <cstdint>

#include <gtest/gtest.h>

#include "base/clock.h"

namespace telvor {
namespace {

TEST(SystemClock, ReadingsNeverGoBack) {
    SystemClock clock;
    ClockTime previous = ClockNow(clock);
    for (int i = 0; i < 200000; ++i) {
        const ClockTime now = ClockNow(clock);
        ASSERT_GE((now - previous).count(), 0) << "reading " << i;
        previous = now;
    }
}

// The microseconds are the same clock as the milliseconds, not a second one.
TEST(SystemClock, MicrosecondsLieBetweenTheMillisecondsAroundThem) {
    SystemClock clock;
    for (int i = 0; i < 100000; ++i) {
        const ClockTime before = ClockNow(clock);
        const FineClockTime fine = clock.MonotonicFine();
        const ClockTime after = ClockNow(clock);
        ASSERT_GE(fine.time_since_epoch().count(), FineClockTime(before).time_since_epoch().count())
            << "reading " << i;
        ASSERT_LT(fine.time_since_epoch().count(),
                  FineClockTime(after + std::chrono::milliseconds(1)).time_since_epoch().count())
            << "reading " << i;
    }
}

// Milliseconds since the epoch of a local reading, for a zone 3 hours east of UTC.
std::int64_t UtcMsOfMoscowReading(const LocalDateTime& t) {
    using namespace std::chrono;
    const sys_days day{year{t.year} / month{static_cast<unsigned>(t.month)} /
                       std::chrono::day{static_cast<unsigned>(t.day)}};
    const auto local =
        day + hours{t.hour} + minutes{t.minute} + seconds{t.second} + milliseconds{t.millisecond};
    return duration_cast<milliseconds>((local - hours{3}).time_since_epoch()).count();
}

std::int64_t SystemNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The test runs with TZ=MSK-3, so the local reading must be UTC shifted by exactly 3 hours.
TEST(SystemClock, LocalNowIsTheZonesTimeToTheMillisecond) {
    SystemClock clock;
    for (int i = 0; i < 1000; ++i) {
        const std::int64_t before = SystemNowMs();
        const LocalDateTime local = clock.LocalNow();
        const std::int64_t after = SystemNowMs();
        ASSERT_GE(local.millisecond, 0);
        ASSERT_LE(local.millisecond, 999);
        const std::int64_t read = UtcMsOfMoscowReading(local);
        ASSERT_GE(read, before);
        ASSERT_LE(read, after);
        ASSERT_EQ(local.utcOffsetMinutes, 180);
    }
}

} // namespace
} // namespace telvor
