// Drives the real main window through examinations on an X display and prints what
// its clock readings and the X server show: the error of each exposure against its
// interval, and the latency from an input event's X server time to its handler.
// Usage: telvor_bench_window exposure [--exposures N] [--interval MS] [--label TEXT]
//                                     [--priority on|off] [--frames refresh|timer]
//        telvor_bench_window input [--events N] [--interval MS] [--label TEXT]
// --priority off keeps the normal scheduling priority; --frames timer times the frames
// by the program's timer even where the display's refreshes could be used.

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QInputEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_setup.h"
#include "base/clock.h"
#include "base/operator_gate.h"
#include "base/refresh_schedule.h"
#include "bench/percentile.h"
#include "bench/x_probe.h"
#include "results/exam_recorder.h"
#include "results/regional_formats.h"
#include "stimuli/random_source.h"
#include "ui/About.h"
#include "ui/TELVORKPUnit.h"
#include "ui/exposure_timer.h"
#include "ui/static_text.h"
#include "ui/workstation/frame_presenter.h"
#include "ui/workstation/workstation_factory.h"

namespace {

using bench::Percentile;
using telvor::kExposure;
using telvor::kSets;

double NsToMs(std::int64_t ns) {
    return static_cast<double>(ns) / 1e6;
}

// --- figures ------------------------------------------------------------------------

void PrintSummaryHeader() {
    std::printf("  %-44s %8s %8s %8s %8s\n", "", "median", "p99", "max", "min");
}

void PrintSummary(const char* what, const std::vector<double>& values, const char* unit) {
    // Percentile cannot take an empty list, so a figure without readings prints as a dash.
    if (values.empty()) {
        std::printf("  %-44s %8s\n", what, "-");
        return;
    }
    std::printf("  %-44s %+8.2f %+8.2f %+8.2f %+8.2f %s (n=%zu)\n", what, Percentile(values, 50),
                Percentile(values, 99), Percentile(values, 100), Percentile(values, 0), unit, values.size());
}

// X server times are 32-bit milliseconds: the difference of two, wrap-around included.
std::int64_t ServerMsBetween(std::uint32_t from, std::uint32_t to) {
    // The subtraction is done modulo 2^32 and then read as signed: from 4294967290 to 5 gives 11,
    // and the other way round -11. It holds for moments less than about 24 days apart.
    return static_cast<std::int32_t>(to - from);
}

// Milliseconds from an X server timestamp to a steady-clock moment, or nothing when the
// server's clock is not the monotonic clock (Xorg and Xvfb on Linux use it).
std::optional<double> ServerTimeTo(std::uint32_t serverMs, std::int64_t ns) {
    // Cuts the steady clock to 32 bits of milliseconds, as the server does, before comparing. A
    // server time of 4998 and 5,000,250,000 ns give 5000 - 4998 = 2, and the 250,000 ns cut off
    // are added back: 2.25 ms.
    const auto wholeMs = static_cast<std::uint32_t>(static_cast<std::uint64_t>(ns / 1'000'000));
    const std::int64_t whole = ServerMsBetween(serverMs, wholeMs);
    // A latency lies well within these bounds; a difference beyond them means that the two clocks
    // count from different starting points. A little below zero is let through.
    if (whole < -1000 || whole > 60'000) {
        return std::nullopt;
    }
    return static_cast<double>(whole) + NsToMs(ns % 1'000'000);
}

// --- what the window is given -------------------------------------------------------

// The program's clock, keeping the moment of each reading to the nanosecond.
class TracingClock final : public telvor::Clock {
public:
    // Gives the window whole milliseconds, rounded down, and keeps the nanoseconds behind them.
    // The bench can therefore match a kept reading with a recorded one by dividing by 1,000,000.
    telvor::ClockTime Monotonic() override {
        const std::int64_t ns = bench::NowNs();
        // The old reading moves back before it is overwritten; the tick handler needs the last
        // two.
        previousNs_ = lastNs_;
        lastNs_ = ns;
        return telvor::ClockTime(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(ns)));
    }
    // The window's frame costs: not traced, so the last two readings stay its own.
    telvor::FineClockTime MonotonicFine() override {
        return telvor::FineClockTime(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::nanoseconds(bench::NowNs())));
    }
    telvor::LocalDateTime LocalNow() override { return system_.LocalNow(); }
    std::int64_t LastNs() const { return lastNs_; }
    std::int64_t PreviousNs() const { return previousNs_; }

