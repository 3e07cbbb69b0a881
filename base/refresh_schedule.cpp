/*
 * Relates a display's refresh counter to clock time. RefreshPeriodFit estimates the period from
 * observed stamps, and the free functions use a period to place a later presentation on a numbered
 * refresh or to pick a refresh that is still ahead. The fit's Span() says how far the estimate can
 * be relied on: the wider it is, the smaller the uncertainty.
 */
#include "base/refresh_schedule.h"

#include <algorithm>
#include <cmath>

namespace telvor {

std::int64_t RefreshesFor(std::chrono::microseconds interval, std::chrono::nanoseconds period) {
    if (period <= std::chrono::nanoseconds::zero()) {
        return 1;
    }
    const std::chrono::nanoseconds wanted = interval;
    // Nearest whole number in integers: (2a + b) / 2b.
    const std::int64_t n = (2 * wanted.count() + period.count()) / (2 * period.count());
    return std::max<std::int64_t>(1, n);
}

PresentationTarget TargetAfter(const RefreshStamp& onset, std::chrono::microseconds interval,
                               std::chrono::nanoseconds period) {
    PresentationTarget target;
    target.refreshes = RefreshesFor(interval, period);
    target.counter = onset.counter + static_cast<std::uint64_t>(target.refreshes);
    // Multiplied before rounding: three periods of 16,666,667 ns make 50,000 us, whereas a period
    // first rounded to 16,667 us would give 50,001 and drift further with the count.
    const std::chrono::nanoseconds length = period * target.refreshes;
    target.time = onset.time + std::chrono::round<std::chrono::microseconds>(length);
    return target;
}

std::chrono::microseconds TargetUncertainty(std::int64_t refreshes, std::uint64_t span) {
    constexpr std::int64_t kReportUs = 1000;
    // No span is treated like a span of 1: three refreshes give 7000 us. Over a span of 60 they
    // give 1000 + 100 = 1100.
    if (span == 0) {
        return std::chrono::microseconds(kReportUs + 2 * kReportUs * refreshes);
    }
    const auto spread =
        (2 * kReportUs * refreshes + static_cast<std::int64_t>(span) - 1) / static_cast<std::int64_t>(span);
    return std::chrono::microseconds(kReportUs + spread);
}

std::uint64_t RefreshSoonAfter(const RefreshStamp& known, std::chrono::microseconds now,
                               std::chrono::nanoseconds period, std::uint64_t span) {
    const std::int64_t periodNs = std::max<std::int64_t>(1, period.count());
    const std::int64_t elapsedNs =
        std::max<std::int64_t>(0, std::chrono::nanoseconds(now - known.time).count());
    // Both divisions round up. From counter 100, 20 ms later at 16,666,667 ns and span 60: 2
    // passed, 1 of margin and 1 more give 104.
    const std::int64_t passed = (elapsedNs + periodNs - 1) / periodNs;
    const std::int64_t marginNs = std::chrono::nanoseconds(TargetUncertainty(passed, span)).count();
    const std::int64_t margin = (marginNs + periodNs - 1) / periodNs;
    return known.counter + static_cast<std::uint64_t>(passed + margin + 1);
}

void RefreshPeriodFit::Add(const RefreshStamp& stamp) {
    for (const RefreshStamp& seen : stamps_) {
        // The first stamp for a counter wins; a repeat would weigh twice in the fit.
        if (seen.counter == stamp.counter) {
            return;
        }
    }
    stamps_.push_back(stamp);
}

std::uint64_t RefreshPeriodFit::Span() const {
    if (stamps_.empty()) {
        return 0;
    }
    const auto [low, high] =
        std::minmax_element(stamps_.begin(), stamps_.end(), [](const RefreshStamp& a, const RefreshStamp& b) {
            return a.counter < b.counter;
        });
    return high->counter - low->counter;
}

std::optional<std::chrono::nanoseconds> RefreshPeriodFit::Period() const {
    // Without two different counters sxx would be zero and the slope undefined.
    if (Span() == 0) {
        return std::nullopt;
    }
    // Around the first stamp, so that the sums stay small and exact enough in doubles.
    const RefreshStamp& origin = stamps_.front();
    double sumX = 0, sumY = 0;
    for (const RefreshStamp& s : stamps_) {
        // The unsigned difference wraps for a stamp older than the origin; the signed cast turns
        // it back into, say, -2.
        sumX += static_cast<double>(static_cast<std::int64_t>(s.counter - origin.counter));
        sumY += static_cast<double>((s.time - origin.time).count());
    }
    const double n = static_cast<double>(stamps_.size());
    const double meanX = sumX / n;
    const double meanY = sumY / n;
    double sxx = 0, sxy = 0;
    for (const RefreshStamp& s : stamps_) {
        const double dx = static_cast<double>(static_cast<std::int64_t>(s.counter - origin.counter)) - meanX;
        const double dy = static_cast<double>((s.time - origin.time).count()) - meanY;
        sxx += dx * dx;
        sxy += dx * dy;
    }
    // The least-squares slope, in microseconds per refresh: times 0, 16667 and 33333 at counters
    // 0, 1, 2 give 33333 / 2 = 16666.5.
    const std::chrono::duration<double, std::micro> period(sxy / sxx);
    // Written as a negation so that NaN is refused too.
    if (!(period.count() > 0)) {
        return std::nullopt;
    }
    return std::chrono::nanoseconds(std::llround(std::chrono::duration<double, std::nano>(period).count()));
}

} // namespace telvor
