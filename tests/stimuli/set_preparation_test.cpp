/*
 * Checks how PrepareSet lays out the 36 cells of a set and derives the stimulus texts, answer
 * texts and keys from the number pool. A layout is a permutation of 1 to 36 in which values 1 to 9
 * are targets and no two targets have neighbouring positions. Hand-built layouts are turned into
 * scripted draws, with rejected draws slipped in, to pin what is drawn again and when a whole
 * attempt is thrown away. Real draws then check the rules and texts over many sets. The pool must
 * be filled before PrepareSet runs, since the texts are read from it.
 */
#include "stimuli/set_preparation.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stimuli/number_pool.h"
#include "stimuli/random_source.h"
#include "support/case_name.h"
#include "support/scripted_clock.h"
#include "support/scripted_random.h"

namespace telvor {
namespace {

using testing::ScriptedClock;
using testing::ScriptedRandom;

using Layout = std::array<int, kPanelCells + 1>; // 1-based like CellLayout

Layout LayoutOf(const TestRecord& r) {
    // Slot 0 stays zero here and in the built layouts, so whole arrays can be compared with ==.
    Layout l{};
    for (int p = 1; p <= kPanelCells; ++p) {
        l[p] = r.CellLayout[p];
    }
    return l;
}

bool IsTarget(int c) {
    return c >= 1 && c <= kTargets;
}

// Empty when the layout keeps the method's rules, else the first broken one.
std::string LayoutProblem(const Layout& l) {
    // Counts how often each value was met. With 36 positions, values within range and none
    // repeated, the layout must hold every value exactly once.
    std::array<int, kPanelCells + 1> seen{};
    for (int p = 1; p <= kPanelCells; ++p) {
        // Must come before the count below, which uses the value as an index.
        if (l[p] < 1 || l[p] > kPanelCells) {
            return "value out of range at " + std::to_string(p);
        }
        if (++seen[l[p]] > 1) {
            return "value " + std::to_string(l[p]) + " twice";
        }
        // Neighbours are judged by position number alone, so the last cell of a row and the first
        // of the next count as side by side. Position 1 has no neighbour before it.
        if (p > 1 && IsTarget(l[p - 1]) && IsTarget(l[p])) {
            return "targets side by side at " + std::to_string(p - 1) + "," + std::to_string(p);
        }
    }
    return {};
}

// Targets 1..9 at the given positions in that order, distractors in the others.
Layout BuildLayout(const std::vector<int>& targetPositions, bool distractorsDescending) {
    // Zero marks a free position, which is how the second loop knows where to put distractors.
    Layout l{};
    int t = 1;
    for (int p : targetPositions) {
        l[p] = t++;
    }
    // Ascending filling starts at 10 and descending filling at 36. For the odd target positions,
    // distractors 10 to 17 land on positions 2 to 16, and from 18 on each position holds its own
    // number.
    int d = distractorsDescending ? kPanelCells : kTargets + 1;
    for (int p = 1; p <= kPanelCells; ++p) {
        if (l[p] == 0) {
            l[p] = d;
            d += distractorsDescending ? -1 : 1;
        }
    }
    return l;
}

// Position 1 holds target 1 in both, so they can follow one another across a restart.
const Layout kOddTargets = BuildLayout({1, 3, 5, 7, 9, 11, 13, 15, 17}, false);
// Descending distractors make this layout differ from the one above as early as position 2, which
// holds 36 here and 10 there.
const Layout kLateTargets = BuildLayout({1, 22, 24, 26, 28, 30, 32, 34, 36}, true);
// Target 6 at the end of the first row.
const Layout kEvenTargets = BuildLayout({2, 4, 6, 8, 10, 12, 14, 16, 18}, false);

// Cell values 1 to 36 are scripted as draws 0 to 35, so target 7 is draw 6.
std::uint32_t DrawOf(int c) {
    return static_cast<std::uint32_t>(c - 1);
}

// Both ends are included, and nothing is queued when from is greater than to.
void PushPositions(ScriptedRandom& random, const Layout& l, int from, int to) {
    for (int p = from; p <= to; ++p) {
        random.Push(DrawOf(l[p]));
    }
}

TestRecord RecordWithPool() {
    TestRecord r;
    // A separate generator fills the pool, so a test's scripted generator records the layout draws
    // alone.
    Mt19937Source random;
    ScriptedClock clock;
    FillNumberPool(r, random, clock);
    return r;
}

// The other tests use these layouts as expected results, so they are checked against the rules
// first. The swapped copy shows that the checker does report a broken rule.
TEST(BuiltLayouts, KeepTheRules) {
    for (const Layout* l : {&kOddTargets, &kLateTargets, &kEvenTargets}) {
        EXPECT_EQ(LayoutProblem(*l), "");
    }
    Layout sideBySide = kEvenTargets;
    std::swap(sideBySide[13], sideBySide[14]); // target 6 at 12, target 7 at 13
    EXPECT_NE(LayoutProblem(sideBySide), "") << "the row end counts as adjacent";
}

TEST(PrepareSet, RealDrawsGiveValidLayouts) {
    Mt19937Source random;
    ScriptedClock clock;
    TestRecord r;
    int vertical = 0;
    int firstIsTarget = 0;
    int layouts = 0;
    // Each exam is seeded once by its pool, and its sets then continue the same sequence, so
    // layouts from later sets are covered too.
    for (int exam = 0; exam < 400; ++exam) {
        FillNumberPool(r, random, clock);
        for (int n = 1; n <= kSets; ++n) {
            PrepareSet(r, random, n);
            const Layout l = LayoutOf(r);
            ASSERT_EQ(LayoutProblem(l), "") << "exam " << exam << " set " << n;
            // Compares each cell with the one directly below it and stops before the last row,
            // which has none below.
            for (int p = 1; p + kCellsPerRow <= kPanelCells; ++p) {
                vertical += IsTarget(l[p]) && IsTarget(l[p + kCellsPerRow]) ? 1 : 0;
            }
            firstIsTarget += IsTarget(l[1]) ? 1 : 0;
            ++layouts;
        }
        clock.Advance(std::chrono::milliseconds(1 + exam));
    }
    EXPECT_GT(vertical, 0) << "targets one above the other are allowed";
    EXPECT_GT(firstIsTarget, 0) << "the first cell may hold a target";
    // Together with the check above, this shows that the first cell sometimes holds a target and
    // sometimes a distractor.
    EXPECT_LT(firstIsTarget, layouts);
}

TEST(PrepareSet, ScriptedDrawsWithoutRejectionGiveThatLayout) {
    for (const Layout* l : {&kOddTargets, &kLateTargets, &kEvenTargets}) {
        TestRecord r = RecordWithPool();
        ScriptedRandom random;
        PushPositions(random, *l, 1, kPanelCells);
        ASSERT_NO_THROW(PrepareSet(r, random, 1));
        EXPECT_EQ(LayoutOf(r), *l);
        EXPECT_EQ(random.Remaining(), 0u);
        // One request per cell with the full bound of 36. Choosing from the remaining values with
        // a shrinking bound would give the same layout but fail here.
        EXPECT_EQ(random.bounds, std::vector<std::uint32_t>(kPanelCells, 36u));
    }
}

// The two reasons for drawing a position again.
enum class Reason { AlreadyPlaced, TargetAfterTarget };

struct LayoutRejection {
    const char* name;
    // Points to one of the constant layouts above, which outlive the tests.
    const Layout* layout;
    int position; // the rejected value is drawn just before this position's own value
    int value;
    Reason reason;
};

class PrepareSetRejection : public ::testing::TestWithParam<LayoutRejection> {};

TEST_P(PrepareSetRejection, RejectsAndDrawsThePositionAgain) {
    const LayoutRejection& tc = GetParam();
    const Layout& l = *tc.layout;
    // The case must hit one rule only, so each rule is seen on its own.
    const bool placed =
        std::find(l.begin() + 1, l.begin() + tc.position, tc.value) != l.begin() + tc.position;
    const bool afterTarget = IsTarget(l[tc.position - 1]) && IsTarget(tc.value);
    // A value breaking both rules would still be rejected if one rule were missing, and the case
    // would prove nothing. These checks also catch a table row that names the wrong reason.
    ASSERT_EQ(placed, tc.reason == Reason::AlreadyPlaced);
    ASSERT_EQ(afterTarget, tc.reason == Reason::TargetAfterTarget);

    TestRecord r = RecordWithPool();
    ScriptedRandom random;
    // Queues the layout up to the position, the rejected value twice, then the layout from that
    // position on. If a rejection skipped the position, later values would land one cell off. The
    // two extra draws bring the requests to 38.
    PushPositions(random, l, 1, tc.position - 1);
    random.Push(DrawOf(tc.value));
    random.Push(DrawOf(tc.value));
    PushPositions(random, l, tc.position, kPanelCells);
    ASSERT_NO_THROW(PrepareSet(r, random, 2));
    EXPECT_EQ(LayoutOf(r), l);
    EXPECT_EQ(random.Remaining(), 0u);
    EXPECT_EQ(random.bounds.size(), static_cast<std::size_t>(kPanelCells + 2));
}

// For the row-end case, target 6 stands at position 12 and target 7 is drawn for 13; its own place
// is 14, so it is not yet placed and only the neighbour rule applies. In the last case, target 8
// already stands at 34 and position 35 holds a distractor, so only the repeat rule applies.
INSTANTIATE_TEST_SUITE_P(
    Draws, PrepareSetRejection,
    ::testing::Values(LayoutRejection{"FirstCellsTarget", &kOddTargets, 3, 1, Reason::AlreadyPlaced},
                      LayoutRejection{"FirstCellsDistractor", &kEvenTargets, 3, 10, Reason::AlreadyPlaced},
                      LayoutRejection{"JustPlaced", &kOddTargets, 19, 18, Reason::AlreadyPlaced},
                      LayoutRejection{"EarlierTarget", &kOddTargets, 20, 5, Reason::AlreadyPlaced},
                      LayoutRejection{"AtLastCell", &kOddTargets, 36, 10, Reason::AlreadyPlaced},
                      LayoutRejection{"TargetAfterFirstCell", &kOddTargets, 2, 9, Reason::TargetAfterTarget},
                      LayoutRejection{"TargetAfterTargetInRow", &kEvenTargets, 5, 9,
                                      Reason::TargetAfterTarget},
                      LayoutRejection{"TargetAcrossRowEnd", &kEvenTargets, 13, 7, Reason::TargetAfterTarget},
                      LayoutRejection{"PlacedTargetAtLastCell", &kLateTargets, 36, 8, Reason::AlreadyPlaced}),
    testing::CaseName());

// Positions 1..34 of a layout that has only targets 8 and 9 left after target 7
// at position 34: no draw for position 35 can be accepted.
const Layout kDeadEnd = [] {
    // Positions 35 and 36 stay zero, since no valid value exists for them.
    Layout l{};
    const int targets[] = {1, 3, 5, 7, 9, 11, 34};
    int t = 1;
    for (int p : targets) {
        l[p] = t++;
    }
    // Seven targets leave 27 free positions up to 34, exactly enough for distractors 10 to 36.
    // Each number except 8 and 9 is then used, and those two are targets that may not follow the
    // target at 34.
    int d = kTargets + 1;
    for (int p = 1; p <= 34; ++p) {
        if (l[p] == 0) {
            l[p] = d++;
        }
    }
    return l;
}();

// The draw for position 1 is not counted. An attempt may use 1000 counted draws, and the next one
// ends it.
constexpr int kMaxCounted = 1000;

// One attempt that runs into the dead end and is ended by its 1001st counted draw.
// The stuck draws are distractors already placed: a restart one draw early or late
// would take one of them as position 2 (or lose one of the next attempt's draws).
void PushDeadEndAttempt(ScriptedRandom& random) {
    PushPositions(random, kDeadEnd, 2, 34);
    // Positions 2 to 34 use 33 counted draws, so 1001 - 33 = 968 stuck draws follow, and the last
    // of them triggers the restart.
    const int stuck = kMaxCounted + 1 - 33;
    for (int k = 0; k < stuck; ++k) {
        random.Push(DrawOf(k % 2 == 0 ? 20 : 36));
    }
}

TEST(PrepareSet, DeadEndRestartsAtTheThousandAndFirstCountedDraw) {
    // Position 1 is drawn once and kept across restarts, so both layouts must agree on it for the
    // final one to come out.
    ASSERT_EQ(kDeadEnd[1], kOddTargets[1]);
    ASSERT_EQ(kDeadEnd[34], 7);
    TestRecord r = RecordWithPool();
    ScriptedRandom random;
    random.Push(DrawOf(kDeadEnd[1]));
    PushDeadEndAttempt(random);
    PushDeadEndAttempt(random); // only fits if the counter started again from 0
    PushPositions(random, kOddTargets, 2, kPanelCells);
    ASSERT_NO_THROW(PrepareSet(r, random, 3));
    EXPECT_EQ(LayoutOf(r), kOddTargets);
    EXPECT_EQ(LayoutProblem(LayoutOf(r)), "");
    EXPECT_EQ(random.Remaining(), 0u);
    // One draw for position 1, two attempts of 1001 and 35 draws for the accepted layout make
    // 2038.
    EXPECT_EQ(random.bounds.size(), static_cast<std::size_t>(1 + 2 * (kMaxCounted + 1) + 35));
}

// A limit case: the accepted draw for the last cell is either the last one allowed or the first
// one too many.
struct CountAtLastCell {
    const char* name;
    int stuckDraws; // rejected draws at position 36 before its accepted one
    bool discarded;
};

class PrepareSetLastCell : public ::testing::TestWithParam<CountAtLastCell> {};

TEST_P(PrepareSetLastCell, ThousandAndFirstDrawDiscardsEvenAFullLayout) {
    const CountAtLastCell& tc = GetParam();
    TestRecord r = RecordWithPool();
    ScriptedRandom random;
    PushPositions(random, kOddTargets, 1, 35);
    for (int k = 0; k < tc.stuckDraws; ++k) {
        // The index runs from 2 to 31, and those positions were filled by the draws up to 35, so
        // each of these values is rejected as a repeat.
        random.Push(DrawOf(kOddTargets[2 + k % 30])); // already placed
    }
    random.Push(DrawOf(kOddTargets[36]));
    // Positions 2 to 35 account for 34 counted draws; the stuck ones and the final accepted one
    // come on top.
    const int counted = 34 + tc.stuckDraws + 1;
    ASSERT_EQ(counted > kMaxCounted, tc.discarded);
    if (tc.discarded) {
        // Position 1 is not queued again, because the restart keeps target 1 there. The
        // replacement layout differs from the first, so the result shows which attempt was kept.
        PushPositions(random, kLateTargets, 2, kPanelCells);
    }
    ASSERT_NO_THROW(PrepareSet(r, random, 1));
    EXPECT_EQ(LayoutOf(r), tc.discarded ? kLateTargets : kOddTargets);
    EXPECT_EQ(random.Remaining(), 0u);
}

// 34 + 965 + 1 is 1000 and the full layout stays; one more stuck draw makes 1001 and it is thrown
// away although its last cell was filled.
INSTANTIATE_TEST_SUITE_P(Counts, PrepareSetLastCell,
                         ::testing::Values(CountAtLastCell{"Draw1000Kept", 965, false},
                                           CountAtLastCell{"Draw1001Discarded", 966, true}),
                         testing::CaseName());

// A zero is refused in either place, so "40" fails. Equal digits such as "11" would pass, as this
// looks at the form of the text only.
bool IsTwoDigitText(const std::string& s) {
    return s.size() == 2 && s[0] >= '1' && s[0] <= '9' && s[1] >= '1' && s[1] <= '9';
}

TEST(PrepareSet, StimulusKeyAndAnswerCellShowTheSameTarget) {
    Mt19937Source random;
    ScriptedClock clock;
    for (int exam = 0; exam < 20; ++exam) {
        TestRecord r;
        FillNumberPool(r, random, clock);
        for (int n = 1; n <= kSets; ++n) {
            const SetTexts texts = PrepareSet(r, random, n);
            for (int k = 1; k <= kTargets; ++k) {
                // Each set uses its own block of nine pool entries: target 3 of set 2 is entry 9 +
                // 3 = 12. The texts are indexed from 0, unlike the pool, cells and answer rows.
                const int entry = (n - 1) * kTargets + k;
                const std::string shown = texts.stimulus[static_cast<std::size_t>(k - 1)];
                EXPECT_TRUE(IsTwoDigitText(shown)) << shown;
                EXPECT_EQ(shown, std::to_string(r.NumberPool[entry]));
                EXPECT_EQ(r.AnswerSheet[k][n].Key, r.NumberPool[entry]);
                int cells = 0;
                for (int p = 1; p <= kPanelCells; ++p) {
                    if (r.CellLayout[p] == k) {
                        ++cells;
                        EXPECT_EQ(texts.answer[static_cast<std::size_t>(p - 1)], shown)
                            << "set " << n << " target " << k << " cell " << p;
                    }
                }
                // The text comparison runs only where the target is found, so this count makes
                // sure it was found, and just once.
                EXPECT_EQ(cells, 1);
            }
        }
        clock.Advance(std::chrono::milliseconds(997));
    }
}

TEST(PrepareSet, DistractorCellsShowTheLast27PoolEntriesInEverySet) {
    Mt19937Source random;
    ScriptedClock clock;
    TestRecord r;
    FillNumberPool(r, random, clock);
    // A multiset keeps repeated texts, so a distractor shown twice in place of another would not
    // go unnoticed.
    std::multiset<std::string> tail;
    for (int i = 46; i <= kPoolSize; ++i) {
        tail.insert(std::to_string(r.NumberPool[i]));
    }
    for (int n = 1; n <= kSets; ++n) {
        const SetTexts texts = PrepareSet(r, random, n);
        std::multiset<std::string> shown;
        for (int p = 1; p <= kPanelCells; ++p) {
            const std::string& text = texts.answer[static_cast<std::size_t>(p - 1)];
            EXPECT_TRUE(IsTwoDigitText(text)) << text;
            const int c = r.CellLayout[p];
            if (c >= 10) {
                // Distractor values start at 10, so adding 36 maps 10 to entry 46 and 36 to entry
                // 72, whatever the set.
                EXPECT_EQ(text, std::to_string(r.NumberPool[36 + c])) << "set " << n << " cell " << p;
                shown.insert(text);
            }
        }
        EXPECT_EQ(shown, tail) << "set " << n;
    }
}

class PrepareSetKeys : public ::testing::TestWithParam<int> {};

TEST_P(PrepareSetKeys, WritesOnlyRowsOneToNineOfItsSet) {
    const int n = GetParam();
    TestRecord r = RecordWithPool();
    for (int row = 1; row <= kPanelCells; ++row) {
        for (int set = 1; set <= kSets; ++set) {
            // None of these marks is an eligible pool number, so a key that was written differs
            // from the one it replaced, and a cleared field shows as well.
            r.AnswerSheet[row][set] = AnswerEntry{7, static_cast<std::uint8_t>(200 + set), 1};
        }
    }
    const TestRecord before = r;
    Mt19937Source random;
    random.Seed(static_cast<std::uint64_t>(n));
    PrepareSet(r, random, n);
    for (int row = 1; row <= kPanelCells; ++row) {
        for (int set = 1; set <= kSets; ++set) {
            const AnswerEntry& e = r.AnswerSheet[row][set];
            const AnswerEntry& old = before.AnswerSheet[row][set];
            EXPECT_EQ(e.Answer, old.Answer);
            EXPECT_EQ(e.Hit, old.Hit);
            // Rows 1 to 9 of the prepared set get new keys. Later rows and the other sets must
            // keep theirs, as must the answers and hits everywhere.
            if (set == n && row <= kTargets) {
                EXPECT_EQ(e.Key, r.Target(n, row));
            } else {
                EXPECT_EQ(e.Key, old.Key) << "row " << row << " set " << set;
            }
        }
    }
    EXPECT_EQ(r.NumberPool, before.NumberPool);
}

// The end of Range is excluded, so kSets + 1 is needed to include the last set.
INSTANTIATE_TEST_SUITE_P(Sets, PrepareSetKeys, ::testing::Range(1, kSets + 1));

TEST(PrepareSet, RowsTenToThirtySixKeepKeyZero) {
    Mt19937Source random;
    ScriptedClock clock;
    TestRecord r;
    FillNumberPool(r, random, clock);
    // The sets are prepared before the checks start, so a write from one set into another's column
    // would also be seen.
    for (int n = 1; n <= kSets; ++n) {
        PrepareSet(r, random, n);
    }
    for (int n = 1; n <= kSets; ++n) {
        for (int row = 1; row <= kPanelCells; ++row) {
            if (row <= kTargets) {
                // Pool numbers are never zero, so a zero key tells rows without a target from rows
                // with one.
                EXPECT_NE(r.AnswerSheet[row][n].Key, 0) << "row " << row << " set " << n;
            } else {
                EXPECT_EQ(r.AnswerSheet[row][n].Key, 0) << "row " << row << " set " << n;
            }
        }
    }
}

} // namespace
} // namespace telvor
