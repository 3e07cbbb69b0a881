#pragma once
// How an exposure's two frames reach the screen: the stimulus frame at the display's next
// refresh, the answer frame drawn ahead and handed over for the refresh the interval later,
// or both by the exposure timer where the display's refreshes are not to be had. The window
// calls it once per moment of the test and draws the answer frame when asked.

#include <QImage>
#include <QObject>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "base/clock.h"
#include "base/refresh_schedule.h"
#include "method/test_record.h"
#include "ui/exposure_schedule.h"
#include "ui/workstation/workstation.h"

class QTimer;
class QWidget;

namespace telvor {

class Examination;
class ExposureTimer;
class FrameCover;
class FramePresenter;

class ExposurePresentation final : public QObject {
    Q_OBJECT

public:
    // `renderAnswerFrame` draws the answer phase's first frame off screen, at the window's size.
    ExposurePresentation(QWidget& window, ExposureTimer& timer, Clock& clock, Workstation& workstation,
                         Examination& exam, std::function<QImage()> renderAnswerFrame);

    // Taken at the next Begin().
    void SetInterval(std::chrono::milliseconds interval) { interval_ = interval; }

    // F1: the raised priority and the display's refreshes, from here to the closing screen.
    void Begin();
    // The stimulus frame out, at the display's next refresh where the presenter serves;
    // returns the clock's reading once it is out.
    ClockTime ShowStimulus();
    // Starts the exposure timer for the exposure the last stimulus frame began.
    void Arm();
    // The tick: the prepared frame out (drawn again first when the window has been resized
    // since), its moment given to the examination, the timer stopped.
    void ShowAnswer();
    // After the answer phase's steps: the screen goes back to the controls.
    void Retire();
    // The closing screen, or the window closing: nothing more is timed.
    void End();
    // A frame prepared for the old size is prepared again while the tick is far enough off;
    // closer to it, the tick shows one of the right size itself.
    void Resized();

    std::optional<RefreshStamp> OnsetRefresh() const { return onsetRefresh_; }
    // The answer phase's first frame as it went out, made ready before its exposure ended.
    const QImage& AnswerFrame() const { return answerFrame_; }

private:
    void PrepareAnswerFrame();
    // Whether the frame can be prepared again before the tick, at what it cost last.
    bool TimeToPrepareAgain() const;
    void NoteRefreshAhead();
    void ShowAnswerFrame();
    // Forces the frame with the changed screen out to the window system, then reads the clock.
    ClockTime PresentFrame();
    // Why `frame` no longer fits the window as the window system has it now, if it does not:
    // the window manager may resize the window before the window hears of it.
    std::optional<std::string> Misfit(const QImage& frame);
    // The presenter refused `frame`: a frame the window has outgrown costs this exposure
    // alone its refreshes, anything else the rest of the test.
    void PresenterRefused(const QImage& frame, const std::string& reason);
    // The presenter failed: the exposures go on by the timer, and the record says why.
    void PresenterFailed(const std::string& reason);
    void RecordTiming();
    // The desktop and what it refused so far, kept with the next step of the examination.
    void RecordWorkstation();

    QWidget& window_;
    ExposureTimer& timer_;
    Clock& clock_;
    Workstation& workstation_;
    Examination& exam_;
    std::function<QImage()> renderAnswerFrame_;

    std::chrono::milliseconds interval_ = kExposure;
    FrameCover* frameCover_ = nullptr;
    QImage answerFrame_;
    bool answerFramePrepared_ = false;
    // Frames at the display's refreshes, from F1 while the presenter serves.
    FramePresenter* presenter_ = nullptr;
    std::optional<RefreshStamp> onsetRefresh_;
    std::optional<PresentationTarget> answerTarget_;
    // Two thirds into an exposure: a refresh just ahead is asked to be heard of, for the period.
    QTimer* periodNote_ = nullptr;
    bool answerQueued_ = false;
    // Why this exposure is timed by the timer although the presenter serves.
    std::string exposureTimerNote_;
    // What preparing the last answer frame cost, on the window's clock.
    std::chrono::nanoseconds prepareCost_{0};
    PriorityGrant priority_;
    // What producing the answer frame costs: the tick comes that much early.
    FrameCostEstimate frameCost_;
    // The first stimulus frame of the test gives the first estimate of that cost.
    bool firstStimulus_ = false;
    FineClockTime onset_{};
};

} // namespace telvor
