#pragma once
// A clock that moves only when a test moves it.

#include <cstdint>

#include "exam/clock.h"

namespace telvor::testing {

class ScriptedClock final : public Clock {
public:
    std::int64_t MonotonicMs() override { return monotonicMs; }
    LocalDateTime LocalNow() override { return local; }

    // Moves both clocks on by ms (the local time's seconds and minutes carry).
    void Advance(std::int64_t ms) {
        monotonicMs += ms;
        std::int64_t total =
            ((local.hour * 60LL + local.minute) * 60LL + local.second) * 1000LL + local.millisecond + ms;
        const std::int64_t day = 24LL * 3600 * 1000;
        total = ((total % day) + day) % day;
        local.millisecond = static_cast<int>(total % 1000);
        local.second = static_cast<int>(total / 1000 % 60);
        local.minute = static_cast<int>(total / 60000 % 60);
        local.hour = static_cast<int>(total / 3600000);
    }

    std::int64_t monotonicMs = 1'000'000;
    LocalDateTime local{2024, 12, 21, 10, 15, 2, 345};
};

} // namespace telvor::testing
