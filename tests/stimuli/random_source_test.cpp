/*
 * Checks the random source in two parts: the evenness, range and repeatability of Below, and the
 * seed that SeedRandomFromClock derives from local time. Evenness is judged by counting draws per
 * value or per bin and comparing the chi-square sum with a critical value. Fixed seeds make those
 * statistics repeat exactly from run to run. The clock tests use a scripted generator that records
 * the seed, so they compare seeds without drawing numbers.
 */
#include "stimuli/random_source.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/scripted_clock.h"
#include "support/scripted_random.h"

namespace telvor {
namespace {

using testing::ScriptedClock;
using testing::ScriptedRandom;

// Upper 0.1% point of chi-square with k degrees of freedom (Wilson-Hilferty).
double ChiSquareCritical(double k) {
    // The argument k must be above zero because it divides below. With k = 1, a is about 0.222 and
    // the result about 11.2; with k = 2 it is about 14.1.
    const double z = 3.0902;
    const double a = 2.0 / (9.0 * k);
    return k * std::pow(1.0 - a + z * std::sqrt(a), 3.0);
}

double ChiSquare(const std::vector<long>& counts, double expected) {
    double sum = 0.0;
    for (long c : counts) {
        const double d = static_cast<double>(c) - expected;
        // Counts of 430 and 370 with 400 expected give 900 / 400 twice, so 4.5, well under the
        // limit of about 11.2 for two values.
        sum += d * d / expected;
    }
    return sum;
}

class BelowUniform : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(BelowUniform, EveryValueEquallyLikely) {
    const std::uint32_t n = GetParam();
    Mt19937Source random;
    random.Seed(20241221);
    // The total grows with n, so the expected count per value stays at 400 for small and large
    // bounds alike.
    const long perValue = 400;
    std::vector<long> counts(n, 0);
    for (long i = 0; i < perValue * static_cast<long>(n); ++i) {
        const std::uint32_t v = random.Below(n);
        // Stops the test before an out-of-range value could index past the counts.
        ASSERT_LT(v, n);
        ++counts[v];
    }
    const double chi = ChiSquare(counts, static_cast<double>(perValue));
    // The counts must add up to the number of draws, so one of them is not free and the degrees of
    // freedom are n - 1.
    EXPECT_LT(chi, ChiSquareCritical(static_cast<double>(n - 1))) << "n = " << n;
}

// A bound of 1 cannot be used here, as it would leave zero degrees of freedom and a division by
// zero.
INSTANTIATE_TEST_SUITE_P(Bounds, BelowUniform, ::testing::Values(2u, 3u, 7u, 36u, 90u, 1000u));

// For these bounds 2^32 mod n is a large share of 2^32, so a plain modulo would
// favour the low part of the range heavily: 1/2 : 1/4 : 1/4 and 2/3 : 1/3.
struct LargeBoundCase {
    // The bound is far too large for a count per value, so its range is split into this many bins
    // of nearly equal width.
    std::uint32_t n;
    int bins;
};

class BelowLargeBound : public ::testing::TestWithParam<LargeBoundCase> {};

TEST_P(BelowLargeBound, NoBiasTowardsSmallValues) {
    const auto [n, bins] = GetParam();
    Mt19937Source random;
    random.Seed(77);
    const long draws = 60000;
    std::vector<long> counts(static_cast<std::size_t>(bins), 0);
    // Rounding up keeps the last value inside the last bin. For 2^31 + 1 and two bins the width is
    // 1073741825, so the top value 2147483648 lands in bin 1; a width rounded down would put it in
    // bin 2, past the end.
    const std::uint64_t width = (static_cast<std::uint64_t>(n) + static_cast<std::uint64_t>(bins) - 1) /
                                static_cast<std::uint64_t>(bins);
    for (long i = 0; i < draws; ++i) {
        const std::uint32_t v = random.Below(n);
        ASSERT_LT(v, n);
        ++counts[static_cast<std::size_t>(v / width)];
    }
    // For 3 * 2^30, a plain modulo would give about 30000, 15000 and 15000 where 20000 are
    // expected, a sum near 7500 against a limit of about 14.1.
    const double chi = ChiSquare(counts, static_cast<double>(draws) / bins);
    EXPECT_LT(chi, ChiSquareCritical(bins - 1.0)) << "n = " << n;
}

INSTANTIATE_TEST_SUITE_P(Bounds, BelowLargeBound,
                         ::testing::Values(LargeBoundCase{3u << 30, 3}, LargeBoundCase{(1u << 31) + 1u, 2}));

TEST(Mt19937Source, NeverOutOfRange) {
    Mt19937Source random;
    random.Seed(1);
    // The ends are the extreme cases: bound 1 leaves 0 as the sole result, and 0xFFFFFFFF excludes
    // just one 32-bit value.
    const std::uint32_t bounds[] = {1u, 2u, 9u, 10u, 36u, 90u, 255u, 256u, 65537u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    for (std::uint32_t n : bounds) {
        for (int i = 0; i < 20000; ++i) {
            ASSERT_LT(random.Below(n), n) << "n = " << n;
        }
    }
}

// Takes the generator by reference and moves it on, so a second call without seeding continues the
// sequence instead of repeating it.
std::vector<std::uint32_t> Sequence(Mt19937Source& random, int count) {
    std::vector<std::uint32_t> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(random.Below(90));
    }
    return values;
}

TEST(Mt19937Source, SameSeedSameSequenceAndReseedingRestarts) {
    Mt19937Source a;
    Mt19937Source b;
    a.Seed(123456789);
    b.Seed(123456789);
    const std::vector<std::uint32_t> first = Sequence(a, 500);
    EXPECT_EQ(Sequence(b, 500), first);
    // Generator a is 500 draws further on by now, so equality shows that seeding discards the
    // earlier state.
    a.Seed(123456789);
    EXPECT_EQ(Sequence(a, 500), first);
}

// The date lives in the upper half of the seed, so both halves must reach the engine.
TEST(Mt19937Source, EitherHalfOfTheSeedChangesTheSequence) {
    // The lower half is 10:15:02.345 in milliseconds of the day: 36902 seconds times 1000, plus
    // 345. The suffix makes the shift happen in 64 bits.
    const std::uint64_t base = (20241221ull << 32) | 36'902'345ull;
    // The first variant changes the lower half. The other three change the upper half alone, at
    // its lowest bit, its highest bit and by clearing it, and would all match the reference if
    // that half were dropped.
    const std::uint64_t variants[] = {base + 1, base ^ (1ull << 32), base ^ (1ull << 63), 36'902'345ull};
    Mt19937Source random;
    random.Seed(base);
    const std::vector<std::uint32_t> reference = Sequence(random, 50);
    for (std::uint64_t seed : variants) {
        random.Seed(seed);
        EXPECT_NE(Sequence(random, 50), reference) << "seed " << seed;
    }
}

// Each call builds its own clock and generator, so no state carries over from one moment to the
// next.
std::uint64_t SeedAt(const LocalDateTime& t) {
    ScriptedClock clock;
    clock.local = t;
    ScriptedRandom random;
    SeedRandomFromClock(random, clock);
    EXPECT_EQ(random.seeds.size(), 1u);
    EXPECT_EQ(random.bounds.size(), 0u) << "seeding draws nothing";
    // A failed EXPECT does not return, so the empty case needs its own value before back() is
    // called.
    return random.seeds.empty() ? 0 : random.seeds.back();
}

struct MomentPair {
    const char* name;
    LocalDateTime a, b;
};

class SeedFromClock : public ::testing::TestWithParam<MomentPair> {};

TEST_P(SeedFromClock, DifferentMomentsGiveDifferentSeeds) {
    const MomentPair& tc = GetParam();
    EXPECT_NE(SeedAt(tc.a), SeedAt(tc.b));
}

// Some pairs cross a carry: from 0 s 999 ms to 1 s 0 ms, and from the last millisecond of a day to
// midnight, where the time fields fall back while the date rises. The last three pairs differ in
// the date alone.
INSTANTIATE_TEST_SUITE_P(
    Moments, SeedFromClock,
    ::testing::Values(
        MomentPair{"OneMillisecond", {2024, 12, 21, 10, 15, 2, 345}, {2024, 12, 21, 10, 15, 2, 346}},
        MomentPair{"OneSecond", {2024, 12, 21, 10, 15, 2, 345}, {2024, 12, 21, 10, 15, 3, 345}},
        MomentPair{"OneMinute", {2024, 12, 21, 10, 15, 2, 345}, {2024, 12, 21, 10, 16, 2, 345}},
        MomentPair{"OneHour", {2024, 12, 21, 10, 15, 2, 345}, {2024, 12, 21, 11, 15, 2, 345}},
        MomentPair{"MillisecondVsSecond", {2024, 12, 21, 0, 0, 1, 0}, {2024, 12, 21, 0, 0, 0, 999}},
        MomentPair{"AcrossMidnight", {2024, 12, 21, 23, 59, 59, 999}, {2024, 12, 22, 0, 0, 0, 0}},
        MomentPair{"SameTimeNextDay", {2024, 12, 21, 10, 15, 2, 345}, {2024, 12, 22, 10, 15, 2, 345}},
        MomentPair{"SameTimeNextMonth", {2024, 11, 21, 10, 15, 2, 345}, {2024, 12, 21, 10, 15, 2, 345}},
        MomentPair{"SameTimeNextYear", {2024, 12, 21, 10, 15, 2, 345}, {2025, 12, 21, 10, 15, 2, 345}}),
    testing::CaseName());

TEST(SeedRandomFromClock, SameMomentSameSeed) {
    const LocalDateTime t{2024, 12, 21, 10, 15, 2, 345};
    EXPECT_EQ(SeedAt(t), SeedAt(t));
}

TEST(SeedRandomFromClock, EveryMillisecondOfAnHourHasItsOwnSeed) {
    ScriptedClock clock;
    clock.local = {2024, 12, 21, 23, 30, 0, 0}; // runs on past midnight into the next day's times
    std::vector<std::uint64_t> seeds;
    // One hour in milliseconds. Starting at 23:30, half of the seeds belong to each day.
    const int count = 3'600'000;
    ScriptedRandom random;
    for (int i = 0; i < count; ++i) {
        SeedRandomFromClock(random, clock);
        clock.Advance(std::chrono::milliseconds(1));
    }
    seeds = random.seeds;
    // std::unique drops only neighbouring duplicates, so equal seeds must be brought together
    // first. It returns the end when nothing was dropped.
    std::sort(seeds.begin(), seeds.end());
    EXPECT_EQ(std::unique(seeds.begin(), seeds.end()), seeds.end());
    // A recorder that missed some seeds could still pass the uniqueness check, so the count is
    // checked as well.
    EXPECT_EQ(seeds.size(), static_cast<std::size_t>(count));
}

} // namespace
} // namespace telvor
