#pragma once
// Exposures counted in refreshes of the display. A display reports each refresh by
// its counter and the moment it began (on the monotonic clock, in microseconds);
// an exposure tied to the display lasts the whole number of refreshes nearest its
// interval, from the refresh that showed the numbers to the one that shows the panel.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace telvor {

// One refresh as the display reported it.
struct RefreshStamp {
    std::uint64_t counter = 0;
    std::chrono::microseconds time{0};
    friend bool operator==(const RefreshStamp&, const RefreshStamp&) = default;
};

// Whole refreshes nearest to `interval` at `period`, at least one; halves round up.
std::int64_t RefreshesFor(std::chrono::microseconds interval, std::chrono::nanoseconds period);

struct PresentationTarget {
    std::int64_t refreshes = 0;        // the exposure's length in refreshes
    std::uint64_t counter = 0;         // the refresh the answer frame is to appear at
    std::chrono::microseconds time{0}; // when that refresh is expected to begin
    friend bool operator==(const PresentationTarget&, const PresentationTarget&) = default;
};

// The refresh `interval` after the one that showed the stimulus frame.
PresentationTarget TargetAfter(const RefreshStamp& onset, std::chrono::microseconds interval,
                               std::chrono::nanoseconds period);

// How far the target's time may be from the refresh itself, `refreshes` ahead of the
// onset with a period fitted over `span` refreshes: each reported time may be late by up
// to a millisecond (the server's own timers), so the period by 2 ms / span.
std::chrono::microseconds TargetUncertainty(std::int64_t refreshes, std::uint64_t span);

// A refresh a little after `now`, counted from a known one at `period` measured over
// `span` refreshes: far enough ahead that it has surely not begun however far the period
// is off, near enough that a display which times its reports by sleeping reports it on
// time (Xvfb's reports of a refresh asked for seconds ahead come late by a part of the wait).
std::uint64_t RefreshSoonAfter(const RefreshStamp& known, std::chrono::microseconds now,
                               std::chrono::nanoseconds period, std::uint64_t span);

// The refresh period fitted to the refreshes seen so far (least squares of time over
// counter): a display's own reports may each be late by a little, but not all alike.
class RefreshPeriodFit {
public:
    void Add(const RefreshStamp& stamp);
    // Needs two refreshes with different counters.
    std::optional<std::chrono::nanoseconds> Period() const;
    // The spread of the counters seen, in refreshes: the longer, the surer the period.
    std::uint64_t Span() const;
    std::size_t Count() const { return stamps_.size(); }

private:
    std::vector<RefreshStamp> stamps_;
};

} // namespace telvor
