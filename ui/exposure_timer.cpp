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
    const std::chrono::nanoseconds due = std::max<std::chrono::nanoseconds>(
        std::chrono::milliseconds(intervalMs_) - lead_, std::chrono::nanoseconds::zero());
    deadline_ = QDeadlineTimer(due, Qt::PreciseTimer);
    active_ = true;
    const ExposureStep first = NextStep();
    // The tick always comes from the event loop, never inside Start() itself.
    timer_->start(first.kind == ExposureStep::Kind::Wait ? static_cast<int>(first.wait.count()) : 0);
}

void ExposureTimer::Stop() {
    active_ = false;
    timer_->stop();
}

ExposureStep ExposureTimer::NextStep() const {
    return NextExposureStep(SteadyNow(), std::chrono::nanoseconds(deadline_.deadlineNSecs()));
}

void ExposureTimer::Wake() {
    if (active_) {
        Follow(NextStep());
    }
}

void ExposureTimer::Follow(const ExposureStep& step) {
    switch (step.kind) {
    case ExposureStep::Kind::Wait:
        timer_->start(static_cast<int>(step.wait.count()));
        return;
    case ExposureStep::Kind::Spin:
        while (!deadline_.hasExpired()) {
        }
        break;
    case ExposureStep::Kind::Tick:
        break;
    }
    active_ = false;
    emit Tick();
}

} // namespace telvor
