// Windows: a 1 ms timer period for the test, so that waits end on time, and the high
// priority class for the process.

#include "ui/workstation/scheduling_priority.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <mmsystem.h>

namespace telvor {

namespace {

class HighPriorityClassMeans final : public PriorityMeans {
public:
    std::string Kind() const override { return "high-priority-class"; }
    Result<std::string> Raise() override {
        // A refused timer period is not a failure; it only drops out of the returned text.
        const bool finerTimer = timeBeginPeriod(1) == TIMERR_NOERROR;
        savedClass_ = GetPriorityClass(GetCurrentProcess());
        if (SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS) == 0) {
            // Read first, because timeEndPeriod could overwrite the last error. A refused class
            // also gives the timer period back, so a failed Raise leaves nothing changed.
            const DWORD error = GetLastError();
            if (finerTimer) {
                timeEndPeriod(1);
            }
            return Problem{ProblemCode::AccessDenied, "", "SetPriorityClass: error " + std::to_string(error)};
        }
        finerTimer_ = finerTimer;
        return std::string("HIGH_PRIORITY_CLASS") + (finerTimer ? ", timer period 1 ms" : "");
    }
    void Restore() override {
        // A saved class of 0 means GetPriorityClass failed or Raise never ran; the normal class
        // stands in.
        SetPriorityClass(GetCurrentProcess(), savedClass_ != 0 ? savedClass_ : NORMAL_PRIORITY_CLASS);
        // Each timeBeginPeriod needs one matching timeEndPeriod; clearing the flag keeps a second
        // Restore from ending the period twice.
        if (finerTimer_) {
            timeEndPeriod(1);
            finerTimer_ = false;
        }
    }

private:
    DWORD savedClass_ = 0;
    bool finerTimer_ = false;
};

} // namespace

std::vector<std::unique_ptr<PriorityMeans>> PlatformPriorityMeans() {
    std::vector<std::unique_ptr<PriorityMeans>> means;
    means.push_back(std::make_unique<HighPriorityClassMeans>());
    return means;
}

} // namespace telvor
