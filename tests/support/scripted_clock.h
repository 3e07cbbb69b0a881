#pragma once
// A clock that moves only when a test moves it.

#include <chrono>
#include <cstdint>

#include "base/clock.h"

namespace telvor::testing {

class ScriptedClock final : public Clock {
public:
    ClockTime Monotonic() override { return monotonic; }
    LocalDateTime LocalNow() override { return local; }

    // Moves both clocks on (the local time's seconds and minutes carry).
    void Advance(std::chrono::milliseconds by) {
        monotonic += by;
        std::int64_t total = ((local.hour * 60LL + local.minute) * 60LL + local.second) * 1000LL +
                             local.millisecond + by.count();
        const std::int64_t day = 24LL * 3600 * 1000;
        total = ((total % day) + day) % day;
        local.millisecond = static_cast<int>(total % 1000);
        local.second = static_cast<int>(total / 1000 % 60);
        local.minute = static_cast<int>(total / 60000 % 60);
        local.hour = static_cast<int>(total / 3600000);
    }

    ClockTime monotonic{std::chrono::milliseconds(1'000'000)};
    LocalDateTime local{2024, 12, 21, 10, 15, 2, 345};
};

} // namespace telvor::testing
