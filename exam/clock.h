#pragma once
// Time sources. Durations come from a monotonic clock only; the wall clock
// is read for the texts of the report and the names of results files.

#include <cstdint>
#include <optional>

namespace telvor {

struct LocalDateTime {
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    // East of UTC in minutes at that moment, when the clock knows it.
    std::optional<int> utcOffsetMinutes = std::nullopt;
    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic milliseconds; only differences of two readings mean anything.
    virtual std::int64_t MonotonicMs() = 0;
    // The same clock in microseconds, for costs too short for whole milliseconds.
    virtual std::int64_t MonotonicUs() { return MonotonicMs() * 1000; }
    // Local civil date and time, for texts only.
    virtual LocalDateTime LocalNow() = 0;
};

// std::chrono::steady_clock and the C library's local time.
class SystemClock final : public Clock {
public:
    std::int64_t MonotonicMs() override;
    std::int64_t MonotonicUs() override;
    LocalDateTime LocalNow() override;
};

// One reading of the program's clock.
inline std::int64_t ClockMs(Clock& clock) {
    return clock.MonotonicMs();
}

// Seconds from one reading to another, as the method computes them.
inline double SecondsBetween(std::int64_t fromMs, std::int64_t toMs) {
    return static_cast<double>(toMs - fromMs) / 1000.0;
}

} // namespace telvor
