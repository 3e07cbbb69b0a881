/*
 * Runs one exposure at a time on a single-shot timer that is armed again until the deadline is
 * near. Start() fixes the deadline and the moment for Prepare from the interval and leads set
 * before it; each Wake() then sends Prepare if it is due and follows the plan's next step.
 */
#include "ui/exposure_timer.h"

#include <QTimer>

#include <algorithm>

#include "ui/exposure_schedule.h"

namespace telvor {

namespace {
std::chrono::nanoseconds SteadyNow() {
    return std::chrono::nanoseconds(QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs());
}
} // namespace

ExposureTimer::ExposureTimer(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
    // A coarse timer may err by 5%, 750 ms on 15 s.
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &ExposureTimer::Wake);
}

void ExposureTimer::Start() {
    // A lead longer than the interval gives a deadline of now, so the tick comes at the first
    // wake-up.
    const std::chrono::nanoseconds due =
        std::max<std::chrono::nanoseconds>(interval_ - lead_, std::chrono::nanoseconds::zero());
    deadline_ = QDeadlineTimer(due, Qt::PreciseTimer);
    active_ = true;
    preparePending_ = true;
    prepareAt_ = std::chrono::nanoseconds(deadline_.deadlineNSecs()) - prepareLead_;
    // Prepare and the tick always come from the event loop, never inside Start() itself.
    timer_->start(static_cast<int>(NextWait().count()));
}

std::chrono::nanoseconds ExposureTimer::TimeLeft() const {
    return Deadline() - SteadyNow();
}

void ExposureTimer::Stop() {
    active_ = false;
    preparePending_ = false;
    timer_->stop();
}

void ExposureTimer::PrepareNow() {
    if (active_ && preparePending_) {
        // Cleared before the signal, so a nested call cannot send Prepare twice.
        preparePending_ = false;
        emit Prepare();
    }
}

std::chrono::milliseconds ExposureTimer::NextWait() const {
    const ExposureStep step = NextStep();
    std::chrono::milliseconds wait =
        step.kind == ExposureStep::Kind::Wait ? step.wait : std::chrono::milliseconds(0);
    if (preparePending_) {
        // Rounded up so that the wake-up does not fall just short of prepareAt_. A moment already
        // past gives a wait of 0.
        const auto untilPrepare = std::chrono::ceil<std::chrono::milliseconds>(prepareAt_ - SteadyNow());
        wait = std::clamp(untilPrepare, std::chrono::milliseconds(0), wait);
    }
    return wait;
}

ExposureStep ExposureTimer::NextStep() const {
    return NextExposureStep(SteadyNow(), std::chrono::nanoseconds(deadline_.deadlineNSecs()));
}

void ExposureTimer::Wake() {
    if (active_ && preparePending_ && SteadyNow() >= prepareAt_) {
        PrepareNow();
    }
    // A slot on Prepare may have called Stop().
    if (!active_) {
        return;
    }
    // Read afresh, since the work done on Prepare has used up part of the time left.
    const ExposureStep step = NextStep();
    if (preparePending_ && step.kind == ExposureStep::Kind::Wait) {
        timer_->start(static_cast<int>(NextWait().count()));
        return;
    }
    Follow(step);
}

void ExposureTimer::Follow(const ExposureStep& step) {
    switch (step.kind) {
    case ExposureStep::Kind::Wait:
        timer_->start(static_cast<int>(step.wait.count()));
        return;
    case ExposureStep::Kind::Spin:
        // Blocks the event loop, but for about 2 ms at most: Spin is chosen only within
        // kExposureSpinWindow.
        while (!deadline_.hasExpired()) {
        }
        break;
    case ExposureStep::Kind::Tick:
        break;
    }
    // A stall may have held Prepare back: it still comes first.
    PrepareNow();
    // Cleared first, so a slot on Tick that calls Start() leaves the new exposure active.
    active_ = false;
    emit Tick();
}

} // namespace telvor
