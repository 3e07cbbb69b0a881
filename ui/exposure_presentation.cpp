#include "ui/exposure_presentation.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <utility>

#include "exam/examination.h"
#include "ui/exposure_timer.h"
#include "ui/frame_cover.h"
#include "ui/screen_geometry.h"
#include "ui/workstation/frame_presenter.h"
#include "ui/workstation/unavailable_operations.h"

namespace telvor {

namespace {

// How long a frame handed to the presenter may take to be shown.
constexpr std::chrono::milliseconds kPresentTimeout{500};

FramePixels PixelsOf(const QImage& frame) {
    return FramePixels{frame.constBits(), frame.width(), frame.height(), frame.bytesPerLine()};
}

// On the clock the display's refreshes are reported on.
std::chrono::microseconds Now(Clock& clock) {
    return clock.MonotonicFine().time_since_epoch();
}

} // namespace

ExposurePresentation::ExposurePresentation(QWidget& window, ExposureTimer& timer, Clock& clock,
                                           Workstation& workstation, Examination& exam,
                                           std::function<QImage()> renderAnswerFrame)
    : QObject(&window), window_(window), timer_(timer), clock_(clock), workstation_(workstation), exam_(exam),
      renderAnswerFrame_(std::move(renderAnswerFrame)) {
    connect(&timer_, &ExposureTimer::Prepare, this, &ExposurePresentation::PrepareAnswerFrame);
    periodNote_ = new QTimer(this);
    periodNote_->setObjectName(QStringLiteral("PeriodNote"));
    periodNote_->setSingleShot(true);
    connect(periodNote_, &QTimer::timeout, this, &ExposurePresentation::NoteRefreshAhead);
    frameCover_ = new FrameCover(&window_);
}

void ExposurePresentation::Begin() {
    // Steady frames under load: raised from here to the closing screen.
    priority_ = workstation_.RaiseSchedulingPriority();
    presenter_ = workstation_.Presenter();
    RecordTiming();
    timer_.SetInterval(interval_);
    firstStimulus_ = true;
}

ClockTime ExposurePresentation::ShowStimulus() {
    const bool first = std::exchange(firstStimulus_, false);
    const FineClockTime paintStart = first ? clock_.MonotonicFine() : FineClockTime{};
    onsetRefresh_.reset();
    exposureTimerNote_.clear();
    // What the desktop refused in the set before goes with this exposure's save.
    RecordWorkstation();
    std::optional<ClockTime> onset;
    if (presenter_ != nullptr) {
        const QImage frame = window_.grab().toImage().convertToFormat(QImage::Format_RGB32);
        Result<RefreshStamp> shown = presenter_->PresentNow(PixelsOf(frame), kPresentTimeout);
        if (shown) {
            onsetRefresh_ = *shown;
            onset = ClockNow(clock_);
            // The controls' own paint puts the same pixels there again.
            if (window_.isVisible()) {
                window_.repaint();
            }
        } else {
            PresenterRefused(frame, shown.problem().detail);
        }
    }
    if (!onset) {
        onset = PresentFrame();
    }
    onset_ = clock_.MonotonicFine();
    if (first) {
        frameCost_ = FrameCostEstimate(onset_ - paintStart);
    }
    return *onset;
}

void ExposurePresentation::Arm() {
    answerFramePrepared_ = false;
    answerQueued_ = false;
    answerTarget_.reset();
    const std::optional<std::chrono::nanoseconds> period =
        presenter_ != nullptr ? presenter_->RefreshPeriod() : std::nullopt;
    if (onsetRefresh_ && period) {
        // The answer frame is aimed at a refresh; the tick comes early enough to hand it
        // over in time however far the period's estimate is off, and then waits for it.
        const PresentationTarget target = TargetAfter(*onsetRefresh_, interval_, *period);
        answerTarget_ = target;
        // A refresh two thirds of the way makes the period sure enough to count the
        // refreshes right by the time the answer frame is handed over.
        periodNote_->start(interval_ * 2 / 3);
        const std::chrono::microseconds margin =
            TargetUncertainty(target.refreshes, presenter_->PeriodSpan());
        timer_.SetLead(interval_ - (target.time - margin - Now(clock_)));
        timer_.Start();
        return;
    }
    periodNote_->stop();
    // The interval counts from the onset, and the tick comes early by what the answer frame costs.
    timer_.SetLead(frameCost_.Lead() + (clock_.MonotonicFine() - onset_));
    timer_.Start();
}

void ExposurePresentation::ShowAnswer() {
    const FineClockTime tick = clock_.MonotonicFine();
    // The frame made ready before the deadline is all that goes out now; the window's
    // steps after this leave the screen as that frame shows it.
    if (!answerFramePrepared_) {
        PrepareAnswerFrame();
    }
    std::optional<RefreshStamp> offsetRefresh;
    bool outgrownQueued = false;
    if (std::exchange(answerQueued_, false)) {
        if (std::optional<std::string> misfit = Misfit(answerFrame_)) {
            // Resized since the frame was queued, too late to prepare it again: this
            // exposure alone ends on the timer.
            exposureTimerNote_ = *misfit;
            outgrownQueued = true;
            ShowAnswerFrame();
        } else {
            // The server puts the frame out at its refresh: here it is only waited for.
            Result<RefreshStamp> shown = presenter_->WaitQueued(kPresentTimeout);
            if (shown) {
                offsetRefresh = *shown;
            } else {
                PresenterFailed(shown.problem().detail);
                ShowAnswerFrame();
            }
        }
    } else {
        ShowAnswerFrame();
        frameCost_.AddAnswerFrame(clock_.MonotonicFine() - tick);
    }
    periodNote_->stop();
    exam_.AnswerFrameShown(ClockNow(clock_), offsetRefresh,
                           presenter_ != nullptr ? presenter_->RefreshPeriod() : std::nullopt,
                           presenter_ != nullptr ? exposureTimerNote_ : workstation_.NoPresenterReason());
    if (outgrownQueued) {
        // The frame of the old size still goes out at its refresh: the window's own paint
        // after the answer phase's steps covers it once it has.
        (void)presenter_->WaitQueued(kPresentTimeout);
    }
    timer_.Stop();
}

void ExposurePresentation::Retire() {
    answerFramePrepared_ = false;
    frameCover_->hide();
    // The controls draw the same pixels the frame showed.
    if (window_.isVisible()) {
        window_.repaint();
    }
}

void ExposurePresentation::End() {
    timer_.Stop();
    periodNote_->stop();
    workstation_.RestoreSchedulingPriority();
    RecordWorkstation();
}

void ExposurePresentation::Resized() {
    if (timer_.IsActive() && answerFramePrepared_ && answerFrame_.size() != DeviceSize(window_) &&
        TimeToPrepareAgain()) {
        PrepareAnswerFrame();
    }
}

void ExposurePresentation::NoteRefreshAhead() {
    if (presenter_ == nullptr || !onsetRefresh_) {
        return;
    }
    const std::optional<std::chrono::nanoseconds> period = presenter_->RefreshPeriod();
    if (!period) {
        return;
    }
    // Asked for only now, a few refreshes ahead: a display that times its reports by
    // sleeping reports one asked for seconds ahead late.
    presenter_->NoteRefresh(RefreshSoonAfter(*onsetRefresh_, Now(clock_), *period, presenter_->PeriodSpan()));
}

void ExposurePresentation::PrepareAnswerFrame() {
    const FineClockTime start = clock_.MonotonicFine();
    answerFrame_ = renderAnswerFrame_();
    answerFramePrepared_ = true;
    if (presenter_ != nullptr && answerTarget_ && onsetRefresh_) {
        // Aimed again with the period as the refreshes heard of during the exposure give
        // it; a frame queued again keeps the refresh of the one it replaces.
        if (const std::optional<std::chrono::nanoseconds> period = presenter_->RefreshPeriod();
            period && !answerQueued_) {
            answerTarget_ = TargetAfter(*onsetRefresh_, interval_, *period);
        }
        const Status queued = presenter_->Queue(PixelsOf(answerFrame_), answerTarget_->counter);
        answerQueued_ = queued.ok();
        if (queued) {
            exposureTimerNote_.clear();
        } else {
            // Resized before the window heard of it: the resize prepares the frame again.
            PresenterRefused(answerFrame_, queued.problem().detail);
        }
    }
    prepareCost_ = clock_.MonotonicFine() - start;
}

bool ExposurePresentation::TimeToPrepareAgain() const {
    return timer_.TimeLeft() > prepareCost_ + kFrameCostSpread;
}

void ExposurePresentation::ShowAnswerFrame() {
    if (answerFrame_.size() != DeviceSize(window_)) {
        answerFrame_ = renderAnswerFrame_();
    }
    frameCover_->SetFrame(answerFrame_);
    frameCover_->setGeometry(window_.rect());
    frameCover_->raise();
    frameCover_->show();
    if (window_.isVisible()) {
        frameCover_->repaint();
    }
}

ClockTime ExposurePresentation::PresentFrame() {
    if (window_.isVisible()) {
        window_.repaint();
    }
    return ClockNow(clock_);
}

std::optional<std::string> ExposurePresentation::Misfit(const QImage& frame) {
    const FrameSize size{frame.width(), frame.height()};
    const Result<FrameSize> window = presenter_->WindowSize();
    if (!window || *window == size) {
        return std::nullopt;
    }
    return FrameMisfit(size, *window);
}

void ExposurePresentation::PresenterRefused(const QImage& frame, const std::string& reason) {
    if (std::optional<std::string> misfit = Misfit(frame)) {
        exposureTimerNote_ = *misfit;
    } else {
        PresenterFailed(reason);
    }
}

void ExposurePresentation::PresenterFailed(const std::string& reason) {
    presenter_ = nullptr;
    answerQueued_ = false;
    answerTarget_.reset();
    workstation_.PresenterFailed(reason);
    RecordTiming();
}

void ExposurePresentation::RecordTiming() {
    const bool onRefresh = presenter_ != nullptr;
    const std::string frames = onRefresh ? workstation_.PresenterFrames() : std::string(kFramesOnTimer);
    exam_.SetTiming(TimingRecord{frames,
                                 onRefresh ? workstation_.PresenterNote() : workstation_.NoPresenterReason(),
                                 priority_.kind, priority_.detail});
    RecordWorkstation();
}

void ExposurePresentation::RecordWorkstation() {
    // A workstation that names no platform has nothing to record.
    std::string platform = workstation_.Platform();
    if (platform.empty()) {
        return;
    }
    // As the results file names things: lower-case letters, digits and '-'.
    platform.resize(std::min<std::size_t>(platform.size(), 64));
    for (char& c : platform) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
            c = '-';
        }
    }
    const std::optional<TimingRecord>& timing = exam_.Saved().timing;
    exam_.SetWorkstation(WorkstationRecord{platform, OperationNames(workstation_.UnavailableOperations()),
                                           OperationNames(workstation_.FailedOperations()),
                                           timing ? timing->frames : std::string(kFramesOnTimer)});
}

} // namespace telvor
