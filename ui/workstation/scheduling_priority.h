#pragma once
// A higher scheduling priority for the test's exposures and answer phases, so that
// other work on the machine does not delay a frame; normal again at the closing screen
// and on every exit. The means are tried in order until one grants; what was granted,
// or why nothing was, goes into the results file. Free of Qt.

#include <memory>
#include <string>
#include <vector>

#include "base/problem.h"

namespace telvor {

struct PriorityGrant {
    std::string kind = "none"; // the means that granted, "none" when none did
    std::string detail;        // the policy and level granted, or each refusal
    friend bool operator==(const PriorityGrant&, const PriorityGrant&) = default;
};

// One way of raising the priority of the calling thread (or process, where the system
// knows no other).
class PriorityMeans {
public:
    virtual ~PriorityMeans() = default;
    virtual std::string Kind() const = 0;
    // What was granted, in the system's own terms, or why it was refused.
    virtual Result<std::string> Raise() = 0;
    // Back to what it was before Raise(); only called after a Raise() that granted.
    virtual void Restore() = 0;
};

class SchedulingPriority {
public:
    explicit SchedulingPriority(std::vector<std::unique_ptr<PriorityMeans>> means);
    ~SchedulingPriority();
    SchedulingPriority(const SchedulingPriority&) = delete;
    SchedulingPriority& operator=(const SchedulingPriority&) = delete;

    // Raised already: the same grant again.
    PriorityGrant Raise();
    // Nothing to do when not raised.
    void Restore();
    bool Raised() const { return granted_ != nullptr; }

private:
    std::vector<std::unique_ptr<PriorityMeans>> means_;
    PriorityMeans* granted_ = nullptr;
    PriorityGrant grant_;
};

// This system's means, best first: on Linux SCHED_FIFO at a low priority, the desktop's
// real-time service (RealtimeKit over D-Bus), a lower nice value; on Windows a 1 ms timer
// period with the high priority class.
std::vector<std::unique_ptr<PriorityMeans>> PlatformPriorityMeans();

} // namespace telvor