private:
    telvor::SystemClock system_;
    std::int64_t lastNs_ = 0;
    std::int64_t previousNs_ = 0;
};

// Turns the window's reports into calls to whatever functions the bench has set; until they are
// set, a report does nothing.
class CapturingRecorder final : public telvor::ExamRecorder {
public:
    void TestStarted(const telvor::ExaminationData&) override {
        if (onTestStarted) {
            onTestStarted();
        }
    }
    void SetFinished(const telvor::ExaminationData& data) override {
        // The set just finished is the last in the list, and back() needs the list not to be
        // empty.
        if (!data.sets.empty() && onSetFinished) {
            onSetFinished(data.sets.back());
        }
    }

    std::function<void()> onTestStarted;
    std::function<void(const telvor::SetRecord&)> onSetFinished;
};

// --- the run ------------------------------------------------------------------------

struct Options {
    // False means the exposure mode.
    bool input = false;
    bool priority = true;
    bool refreshes = true;
    int exposures = 10;
    int events = 200;
    int intervalMs = static_cast<int>(kExposure.count());
    std::string label = "idle";
};

// The figures for one exposure. One that could not be measured stays empty, prints as a dash and
// is left out of the summaries instead of counting as zero.
struct ExposureSample {
    int set = 0;
    std::optional<double> recordedMs; // offset_ms - onset_ms - interval, as the results file has it
    std::optional<double> preciseMs;  // the same two readings, to the microsecond
    std::optional<double> serverMs;   // the two frames as the X server timed them (DAMAGE)
    // The two frames as the X server presented them (Present): refreshes between them,
    // their times against the interval, and the answer frame's refresh against its target.
    std::optional<std::int64_t> refreshes;
    std::optional<double> presentedMs;
    std::optional<std::int64_t> refreshesLate;
    std::optional<double> wakeMs; // the timer's last wake-up against its deadline
    std::optional<double> leadMs; // onset + interval - the timer's deadline
    std::optional<double> tickToOffsetMs;
    // from the answer frame to the start of the answer time (the steps of TimerTimer)
    std::optional<double> stepsMs;
};

// The platform's workstation with the raised priority or the display's refreshes left out.
class BenchWorkstation final : public telvor::Workstation {
public:
    // Keeps a reference to the options, which must outlive it; Bench declares options_ before
    // workstation_, so they are destroyed after it.
    BenchWorkstation(std::unique_ptr<telvor::Workstation> inner, const Options& options)
        : inner_(std::move(inner)), options_(options) {}
    void AttachMainWindow(const telvor::MainWindowRef& window) override { inner_->AttachMainWindow(window); }
    void PlayResourceSound(const std::string& name) override { inner_->PlayResourceSound(name); }
    void SelectKeyboardLayout(const std::string& id) override { inner_->SelectKeyboardLayout(id); }
    void HideTaskbar() override { inner_->HideTaskbar(); }
    void ShowTaskbar() override { inner_->ShowTaskbar(); }
    void SetCursorShown(bool show) override { inner_->SetCursorShown(show); }
    void MoveMouseTo(std::uint16_t x, std::uint16_t y) override { inner_->MoveMouseTo(x, y); }
    void SetCursorPos(int x, int y) override { inner_->SetCursorPos(x, y); }
    void InstallWindowMenu(std::function<void()> onAbout) override {
        inner_->InstallWindowMenu(std::move(onAbout));
    }
    void SetRightClickOpensMenu(std::function<bool()> mayOpen) override {
        inner_->SetRightClickOpensMenu(std::move(mayOpen));
    }
    telvor::PriorityGrant RaiseSchedulingPriority() override {
        // The grant is kept for the heading of the exposure table, which shows what the figures
        // were measured under.
        granted_ = options_.priority ? inner_->RaiseSchedulingPriority()
                                     : telvor::PriorityGrant{"none", "left out by the benchmark"};
        return granted_;
    }
    void RestoreSchedulingPriority() override { inner_->RestoreSchedulingPriority(); }
    telvor::FramePresenter* Presenter() override {
        // Without a presenter there are no refreshes to time by; NoPresenterReason() below gives
        // the matching reason.
        return options_.refreshes ? inner_->Presenter() : nullptr;
    }
    std::string NoPresenterReason() const override {
        return options_.refreshes ? inner_->NoPresenterReason() : "left out by the benchmark";
    }
    void PresenterFailed(const std::string& reason) override { inner_->PresenterFailed(reason); }
    const telvor::PriorityGrant& Granted() const { return granted_; }

private:
    std::unique_ptr<telvor::Workstation> inner_;
    const Options& options_;
    telvor::PriorityGrant granted_;
};

