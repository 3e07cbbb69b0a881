/*
 * Checks how the pool of 72 two-digit numbers is filled: which numbers are eligible, how rejected
 * draws are handled and when the generator is seeded. Real-generator tests look at the outcome of
 * a fill, while scripted ones feed exact draws and then read back the bounds and seeds the
 * generator was given. FillNumberPool seeds from the clock and then draws, so a test that wants a
 * different order must advance the clock between fills. The last tests add PrepareSet, which must
 * go on from the pool's seed without seeding again.
 */
#include "stimuli/number_pool.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "eligible_numbers.h"
#include "stimuli/random_source.h"
#include "stimuli/set_preparation.h"
#include "support/case_name.h"
#include "support/scripted_clock.h"
#include "support/scripted_random.h"

namespace telvor {
namespace {

using testing::EligibleNumbers;
using testing::ScriptedClock;
using testing::ScriptedRandom;

// Entry 0 of the record is skipped because the pool is counted from 1. Element 0 of the result is
// therefore pool entry 1.
std::vector<int> PoolOf(const TestRecord& r) {
    return {r.NumberPool.begin() + 1, r.NumberPool.end()};
}

TEST(IsEligibleNumber, AcceptsExactlyTheListedNumbers) {
    const std::vector<int> listed = EligibleNumbers();
    ASSERT_EQ(listed.size(), static_cast<std::size_t>(kPoolSize));
    std::vector<int> accepted;
    // The range runs past both ends of the two-digit numbers, so negative, one-digit and
    // three-digit values are tried too. Values are collected in ascending order, which lets the
    // result be compared with the list directly.
    for (int v = -5; v <= 120; ++v) {
        if (IsEligibleNumber(v)) {
            accepted.push_back(v);
        }
    }
    EXPECT_EQ(accepted, listed);
}

// Of the 90 numbers from 10 to 99, nine have equal digits and nine are multiples of ten, which
// leaves the 72 of the list.
TEST(IsEligibleNumber, RejectsEqualDigitsAndMultiplesOfTen) {
    for (int d = 1; d <= 9; ++d) {
        EXPECT_FALSE(IsEligibleNumber(11 * d)) << 11 * d;
        EXPECT_FALSE(IsEligibleNumber(10 * d)) << 10 * d;
    }
}

TEST(FillNumberPool, RealGeneratorGivesEveryEligibleNumberOnce) {
    const std::vector<int> listed = EligibleNumbers();
    Mt19937Source random;
    ScriptedClock clock;
    for (int run = 0; run < 50; ++run) {
        TestRecord r;
        FillNumberPool(r, random, clock);
        std::vector<int> sorted = PoolOf(r);
        std::sort(sorted.begin(), sorted.end());
        // Comparing the sorted pool with the whole list catches a missing number and a repeated
        // one alike.
        ASSERT_EQ(sorted, listed) << "run " << run;
        EXPECT_EQ(r.NumberPool[0], 0) << "entry 0 is not part of the pool";
        // Without the advance, each run would be seeded from the same moment and repeat the same
        // pool.
        clock.Advance(std::chrono::milliseconds(1 + run * 7919));
    }
}

TEST(FillNumberPool, WritesOnlyThePool) {
    Mt19937Source random;
    ScriptedClock clock;
    TestRecord r;
    // Non-default values are planted outside the pool, so a fill that reset the record would show.
    r.CellLayout[7] = 7;
    r.AnswerSheet[3][2].Key = 55;
    r.SetClicks[1] = 9;
    r.CurrentSet = 3;
    TestRecord before = r;
    FillNumberPool(r, random, clock);
    EXPECT_EQ(r.CellLayout, before.CellLayout);
    EXPECT_EQ(r.AnswerSheet[3][2].Key, 55);
    EXPECT_EQ(r.SetClicks, before.SetClicks);
    EXPECT_EQ(r.CurrentSet, 3);
}

TEST(FillNumberPool, OrderDiffersBetweenCallsAndFromThePreviousPool) {
    Mt19937Source random;
    ScriptedClock clock;
    TestRecord r;
    FillNumberPool(r, random, clock);
    const std::vector<int> first = PoolOf(r);
    // One millisecond is enough for a new seed. The record is reused on purpose, so the second
    // fill starts with a full pool in place.
    clock.Advance(std::chrono::milliseconds(1));
    FillNumberPool(r, random, clock);
    EXPECT_NE(PoolOf(r), first);
}

// A drawn value v is scripted as v - 10, since the pool draws RandomBelow(90) + 10.
std::uint32_t DrawOf(int v) {
    // Values 10 to 99 become draws 0 to 89; for example, 55 is scripted as 45.
    return static_cast<std::uint32_t>(v - 10);
}

// A fixed order of the 72 numbers, so a shifted fill position shows as a wrong entry.
std::vector<int> ScrambledEligible() {
    // Rotating by 29 puts 47 first, and the reversed stretch breaks up the ascending runs.
    std::vector<int> order = EligibleNumbers();
    std::rotate(order.begin(), order.begin() + 29, order.end());
    std::reverse(order.begin() + 10, order.begin() + 50);
    return order;
}

// The first three kinds repeat a number already in the pool, looked for at different distances.
// The last two are numbers that are ineligible at any position.
enum class Rejected { FirstEntry, JustAccepted, EarlierEntry, EqualDigits, MultipleOfTen };

struct RejectionCase {
    const char* name;
    Rejected kind;
    int position; // fill position whose draw is preceded by the rejected one
    int literal;  // the rejected number for the digit cases
};

class PoolRejection : public ::testing::TestWithParam<RejectionCase> {};

TEST_P(PoolRejection, LeavesThePositionAndTheNextDrawLandsThere) {
    const RejectionCase& tc = GetParam();
    const std::vector<int> order = ScrambledEligible();
    // Converts a pool position, counted from 1, to an index into the order.
    const auto at = [&](int position) { return order[static_cast<std::size_t>(position - 1)]; };
    int rejected = tc.literal;
    switch (tc.kind) {
    case Rejected::FirstEntry:
        rejected = at(1);
        break;
    case Rejected::JustAccepted:
        // Needs a position of at least 2, since position 1 has no entry before it.
        rejected = at(tc.position - 1);
        break;
    case Rejected::EarlierEntry:
        rejected = at(tc.position / 2);
        break;
    case Rejected::EqualDigits:
    case Rejected::MultipleOfTen:
        break;
    }
    ScriptedRandom random;
    // Queues one draw per position, with the rejected number twice before the chosen one. For
    // position 2 and its first entry, the queue starts with entry 1 three times, then entry 2.
    for (int i = 1; i <= kPoolSize; ++i) {
        if (i == tc.position) {
            // twice, so a second rejection in a row also stays in place
            random.Push(DrawOf(rejected));
            random.Push(DrawOf(rejected));
        }
        random.Push(DrawOf(at(i)));
    }
    ScriptedClock clock;
    TestRecord r;
    ASSERT_NO_THROW(FillNumberPool(r, random, clock));
    EXPECT_EQ(PoolOf(r), order);
    EXPECT_EQ(random.Remaining(), 0u) << "every scripted draw is used, none more";
    // The 72 accepted and two rejected draws make 74 requests, each with bound 90. A retry with a
    // narrower bound would show here.
    EXPECT_EQ(random.bounds, std::vector<std::uint32_t>(kPoolSize + 2, 90u));
}

// Cases sit at the first, middle and last positions to catch a check that skips an end of the
// pool. Numbers 10 and 99 are also the ends of the draw range, 0 and 89.
INSTANTIATE_TEST_SUITE_P(
    Draws, PoolRejection,
    ::testing::Values(RejectionCase{"FirstEntryAtSecond", Rejected::FirstEntry, 2, 0},
                      RejectionCase{"FirstEntryAtLast", Rejected::FirstEntry, 72, 0},
                      RejectionCase{"JustAcceptedAtSecond", Rejected::JustAccepted, 2, 0},
                      RejectionCase{"JustAcceptedInMiddle", Rejected::JustAccepted, 37, 0},
                      RejectionCase{"JustAcceptedAtLast", Rejected::JustAccepted, 72, 0},
                      RejectionCase{"EarlierEntryInMiddle", Rejected::EarlierEntry, 50, 0},
                      RejectionCase{"EqualDigitsAtFirst", Rejected::EqualDigits, 1, 11},
                      RejectionCase{"EqualDigitsInMiddle", Rejected::EqualDigits, 30, 55},
                      RejectionCase{"EqualDigitsAtLast", Rejected::EqualDigits, 72, 99},
                      RejectionCase{"MultipleOfTenAtFirst", Rejected::MultipleOfTen, 1, 10},
                      RejectionCase{"MultipleOfTenInMiddle", Rejected::MultipleOfTen, 45, 50},
                      RejectionCase{"MultipleOfTenAtLast", Rejected::MultipleOfTen, 72, 90}),
    testing::CaseName());

TEST(FillNumberPool, SeedsExactlyOnceFromTheClock) {
    Mt19937Source real;
    // The script is empty and a real generator is passed in, so the fill can run while seeds and
    // bounds are recorded.
    ScriptedRandom random({}, &real);
    ScriptedClock clock;
    TestRecord r;
    FillNumberPool(r, random, clock);
    ASSERT_EQ(random.seeds.size(), 1u);

    // The clock has not moved, so seeding directly gives the value the fill should have used.
    ScriptedRandom direct;
    SeedRandomFromClock(direct, clock);
    ASSERT_EQ(direct.seeds.size(), 1u);
    EXPECT_EQ(random.seeds[0], direct.seeds[0]);

    clock.Advance(std::chrono::milliseconds(15000));
    FillNumberPool(r, random, clock);
    ASSERT_EQ(random.seeds.size(), 2u);
    EXPECT_NE(random.seeds[1], random.seeds[0]);
}

TEST(FillNumberPool, PrepareSetNeverSeeds) {
    Mt19937Source real;
    ScriptedRandom random({}, &real);
    ScriptedClock clock;
    TestRecord r;
    FillNumberPool(r, random, clock);
    // Requests recorded up to here belong to the pool; those after it belong to the layouts.
    const std::size_t poolDraws = random.bounds.size();
    for (int n = 1; n <= kSets; ++n) {
        PrepareSet(r, random, n);
    }
    EXPECT_EQ(random.seeds.size(), 1u);
    const std::vector<std::uint32_t> layoutBounds(random.bounds.begin() + static_cast<long>(poolDraws),
                                                  random.bounds.end());
    // An empty list would make the comparison below pass without proving anything.
    ASSERT_FALSE(layoutBounds.empty());
    // Rejected draws make the number of requests vary, so the expected list takes its length from
    // the recorded one.
    EXPECT_EQ(layoutBounds, std::vector<std::uint32_t>(layoutBounds.size(), 36u));
}

// The layout after the second pool depends on the second seed only, not on what came before.
TEST(FillNumberPool, LaterLayoutsFollowTheLatestSeed) {
    ScriptedClock clock;
    Mt19937Source random;
    TestRecord exam;
    FillNumberPool(exam, random, clock); // registration
    // Moves the generator on, so leftover state would reach the second pool if seeding did not
    // replace it.
    PrepareSet(exam, random, 1);
    clock.Advance(std::chrono::milliseconds(42'123));
    FillNumberPool(exam, random, clock); // F1
    const SetTexts afterF1 = PrepareSet(exam, random, 1);

    Mt19937Source fresh;
    TestRecord only;
    // The clock stands where it stood for the second fill above, so both generators get the same
    // seed.
    FillNumberPool(only, fresh, clock);
    const SetTexts direct = PrepareSet(only, fresh, 1);
    EXPECT_EQ(exam.NumberPool, only.NumberPool);
    EXPECT_EQ(exam.CellLayout, only.CellLayout);
    EXPECT_EQ(afterF1.answer, direct.answer);
}

} // namespace
} // namespace telvor
