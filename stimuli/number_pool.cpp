/*
 * Fills the pool in random order, redrawing whenever a number is ineligible or already there.
 */
#include "stimuli/number_pool.h"

#include "stimuli/random_source.h"

namespace telvor {

bool IsEligibleNumber(int v) {
    if (v < 10 || v > 99) {
        return false;
    }
    const int tens = v / 10;
    const int units = v % 10;
    // Of 10..99, nine end in 0 and nine are doubles such as 44; the 72 left just fill the pool.
    return tens != units && units != 0;
}

void FillNumberPool(TestRecord& record, RandomSource& random, Clock& clock) {
    SeedRandomFromClock(random, clock);
    auto& pool = record.NumberPool;
    int i = 1;
    while (i != kPoolSize + 1) {
        const int v = static_cast<int>(RandomBelow(random, 90)) + 10;
        // A rejected v is overwritten by the next draw, as i has not moved.
        pool[i] = static_cast<std::uint8_t>(v);
        if (!IsEligibleNumber(v)) {
            continue;
        }
        // pool[i] holds v, so the scan always ends by i
        int j = 1;
        while (pool[j] != v) {
            ++j;
        }
        if (j == i) {
            ++i;
        }
    }
}

} // namespace telvor
