// The exposure in refreshes: how many for 15000 ms at each common period, where the
// answer frame is aimed, and the period read from the display's own reports.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "base/refresh_schedule.h"

namespace telvor {
namespace {

using namespace std::chrono_literals;

struct PeriodCase {
    const char* display;
    std::chrono::nanoseconds period;
    std::int64_t refreshes;           // for 15000 ms
    std::chrono::microseconds length; // those refreshes, rounded to the microsecond
};

const PeriodCase kPeriods[] = {
    {"60 Hz", 16'666'667ns, 900, 15'000'000us},
    {"59.94 Hz (60000/1001)", 16'683'333ns, 899, 14'998'316us},
    {"75 Hz", 13'333'333ns, 1125, 15'000'000us},
    {"144 Hz", 6'944'444ns, 2160, 14'999'999us},
    // Xvfb's own refresh: 1000000 / 60 whole microseconds.
    {"Xvfb", 16'666'000ns, 900, 14'999'400us},
};

TEST(PresentationTarget, IsOnsetsRefreshPlusTheCountFor15000MsAtThePeriod) {
    const RefreshStamp onset{123'456, 987'654'321us};
    for (const PeriodCase& c : kPeriods) {
        SCOPED_TRACE(c.display);
        EXPECT_EQ(RefreshesFor(15000ms, c.period), c.refreshes);
        const PresentationTarget target = TargetAfter(onset, 15000ms, c.period);
        EXPECT_EQ(target.refreshes, c.refreshes);
        EXPECT_EQ(target.counter, onset.counter + static_cast<std::uint64_t>(c.refreshes));
        EXPECT_EQ(target.time - onset.time, c.length);
    }
}

TEST(PresentationTarget, RoundsToTheNearestRefreshAndNeverToNone) {
    struct Case {
        std::chrono::microseconds interval;
        std::chrono::nanoseconds period;
        std::int64_t refreshes;
    };
    const Case cases[] = {
        {40ms, 16'666'667ns, 2}, // 2.4
        {42ms, 16'666'667ns, 3}, // 2.52
        {25ms, 10'000'000ns, 3}, // exactly 2.5: up
        {1ms, 16'666'667ns, 1},  // less than half a refresh still shows the frame once
        {15000ms, 0ns, 1},       // no period known
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval.count());
        EXPECT_EQ(RefreshesFor(c.interval, c.period), c.refreshes);
    }
}

// The first exposure has only the probe's few refreshes behind its period; after one
// exposure the period is known to a few nanoseconds.
TEST(TargetUncertainty, ShrinksAsThePeriodIsMeasuredLonger) {
    struct Case {
        std::int64_t refreshes;
        std::uint64_t span;
        std::chrono::microseconds uncertainty;
    };
    const Case cases[] = {
        {900, 12, 151'000us}, // 1 ms + 900 * 2 ms / 12
        {900, 913, 2'972us},  // after the first exposure: 1 ms + 1800 / 913 ms, rounded up
        {900, 9000, 1'200us}, // ten exposures on
        {1, 1, 3'000us},      {900, 0, 1'801'000us}, // no period measured: every refresh may be 2 ms off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span);
        EXPECT_EQ(TargetUncertainty(c.refreshes, c.span), c.uncertainty);
    }
}

// The refresh to hear of during an exposure is asked for shortly before it: it has not
// begun whatever the period's error, and it is at most a fraction of a second ahead.
TEST(RefreshSoonAfter, IsAheadOfNowButNotFar) {
    struct SpanCase {
        std::uint64_t span;
        std::chrono::microseconds furthest; // ahead of now at most
    };
    const SpanCase spans[] = {{13, 500'000us}, {913, 60'000us}};
    const RefreshStamp known{1'000, 50'000'000us};
    for (const PeriodCase& c : kPeriods) {
        for (const SpanCase& s : spans) {
            // The period as a fit over `span` refreshes may give it: off by 2 ms over the span.
            const std::chrono::nanoseconds off(2'000'000 / static_cast<std::int64_t>(s.span));
            for (const std::chrono::nanoseconds estimate : {c.period - off, c.period, c.period + off}) {
                for (const std::chrono::microseconds elapsed : {0us, 10'000'000us, 10'008'000us}) {
                    SCOPED_TRACE(::testing::Message() << c.display << ", span " << s.span << ", estimate "
                                                      << estimate.count() << " ns, " << elapsed.count() << " us");
                    const std::uint64_t r = RefreshSoonAfter(known, known.time + elapsed, estimate, s.span);
                    ASSERT_GT(r, known.counter);
                    const std::chrono::nanoseconds begins = c.period * static_cast<std::int64_t>(r - known.counter);
                    EXPECT_GT(begins, elapsed) << "already begun";
                    EXPECT_LE(begins - elapsed, s.furthest);
                }
            }
        }
    }
    // A known refresh still to come: a little after it.
    EXPECT_EQ(RefreshSoonAfter(known, known.time - 1'000'000us, 16'666'667ns, 913), known.counter + 2);
}

TEST(RefreshPeriodFit, FindsThePeriodThroughReportsThatComeLateByDifferentAmounts) {
    for (const PeriodCase& c : kPeriods) {
        SCOPED_TRACE(c.display);
        RefreshPeriodFit fit;
        EXPECT_FALSE(fit.Period().has_value());
        const std::uint64_t first = 5'000'000;
        const std::int64_t lateUs[] = {0, 900, 150, 600, 300, 800, 50, 450, 700, 250};
        std::uint64_t step = 1;
        std::uint64_t counter = first;
        for (const std::int64_t late : lateUs) {
            const auto ns = c.period * static_cast<std::int64_t>(counter - first);
            fit.Add({counter, 1'000'000us + std::chrono::duration_cast<std::chrono::microseconds>(ns) +
                                  std::chrono::microseconds(late)});
            counter += step;
            step *= 2;
        }
        ASSERT_TRUE(fit.Period().has_value());
        EXPECT_EQ(fit.Span(), counter - first - step / 2);
        // Over some 8 s of refreshes the lateness of each no longer counts: a fifth of a
        // microsecond per refresh is 0.2 ms over the exposure.
        EXPECT_NEAR(static_cast<double>(fit.Period()->count()), static_cast<double>(c.period.count()), 200.0);
        EXPECT_EQ(RefreshesFor(15000ms, *fit.Period()), c.refreshes);
    }
}

TEST(RefreshPeriodFit, OneRefreshOrTheSameOneTwiceGivesNoPeriod) {
    RefreshPeriodFit fit;
    fit.Add({10, 1000us});
    fit.Add({10, 1500us});
    EXPECT_EQ(fit.Count(), 1u);
    EXPECT_FALSE(fit.Period().has_value());
    fit.Add({12, 34'333us});
    ASSERT_TRUE(fit.Period().has_value());
    EXPECT_EQ(*fit.Period(), 16'666'500ns);
}

} // namespace
} // namespace telvor