struct InputSample {
    std::optional<double> serverToHandlerMs;
    // Filled in by SendInput once the event has arrived. It stays 0 for keys sent elsewhere, such
    // as F1 and Enter, and PrintInput passes over those.
    double sentToHandlerMs = 0;
};

// Sees each input event just before the window's handler for it.
class InputWatch : public QObject {
public:
    InputWatch(telvor::TForm1& form, std::function<void()> seen) : form_(form), seen_(std::move(seen)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        // Qt gives a key first to the window's QWindow and then to the widgets. Looking at the
        // QWindow alone counts a press once.
        if (type == QEvent::KeyPress && watched == form_.windowHandle()) {
            Keep(keys, keysNs, *static_cast<QInputEvent*>(event));
        } else if (type == QEvent::MouseButtonRelease &&
                   qobject_cast<telvor::StaticText*>(watched) != nullptr) {
            Keep(clicks, clicksNs, *static_cast<QInputEvent*>(event));
        }
        // Returning true would swallow the event; the window has to handle it as usual.
        return false;
    }

    std::vector<InputSample> keys;
    std::vector<std::int64_t> keysNs;
    std::vector<InputSample> clicks;
    std::vector<std::int64_t> clicksNs;

private:
    void Keep(std::vector<InputSample>& samples, std::vector<std::int64_t>& times, const QInputEvent& event) {
        // Read first, so that the bookkeeping below is not part of the latency.
        const std::int64_t now = bench::NowNs();
        InputSample sample;
        sample.serverToHandlerMs = ServerTimeTo(static_cast<std::uint32_t>(event.timestamp()), now);
        samples.push_back(sample);
        times.push_back(now);
        // Called last, because the waiting condition looks at the lengths of the lists just
        // extended.
        seen_();
    }

    telvor::TForm1& form_;
    std::function<void()> seen_;
};

// The moment of each wake-up of the exposure timer's precise timer. Installed on the
// application, so it sees every event first.
class TickWatch : public QObject {
public:
    explicit TickWatch(QObject* preciseTimer) : timer_(preciseTimer) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The application's filter sees timer events for all objects in this thread, so the target
        // is compared as well.
        if (event->type() == QEvent::Timer && watched == timer_) {
            lastWakeNs = bench::NowNs();
        }
        return false;
    }

    std::int64_t lastWakeNs = 0;

private:
    QObject* timer_;
};

// Plays operator and subject for the real window. RunExamination sends keys and clicks through the
// X server and waits in nested event loops; the tick, the recorder and the input watch call
// Recheck(), which ends a wait once its condition holds. Clock, generator, workstation and
// collected samples live on from one examination to the next, while the window is new.
class Bench {
public:
    explicit Bench(const Options& options) : options_(options) {}

