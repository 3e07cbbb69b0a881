#pragma once
// The process-wide pseudo-random generator, injected so tests can script draws.

#include <cstdint>
#include <random>

namespace telvor {

class Clock;

class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void Seed(std::uint64_t seed) = 0;
    // Uniform integer in 0..n-1, n >= 1.
    virtual std::uint32_t Below(std::uint32_t n) = 0;
};

// std::mt19937 with an unbiased bounded draw (rejection of the short tail),
// so the sequence for a seed is the same on every platform.
class Mt19937Source final : public RandomSource {
public:
    void Seed(std::uint64_t seed) override;
    std::uint32_t Below(std::uint32_t n) override;

private:
    std::mt19937 engine_;
};

// Seeds from the local time of day to the millisecond (and the date).
void SeedRandomFromClock(RandomSource& random, Clock& clock);

inline std::uint32_t RandomBelow(RandomSource& random, std::uint32_t n) {
    return random.Below(n);
}

} // namespace telvor
