#pragma once
// The exposure timer: one tick per start, never before its deadline and normally
// within a millisecond after it; Stop() cancels a pending tick. The deadline is
// the interval less a lead, so that what the tick sets off is on screen when the
// interval ends. Some tens of milliseconds before the tick comes Prepare, once, for
// the work that can be done ahead: always before the tick, however short the interval.

#include <QDeadlineTimer>
#include <QObject>

#include <algorithm>
#include <chrono>

class QTimer;

namespace telvor {

struct ExposureStep;

class ExposureTimer : public QObject {
    Q_OBJECT

public:
    explicit ExposureTimer(QObject* parent = nullptr);

    void SetInterval(std::chrono::milliseconds interval) { interval_ = interval; }
    std::chrono::milliseconds Interval() const { return interval_; }
    // Taken at the next Start(); negative counts as none, more than the interval as all of it.
    void SetLead(std::chrono::microseconds lead) {
        lead_ = std::max(lead, std::chrono::microseconds::zero());
    }
    std::chrono::microseconds Lead() const { return lead_; }
    void Start();
    void Stop();
    bool IsActive() const { return active_; }
    // Steady-clock time of the last start's deadline: the start, plus the interval, less the lead.
    std::chrono::nanoseconds Deadline() const { return std::chrono::nanoseconds(deadline_.deadlineNSecs()); }
    // From now to that deadline on the timer's own clock; negative once it has passed.
    std::chrono::nanoseconds TimeLeft() const;

    // How long before the deadline Prepare comes.
    void SetPrepareLead(std::chrono::milliseconds lead) { prepareLead_ = lead; }

signals:
    void Prepare();
    void Tick();

private:
    void Wake();
    void Follow(const ExposureStep& step);
    ExposureStep NextStep() const;

    void PrepareNow();
    // Until the next wake-up: the plan's wait, or less when Prepare is due first.
    std::chrono::milliseconds NextWait() const;

    QTimer* timer_;
    std::chrono::nanoseconds prepareAt_{0};
    QDeadlineTimer deadline_;
    std::chrono::milliseconds prepareLead_{50};
    bool preparePending_ = false;
    std::chrono::milliseconds interval_{0};
    std::chrono::microseconds lead_{0};
    bool active_ = false;
};

} // namespace telvor
