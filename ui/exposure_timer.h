#pragma once
// The exposure timer: one tick per start, never before the interval has passed
// and normally within a millisecond after it; Stop() cancels a pending tick.

#include <QDeadlineTimer>
#include <QObject>

class QTimer;

namespace telvor {

struct ExposureStep;

class ExposureTimer : public QObject {
    Q_OBJECT

public:
    explicit ExposureTimer(QObject* parent = nullptr);

    void SetInterval(int ms) { intervalMs_ = ms; }
    int Interval() const { return intervalMs_; }
    void Start();
    void Stop();
    bool IsActive() const { return active_; }

signals:
    void Tick();

private:
    void Wake();
    void Follow(const ExposureStep& step);
    ExposureStep NextStep() const;

    QTimer* timer_;
    QDeadlineTimer deadline_;
    int intervalMs_ = 0;
    bool active_ = false;
};

} // namespace telvor