    int Run() {
        if (!input_.Ok()) {
            std::fprintf(stderr, "bench: no X display with XTest (is DISPLAY set?)\n");
            return 1;
        }
        workstation_ = std::make_unique<BenchWorkstation>(telvor::CreatePlatformWorkstation(), options_);
        // The input mode needs a single answer panel, so one examination is enough.
        if (options_.input) {
            return RunExamination() ? 0 : 1;
        }
        // An examination gives at most kSets samples, so more are run until the number asked for
        // is reached. A failed one ends the whole run without a summary.
        while (static_cast<int>(exposures_.size()) < options_.exposures) {
            if (!RunExamination()) {
                return 1;
            }
        }
        PrintExposures();
        return 0;
    }

private:
    // One examination with a fresh window, as one run of the program has.
    bool RunExamination() {
        // The recorder and the gate are declared before the window and so are destroyed after it.
        CapturingRecorder recorder;
        telvor::FixedOperatorGate gate;
        telvor::TForm1 form(
            {clock_, random_, telvor::SystemRegionalFormats(), *workstation_, gate, recorder});
        telvor::TAboutBox about(form);
        form.SetAboutBox(&about);

        // How many exposures have ended. The variables after it hold the readings of the latest
        // tick, copied because the clock goes on to overwrite its own.
        int ticks = 0;
        std::int64_t offsetNs = 0;
        std::int64_t answerTimeNs = 0;
        std::int64_t lastWakeNs = 0;
        std::int64_t deadlineNs = 0;
        // The exposure timer runs on a QTimer of its own, found here as its child; that inner
        // timer receives the wake-ups.
        TickWatch tickWatch(
            form.findChild<telvor::ExposureTimer*>(QStringLiteral("Timer"))->findChild<QTimer*>());
        qApp->installEventFilter(&tickWatch);
        QObject::connect(
            form.findChild<telvor::ExposureTimer*>(QStringLiteral("Timer")), &telvor::ExposureTimer::Tick,
            &form, [&] {
                // connected after the window's own handler: its last two readings are the offset
                // and the start of the answer time
                offsetNs = clock_.PreviousNs();
                answerTimeNs = clock_.LastNs();
                lastWakeNs = tickWatch.lastWakeNs;
                deadlineNs =
                    form.findChild<telvor::ExposureTimer*>(QStringLiteral("Timer"))->Deadline().count();
                ++ticks;
                Recheck();
            });
        InputWatch inputWatch(form, [this] { Recheck(); });
        qApp->installEventFilter(&inputWatch);

        form.ShowMaximised();
        form.activateWindow();
        // Keys sent through XTest go to the window with the focus, so nothing may be sent before
        // this holds. No event source calls Recheck() for it, hence the polling every 10 ms.
        if (!WaitUntil(
                [&] {
                    return form.windowHandle() != nullptr && form.windowHandle()->isExposed() &&
                           QGuiApplication::focusWindow() == form.windowHandle();
                },
                10000, 10)) {
            std::fprintf(stderr, "bench: the main window was not shown with the keyboard focus\n");
            return false;
        }
        // Started once the window is on the screen and before the first exposure, so that the
        // stimulus frame is among the drawings it sees.
        bench::DamageWatcher damage;
        if (!damage.Start(static_cast<unsigned long>(form.winId()))) {
            std::fprintf(stderr, "bench: the X server has no DAMAGE extension\n");
            return false;
        }

        // The operator's part, straight through the handlers.
        about.OKButtonClick();
        form.findChild<QLineEdit*>(QStringLiteral("EditUser"))->setText(QStringLiteral("B-001"));
        form.findChild<QLineEdit*>(QStringLiteral("EditPassword"))
            ->setText(QString::fromUtf8("Бенчмарк Б.Б."));
        form.BtnEnterClick();
        // The stage is how the bench learns that the form was accepted.
        if (form.ExamStage() != telvor::kStageInstruction) {
            std::fprintf(stderr, "bench: the registration was not accepted\n");
            return false;
        }
        Pace(300);

        // The subject's part, through the X server.
        // When the key that began the exposure in progress was sent, and when the last key was.
        std::int64_t exposureKeyNs = 0;
        // Two times are needed because one Enter both ends a set and starts the next. F1 at t0 is
        // copied to exposureKeyNs when the test starts. Enter at t1 sets startSentNs before the
        // set is reported, so the report still finds its stimulus frame from t0 and moves on to t1
        // at its end.
        std::int64_t startSentNs = 0;
        std::int64_t onsetNs = 0;
        int setsFinished = 0;
        recorder.onTestStarted = [&] {
            // Relies on the onset being the window's last clock reading before it reports the
            // start.
            onsetNs = clock_.LastNs();
            exposureKeyNs = startSentNs;
            Recheck();
        };
        // Works out the figures of the set that has ended and then, at the end, makes this Enter
        // the start of the next one. The order matters: the readings of the old exposure are
        // overwritten there.
        recorder.onSetFinished = [&](const telvor::SetRecord& set) {
            ExposureSample sample;
            sample.set = set.set;
            const double interval = options_.intervalMs;
            if (set.exposure) {
                // With an onset at 7,000 ms, an offset at 12,016 ms and an interval of 5,000 ms
                // this gives +16.
                sample.recordedMs =
                    static_cast<double>((set.exposure->offsetMs - set.exposure->onsetMs).count()) - interval;
                // the readings kept are those of this exposure, or the precise figures are not shown
                if (onsetNs / 1'000'000 == set.exposure->onsetMs.time_since_epoch().count() &&
                    offsetNs / 1'000'000 == set.exposure->offsetMs.time_since_epoch().count()) {
                    // Differs from the recorded figure by less than a millisecond, the effect of
                    // rounding both readings down. From 1000.9 to 6001.1 ms at an interval of 5000
                    // the record says +1 and this says +0.2.
                    sample.preciseMs = NsToMs(offsetNs - onsetNs) - interval;
                    // Positive when the timer aimed at a moment before onset + interval, negative
                    // when after it.
                    sample.leadMs = NsToMs(
                        onsetNs + static_cast<std::int64_t>(options_.intervalMs) * 1'000'000 - deadlineNs);
                    // A wake-up from before the onset belongs to something earlier, and the
                    // figures that depend on it stay empty.
                    if (lastWakeNs > onsetNs) {
                        // Counts from the later of the two, because waiting out the rest of the
                        // interval is no delay. Deadline 100.0 ms, wake-up 98.5 and answer frame
                        // 100.2 give a wake figure of -1.5 and a delay of 0.2.
                        const std::int64_t tickNs = std::max(lastWakeNs, deadlineNs);
                        sample.wakeMs = NsToMs(lastWakeNs - deadlineNs);
                        sample.tickToOffsetMs = NsToMs(offsetNs - tickNs);
                        if (answerTimeNs >= offsetNs) {
                            sample.stepsMs = NsToMs(answerTimeNs - offsetNs);
                        }
                    }
                }
            }
            // Both stamps are needed; an exposure timed without the display's refreshes leaves
            // these figures empty.
            if (set.exposure && set.exposure->onsetRefresh && set.exposure->offsetRefresh) {
                const telvor::RefreshStamp& on = *set.exposure->onsetRefresh;
                const telvor::RefreshStamp& off = *set.exposure->offsetRefresh;
                sample.refreshes = static_cast<std::int64_t>(off.counter - on.counter);
                // Stamps are in microseconds, hence the division by 1000 before the interval is
                // taken off.
                sample.presentedMs =
                    static_cast<double>((off.time - on.time).count()) / 1000.0 - options_.intervalMs;
                if (set.exposure->refreshPeriodNs) {
                    // Zero is on target and positive is late. At a period of 16,666,667 ns an
                    // interval of 5000 ms is 300 refreshes, so 301 counted between the frames give
                    // 1.
                    sample.refreshesLate =
                        *sample.refreshes -
                        telvor::RefreshesFor(std::chrono::milliseconds(options_.intervalMs),
                                             std::chrono::nanoseconds(*set.exposure->refreshPeriodNs));
                }
            }
            // The first drawing after the key was sent is taken for the stimulus frame.
            const auto onsetFrame = damage.FirstFrom(exposureKeyNs);
            if (onsetFrame) {
                // The interval in milliseconds times 500,000 is half of it in nanoseconds. Looking
                // from half-way on, 2.5 s after the onset for 5000 ms, passes over further drawing
                // of the stimulus and still comes well before the answer frame is due.
                const auto offsetFrame = damage.FirstFrom(
                    onsetFrame->receivedNs + static_cast<std::int64_t>(options_.intervalMs) * 500'000);
                if (offsetFrame) {
                    sample.serverMs =
                        static_cast<double>(ServerMsBetween(onsetFrame->serverMs, offsetFrame->serverMs)) -
                        interval;
                }
            }
            // Both times come from the window's own record. They are cut to 32 bits so that
            // ServerMsBetween can take the difference across a wrap of the server's clock.
            if (set.enterEventMs && set.enterHandlerMs) {
                const auto handlerLow = static_cast<std::uint32_t>(
                    static_cast<std::uint64_t>(set.enterHandlerMs->time_since_epoch().count()));
                recordedEnterMs_.push_back(static_cast<double>(ServerMsBetween(
                    static_cast<std::uint32_t>(static_cast<std::uint64_t>(set.enterEventMs->count())),
                    handlerLow)));
            }
            // sets 2 to 5 start here: this Enter's reading came last
            onsetNs = clock_.LastNs();
            exposureKeyNs = startSentNs;
            // Sets beyond the number asked for are dropped, and the input mode keeps none.
            if (!options_.input && static_cast<int>(exposures_.size()) < options_.exposures) {
                exposures_.push_back(sample);
                // Comes after the push, as the heading is printed when the list holds exactly one
                // sample.
                PrintExposure(sample);
            }
            ++setsFinished;
            Recheck();
        };

        form.SetExposureInterval(std::chrono::milliseconds(options_.intervalMs));
        // Set before the key goes out, because the handlers that copy it run during the wait
        // below.
        startSentNs = bench::NowNs();
        input_.Press(bench::FakeInput::Key::F1);
        if (!WaitUntil([&] { return form.ExamStage() == telvor::kStageTest; }, 5000)) {
            std::fprintf(stderr, "bench: F1 did not start the test (keyboard focus?)\n");
            return false;
        }

        for (int set = 1; set <= kSets; ++set) {
            // The limit is the interval plus ten seconds of grace. The count cannot run past the
            // set meanwhile, since the next exposure starts with an Enter that has not been sent.
            if (!WaitUntil([&] { return ticks == set; }, options_.intervalMs + 10000)) {
                std::fprintf(stderr, "bench: the exposure of set %d did not end\n", set);
                return false;
            }
            // The events are sent while the answer panel of the first set is up, so that there are
            // cells to click.
            if (options_.input && set == 1) {
                if (!SendInput(form, inputWatch)) {
                    return false;
                }
            }
            // Worked out before Enter, whose handler adds the sample; the + 1 stands for the set
            // in progress. With 10 asked for and 9 kept, this Enter is the last and the remaining
            // sets are not run.
            const bool enough =
                !options_.input && static_cast<int>(exposures_.size()) + 1 >= options_.exposures;
            // let the answer panel settle as a subject would, then Enter
            Pace(200);
            startSentNs = bench::NowNs();
            input_.Press(bench::FakeInput::Key::Enter);
            if (!WaitUntil([&] { return setsFinished == set; }, 5000)) {
                std::fprintf(stderr, "bench: Enter did not end set %d\n", set);
                return false;
            }
            if (enough || options_.input) {
                break;
            }
        }
        if (options_.input) {
            PrintInput(inputWatch);
        }
        qApp->removeEventFilter(&tickWatch);
        qApp->removeEventFilter(&inputWatch);
        damage.Stop();
        return true;
    }

    // Key presses (Esc: nothing at stage 3) and clicks on the answer cells, one at a time.
    bool SendInput(telvor::TForm1& form, InputWatch& watch) {
        for (int i = 0; i < options_.events; ++i) {
            // The count before sending; the wait is over when it has grown.
            const std::size_t keys = watch.keys.size();
            const std::int64_t keySent = bench::NowNs();
            input_.Press(bench::FakeInput::Key::Escape);
            if (!WaitUntil([&] { return watch.keys.size() > keys; }, 5000)) {
                std::fprintf(stderr, "bench: a key press did not arrive\n");
                return false;
            }
            // Uses the moment noted in the event filter, not the end of the wait, so leaving the
            // nested loop adds nothing.
            watch.keys.back().sentToHandlerMs = NsToMs(watch.keysNs.back() - keySent);
            Pace(10);

            // The cells are named from 1: i = 0 takes AnswerCells[1], and after kPanelCells clicks
            // it starts over.
            auto* cell = form.findChild<telvor::StaticText*>(
                QStringLiteral("AnswerCells[%1]").arg(i % telvor::kPanelCells + 1));
            // The fake click is given in screen coordinates, so the cell's centre is converted
            // from its own.
            const QPoint centre = cell->mapToGlobal(cell->rect().center());
            const std::size_t clicks = watch.clicks.size();
            const std::int64_t clickSent = bench::NowNs();
            input_.Click(centre.x(), centre.y());
            if (!WaitUntil([&] { return watch.clicks.size() > clicks; }, 5000)) {
                std::fprintf(stderr, "bench: a click did not arrive\n");
                return false;
            }
            watch.clicks.back().sentToHandlerMs = NsToMs(watch.clicksNs.back() - clickSent);
            Pace(10);
        }
        return true;
    }

    // Runs the event loop until done() holds: re-checked whenever an event source calls
    // Recheck(), and every pollMs when nothing else would say so.
    bool WaitUntil(const std::function<bool()>& done, int timeoutMs, int pollMs = 0) {
        // What is waited for may already have happened, and then no further event would come to
        // end the loop.
        if (done()) {
            return true;
        }
        QEventLoop loop;
        QTimer guard;
        // Ends the loop at the time limit; the caller learns of it from the last line, where the
        // condition is still false.
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        guard.start(timeoutMs);
        QTimer poller;
        if (pollMs > 0) {
            QObject::connect(&poller, &QTimer::timeout, &loop, [&] {
                if (done()) {
                    loop.quit();
                }
            });
            poller.start(pollMs);
        }
        // Set aside and put back below, so that a wait started from within another does not lose
        // the outer one's check. The new check refers to local variables and must not stay in
        // recheck_ after this function returns.
        std::function<void()> previous = std::move(recheck_);
        recheck_ = [&] {
            if (done()) {
                loop.quit();
            }
        };
        loop.exec();
        recheck_ = std::move(previous);
        // Asked again instead of remembering why the loop ended, so a condition met just at the
        // time limit still counts.
        return done();
    }

    void Recheck() {
        // Empty when nobody is waiting, as when an event arrives during Pace().
        if (recheck_) {
            recheck_();
        }
    }

    // Lets time pass with the event loop running, as between a subject's actions.
    void Pace(int ms) {
        QEventLoop loop;
        // A precise timer, as Qt's default one may be off by a few per cent. Recheck() does not
        // touch this loop, so events cannot cut the pause short.
        QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // The format must take exactly one double; text beyond 31 characters would be cut off.
    static std::string Figure(const std::optional<double>& value, const char* format) {
        if (!value) {
            return "-";
        }
        char text[32];
        std::snprintf(text, sizeof text, format, *value);
        return text;
    }

    void PrintExposure(const ExposureSample& s) {
        // The heading waits for the first sample, so that it can show the priority granted during
        // the run.
        if (exposures_.size() == 1) {
            const telvor::PriorityGrant& granted = workstation_->Granted();
            std::printf("exposure accuracy, %s: offset - onset - %d ms (priority: %s, %s)\n",
                        options_.label.c_str(), options_.intervalMs, granted.kind.c_str(),
                        granted.detail.c_str());
            std::printf("  %3s %9s %10s %9s %9s %11s %10s %11s %15s %9s\n", "set", "recorded", "precise",
                        "DAMAGE", "refreshes", "presented", "lead", "timer wake", "tick to offset", "steps");
        }
        std::printf(
            "  %3d %9s %10s %9s %9s %11s %10s %11s %15s %9s\n", s.set,
            Figure(s.recordedMs, "%+.0f ms").c_str(), Figure(s.preciseMs, "%+.3f ms").c_str(),
            Figure(s.serverMs, "%+.0f ms").c_str(),
            Figure(s.refreshes ? std::optional<double>(static_cast<double>(*s.refreshes)) : std::nullopt,
                   "%.0f")
                .c_str(),
            Figure(s.presentedMs, "%+.3f ms").c_str(), Figure(s.leadMs, "%.3f ms").c_str(),
            Figure(s.wakeMs, "%+.3f ms").c_str(), Figure(s.tickToOffsetMs, "%.3f ms").c_str(),
            Figure(s.stepsMs, "%.3f ms").c_str());
        std::fflush(stdout);
    }

    void PrintExposures() {
        // One list for each line of the summary. A sample adds to a list where it has that figure,
        // so the n printed can differ from line to line.
        std::vector<double> recorded, precise, server, presented, refreshes, late, wake, lead, tick, steps;
        for (const ExposureSample& s : exposures_) {
            const auto real = [](const std::optional<std::int64_t>& v) {
                return v ? std::optional<double>(static_cast<double>(*v)) : std::nullopt;
            };
            for (auto [value, into] :
                 {std::pair{s.recordedMs, &recorded}, std::pair{s.preciseMs, &precise},
                  std::pair{s.serverMs, &server}, std::pair{s.presentedMs, &presented},
                  std::pair{real(s.refreshes), &refreshes}, std::pair{real(s.refreshesLate), &late},
                  std::pair{s.wakeMs, &wake}, std::pair{s.leadMs, &lead}, std::pair{s.tickToOffsetMs, &tick},
                  std::pair{s.stepsMs, &steps}}) {
                if (value) {
                    into->push_back(*value);
                }
            }
        }
        std::printf("\nexposure error, %s, %zu exposures of %d ms:\n", options_.label.c_str(),
                    exposures_.size(), options_.intervalMs);
        PrintSummaryHeader();
        PrintSummary("as recorded (onset_ms, offset_ms)", recorded, "ms");
        PrintSummary("the same readings to the microsecond", precise, "ms");
        PrintSummary("X server DAMAGE, stimulus frame to answer frame", server, "ms");
        PrintSummary("X server Present, frame to frame", presented, "ms");
        PrintSummary("X server Present, refreshes counted", refreshes, "");
        PrintSummary("  of which past the target refresh", late, "");
        PrintSummary("timer's last wake-up against the deadline", wake, "ms");
        PrintSummary("deadline or wake-up to the answer frame", tick, "ms");
        PrintSummary("answer frame to the start of the answer time", steps, "ms");
        PrintSummary("lead: deadline before onset + interval by", lead, "ms");
    }

    void PrintInput(const InputWatch& watch) {
        // Picks one of the two latencies. The server's may be missing, and a sent time of 0 marks
        // a key that SendInput did not send, so the server figures for keys can include F1 and
        // Enter where the others do not.
        auto figures = [](const std::vector<InputSample>& samples, bool server) {
            std::vector<double> values;
            for (const InputSample& s : samples) {
                if (server && s.serverToHandlerMs) {
                    values.push_back(*s.serverToHandlerMs);
                } else if (!server && s.sentToHandlerMs > 0) {
                    values.push_back(s.sentToHandlerMs);
                }
            }
            return values;
        };
        std::printf("input latency, %s: %zu key presses, %zu clicks on answer cells\n",
                    options_.label.c_str(), watch.keys.size(), watch.clicks.size());
        PrintSummaryHeader();
        PrintSummary("key: X server timestamp to handler", figures(watch.keys, true), "ms");
        PrintSummary("click: X server timestamp to handler", figures(watch.clicks, true), "ms");
        PrintSummary("key: XTest request sent to handler", figures(watch.keys, false), "ms");
        PrintSummary("click: XTest request sent to handler", figures(watch.clicks, false), "ms");
        PrintSummary("Enter as recorded (enter_event_ms to handler)", recordedEnterMs_, "ms");
        // One key is enough to tell, as they all carry times from the same server clock.
        if (!watch.keys.empty() && !watch.keys.front().serverToHandlerMs) {
            std::printf("  (this X server's timestamps are not on the monotonic clock: no server figures)\n");
        }
    }

    Options options_;
    TracingClock clock_;
    telvor::Mt19937Source random_;
    std::unique_ptr<BenchWorkstation> workstation_;
    bench::FakeInput input_;
    // The check of the wait in progress, or empty.
    std::function<void()> recheck_;
    std::vector<ExposureSample> exposures_;
    std::vector<double> recordedEnterMs_;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    if (argc < 2) {
        return false;
    }
    const std::string mode = argv[1];
    if (mode != "exposure" && mode != "input") {
        return false;
    }
    options.input = mode == "input";
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        const char* value = argv[i + 1];
        if (arg == "--exposures") {
            options.exposures = std::max(1, std::atoi(value));
        } else if (arg == "--events") {
            options.events = std::max(1, std::atoi(value));
        } else if (arg == "--interval") {
            // Values below 100 ms, and text that atoi reads as 0, become 100.
            options.intervalMs = std::max(100, std::atoi(value));
        } else if (arg == "--label") {
            options.label = value;
        } else if (arg == "--priority" && (std::string(value) == "on" || std::string(value) == "off")) {
            options.priority = std::string(value) == "on";
        } else if (arg == "--frames" && (std::string(value) == "refresh" || std::string(value) == "timer")) {
            options.refreshes = std::string(value) == "refresh";
        } else {
            return false;
        }
    }
    // Program name, mode and pairs make an even count. An option without its value, as in
    // "exposure --label" with a count of 3, is passed over by the loop and refused here.
    return argc % 2 == 0;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s exposure [--exposures N] [--interval MS] [--label TEXT]\n"
                     "                [--priority on|off] [--frames refresh|timer]\n"
                     "       %s input [--events N] [--interval MS] [--label TEXT]\n",
                     argv[0], argv[0]);
        return 2;
    }
    // Qt is shown the program's name alone, so it does not look at the bench's options. The
    // variable has to live as long as the application, which keeps a reference to it.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    telvor::SetUpApplication(app);
    std::setlocale(LC_ALL, "");
    // Declared after the application and so destroyed before it.
    Bench bench(options);
    return bench.Run();
}
