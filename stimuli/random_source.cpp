#include "stimuli/random_source.h"

#include <array>

#include "base/clock.h"

namespace telvor {

void Mt19937Source::Seed(std::uint64_t seed) {
    // seed_seq and mt19937 are fully specified by the standard, so a seed gives
    // the same sequence with every compiler.
    std::seed_seq sequence{static_cast<std::uint32_t>(seed & 0xFFFFFFFFu),
                           static_cast<std::uint32_t>(seed >> 32)};
    engine_.seed(sequence);
}

std::uint32_t Mt19937Source::Below(std::uint32_t n) {
    if (n <= 1) {
        return 0;
    }
    // 2^32 mod n: the values below it would make the small results more likely.
    const std::uint32_t tail = static_cast<std::uint32_t>(0u - n) % n;
    std::uint32_t r = 0;
    do {
        r = static_cast<std::uint32_t>(engine_());
    } while (r < tail);
    return r % n;
}

void SeedRandomFromClock(RandomSource& random, Clock& clock) {
    const LocalDateTime now = clock.LocalNow();
    const std::uint64_t msOfDay =
        ((static_cast<std::uint64_t>(now.hour) * 60 + static_cast<std::uint64_t>(now.minute)) * 60 +
         static_cast<std::uint64_t>(now.second)) *
            1000 +
        static_cast<std::uint64_t>(now.millisecond);
    const std::uint64_t date = static_cast<std::uint64_t>(now.year) * 10000 +
                               static_cast<std::uint64_t>(now.month) * 100 +
                               static_cast<std::uint64_t>(now.day);
    // time of day in the low half (below 2^27), the date above it: distinct moments, distinct seeds
    random.Seed((date << 32) | msOfDay);
}

} // namespace telvor
