/*
 * Tries the given means in order, remembers the first that grants and later undoes that one alone,
 * on request or at destruction. A non-null granted_ is the whole raised state, so repeated calls
 * of Raise or Restore change nothing.
 */
#include "ui/workstation/scheduling_priority.h"

namespace telvor {

SchedulingPriority::SchedulingPriority(std::vector<std::unique_ptr<PriorityMeans>> means)
    : means_(std::move(means)) {}

SchedulingPriority::~SchedulingPriority() {
    Restore();
}

PriorityGrant SchedulingPriority::Raise() {
    if (granted_ != nullptr) {
        return grant_;
    }
    std::string refusals;
    for (const std::unique_ptr<PriorityMeans>& means : means_) {
        Result<std::string> raised = means->Raise();
        if (raised) {
            granted_ = means.get();
            grant_ = PriorityGrant{means->Kind(), *raised};
            return grant_;
        }
        refusals += (refusals.empty() ? "" : "; ") + means->Kind() + ": " + raised.problem().detail;
    }
    // granted_ stays null here, so the next Raise tries the whole list again.
    return PriorityGrant{"none", refusals.empty() ? "no means on this system" : refusals};
}

void SchedulingPriority::Restore() {
    if (granted_ == nullptr) {
        return;
    }
    granted_->Restore();
    granted_ = nullptr;
    grant_ = PriorityGrant{};
}

} // namespace telvor
