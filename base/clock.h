#pragma once
// Time sources. Durations come from a monotonic clock only; the wall clock
// is read for the texts of the report and the names of results files.

#include <chrono>
#include <optional>

namespace telvor {

struct LocalDateTime {
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    // East of UTC in minutes at that moment, when the clock knows it.
    std::optional<int> utcOffsetMinutes = std::nullopt;
    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// A reading of the monotonic clock in whole milliseconds, the resolution the method
// times its phases in; only the difference of two readings means anything.
using ClockTime = std::chrono::time_point<std::chrono::steady_clock, std::chrono::milliseconds>;
// The same clock in microseconds, for costs too short for whole milliseconds.
using FineClockTime = std::chrono::time_point<std::chrono::steady_clock, std::chrono::microseconds>;

class Clock {
public:
    virtual ~Clock() = default;
    virtual ClockTime Monotonic() = 0;
    virtual FineClockTime MonotonicFine() { return Monotonic(); }
    // Local civil date and time, for texts only.
    virtual LocalDateTime LocalNow() = 0;
};

// std::chrono::steady_clock and the C library's local time.
class SystemClock final : public Clock {
public:
    ClockTime Monotonic() override;
    FineClockTime MonotonicFine() override;
    LocalDateTime LocalNow() override;
};

// The program's monotonic clock now: a point in time, not a duration.
inline ClockTime ClockNow(Clock& clock) {
    return clock.Monotonic();
}

// A duration in seconds as a 64-bit float, as the method reports its times.
inline double SecondsOf(std::chrono::milliseconds duration) {
    return std::chrono::duration<double>(duration).count();
}

// Seconds from one reading to another, as the method computes them.
inline double SecondsBetween(ClockTime from, ClockTime to) {
    return SecondsOf(to - from);
}

} // namespace telvor
