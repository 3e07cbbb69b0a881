#include "base/clock.h"

#include <chrono>
#include <ctime>

namespace telvor {

// Truncated, not rounded, so a millisecond reading never lies after a later fine one.
ClockTime SystemClock::Monotonic() {
    return std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now());
}

FineClockTime SystemClock::MonotonicFine() {
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::steady_clock::now());
}

LocalDateTime SystemClock::LocalNow() {
    const auto now = std::chrono::system_clock::now();
    // floor, not truncation, so the seconds and the milliseconds come from the same instant
    const auto wholeSeconds = std::chrono::floor<std::chrono::seconds>(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - wholeSeconds).count();
    const std::time_t t = std::chrono::system_clock::to_time_t(wholeSeconds);

    std::tm tm{};
#if defined(_WIN32)
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    LocalDateTime local;
    local.year = tm.tm_year + 1900;
    local.month = tm.tm_mon + 1;
    local.day = tm.tm_mday;
    local.hour = tm.tm_hour;
    local.minute = tm.tm_min;
    // a leap second shows as 60; keep the fields within a normal minute
    local.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
    local.millisecond = static_cast<int>(ms);
#if defined(_WIN32)
    // The local fields read as if they were UTC, less the instant itself.
    local.utcOffsetMinutes = static_cast<int>((_mkgmtime(&tm) - t) / 60);
#else
    local.utcOffsetMinutes = static_cast<int>(tm.tm_gmtoff / 60);
#endif
    return local;
}

} // namespace telvor
