// How early each exposure's tick comes: by what the window measured its frames to
// cost, so that the answer panel replaces the numbers 15000 ms after they appeared.
// Frame costs are played by the scripted clock: a paint, or a workstation call
// inside a handler, lets time pass. And the shorter interval tests may ask for.

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QGroupBox>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "form_harness.h"
#include "ui/exposure_schedule.h"
#include "ui/exposure_timer.h"
#include "ui/workstation/frame_presenter.h"

namespace telvor::testing {
namespace {

using namespace std::chrono_literals;

std::chrono::nanoseconds SteadyNow() {
    return std::chrono::nanoseconds(QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs());
}

// The first paint after Arm() takes `cost` on the scripted clock.
class PaintCost final : public QObject {
public:
    PaintCost(ScriptedClock& clock, std::chrono::milliseconds cost) : clock_(clock), cost_(cost) {
        qApp->installEventFilter(this);
    }
    ~PaintCost() override { qApp->removeEventFilter(this); }
    void Arm() { armed = true; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (armed && event->type() == QEvent::Paint) {
            armed = false;
            clock_.Advance(cost_);
        }
        return QObject::eventFilter(watched, event);
    }

    bool armed = false;

private:
    ScriptedClock& clock_;
    std::chrono::milliseconds cost_;
};

class ExposureLead : public ::testing::Test {
protected:
    void SetUp() override { h.Register(QStringLiteral("12"), QString::fromUtf8("Иванов И.И.")); }

    // The deadline of the exposure begun by `start`: its interval less `lead` after it.
    template <typename Action> void ExpectDeadlineAfter(Action start, std::chrono::microseconds lead) {
        const std::chrono::nanoseconds before = SteadyNow();
        start();
        const std::chrono::nanoseconds after = SteadyNow();
        const std::chrono::milliseconds interval = Named<ExposureTimer>(h.Form(), "Timer")->Interval();
        EXPECT_TRUE(Named<ExposureTimer>(h.Form(), "Timer")->IsActive());
        EXPECT_EQ(Named<ExposureTimer>(h.Form(), "Timer")->Lead(), lead);
        EXPECT_GE(Named<ExposureTimer>(h.Form(), "Timer")->Deadline(), before + interval - lead);
        EXPECT_LE(Named<ExposureTimer>(h.Form(), "Timer")->Deadline(), after + interval - lead);
    }

    FormHarness h;
};

// Before any answer frame: the stimulus frame, and the answer phase's steps at most the spread.
TEST_F(ExposureLead, TheFirstTickComesEarlyByTheStimulusFramesCostAndTheSpread) {
    PaintCost paint(h.clock, 3ms);
    paint.Arm();
    const ClockTime beforeF1 = h.clock.monotonic;
    ExpectDeadlineAfter([&] { h.Key(Qt::Key_F1); }, 3ms + kFrameCostSpread);
    EXPECT_FALSE(paint.armed) << "F1 painted no frame";
    h.EndExposure();
    h.Key(Qt::Key_Return);
    ASSERT_EQ(h.Form().Exam().Saved().sets.size(), 1u);
    // The onset is read once the stimulus frame is out.
    ASSERT_TRUE(h.Form().Exam().Saved().sets[0].exposure.has_value());
    EXPECT_EQ(h.Form().Exam().Saved().sets[0].exposure->onsetMs, beforeF1 + 3ms);
}

// Sets 2 to 5: the cost of the last answer frame, within the spread of the cheapest
// frame seen, plus what passed between the stimulus frame and the start of the timer.
struct SetCosts {
    std::chrono::milliseconds answerFrame; // from the tick to the answer frame being out
    std::chrono::microseconds nextLead;
};

TEST_F(ExposureLead, LaterTicksComeEarlyByTheLastAnswerFramesCost) {
    constexpr std::chrono::milliseconds kStimulusFrame = 3ms;
    constexpr std::chrono::milliseconds kOnsetToStart = 1ms; // the cursor is hidden between the two
    const std::vector<SetCosts> sets = {
        {4ms, 4ms + 1ms},  // the last frame
        {12ms, 4ms + 1ms}, // a slow frame: the cheapest (3 ms) and the spread (1 ms)
        {3ms, 3ms + 1ms},  // cheaper than ever
        {50ms, 4ms + 1ms}, // a stall
    };
    h.workstation.onCall = [&](const std::string& call) {
        // The step between the stimulus frame and the start of the timer.
        if (call == "SetCursorShown(false)") {
            h.clock.Advance(kOnsetToStart);
        }
    };
    PaintCost paint(h.clock, kStimulusFrame);
    paint.Arm();
    ExpectDeadlineAfter([&] { h.Key(Qt::Key_F1); }, kStimulusFrame + kFrameCostSpread);
    for (std::size_t i = 0; i < sets.size(); ++i) {
        SCOPED_TRACE(i + 1);
        // What the tick costs before its frame is out: here the frame is drawn at the tick.
        PaintCost answerFrame(h.clock, sets[i].answerFrame);
        answerFrame.Arm();
        h.EndExposure();
        EXPECT_FALSE(answerFrame.armed) << "the tick painted no frame";
        ExpectDeadlineAfter([&] { h.Key(Qt::Key_Return); }, sets[i].nextLead);
        const SetRecord& done = h.Form().Exam().Saved().sets.back();
        ASSERT_TRUE(done.exposure.has_value());
        // As the clock saw it: the interval, the cursor hidden after the onset, the frame.
        EXPECT_EQ(done.exposure->offsetMs - done.exposure->onsetMs,
                  kExposure + kOnsetToStart + sets[i].answerFrame);
    }
}

TEST(ExposureInterval, AShorterOneRunsEveryExposureOnTheRealTimer) {
    FormHarness h;
    TForm1& form = h.Form();
    form.SetExposureInterval(40ms);
    h.Register(QStringLiteral("12"), QString::fromUtf8("Иванов И.И."));
    h.Key(Qt::Key_F1);
    for (int n = 1; n <= kSets; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Named<ExposureTimer>(form, "Timer")->Interval(), 40ms);
        EXPECT_FALSE(Named<QPushButton>(form, "bbEnter")->isEnabled());
        // The tick itself ends the exposure; nothing calls the handler for it.
        ASSERT_TRUE(WaitUntil([&] { return Named<QPushButton>(form, "bbEnter")->isEnabled(); }));
        EXPECT_TRUE(form.KeyHandlerAttached());
        h.Key(Qt::Key_Return);
    }
    EXPECT_EQ(form.ExamStage(), kStageFinished);
    EXPECT_EQ(form.Exam().Saved().sets.size(), static_cast<std::size_t>(kSets));
}

QImage Screen(TForm1& form) {
    return form.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Marks a few answer cells, as a subject would, so that the next set starts from red cells.
void MarkSome(FormHarness& h, int set) {
    for (int p : {set, set + 7, 36 - set}) {
        h.ClickCell(p);
    }
}

// The frame made ready during the exposure is the screen the tick's steps leave, pixel
// for pixel, in every set; and making it ready changes nothing on the screen shown.
TEST(AnswerFrame, IsTheScreenAfterTheTickInEverySet) {
    FormHarness h;
    TForm1& form = h.Form();
    h.Register(QStringLiteral("12"), QString::fromUtf8("Иванов И.И."));
    h.Key(Qt::Key_F1);
    for (int n = 1; n <= kSets; ++n) {
        SCOPED_TRACE(n);
        const QImage stimulus = Screen(form);
        emit Named<ExposureTimer>(form, "Timer")->Prepare();
        EXPECT_EQ(Screen(form), stimulus) << "preparing showed something";
        EXPECT_FALSE(Named<QPushButton>(form, "bbEnter")->isEnabled());
        const QImage prepared = form.AnswerFrame().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(prepared.size(), stimulus.size());
        EXPECT_NE(prepared, stimulus);
        h.EndExposure();
        EXPECT_TRUE(Named<QPushButton>(form, "bbEnter")->isEnabled());
        EXPECT_EQ(Named<QGroupBox>(form, "gbESum")->title(), QStringLiteral("Панель ответов [%1]").arg(n));
        const QImage after = Screen(form);
        EXPECT_EQ(after, prepared) << "the steps changed the screen the frame showed";
        EXPECT_EQ(form.AnswerFrame().convertToFormat(QImage::Format_RGB32), prepared);
        MarkSome(h, n);
        h.Key(Qt::Key_Return);
    }
}

// With the real timer the frame is prepared ahead of the tick, and the one that goes out
// is still the screen after it.
TEST(AnswerFrame, ComesAheadOfTheRealTick) {
    FormHarness h;
    TForm1& form = h.Form();
    form.SetExposureInterval(150ms);
    h.Register(QStringLiteral("12"), QString::fromUtf8("Иванов И.И."));
    int prepared = 0;
    int ticked = 0;
    QObject::connect(Named<ExposureTimer>(form, "Timer"), &ExposureTimer::Prepare, &form, [&] {
        EXPECT_EQ(prepared, ticked);
        ++prepared;
    });
    QObject::connect(Named<ExposureTimer>(form, "Timer"), &ExposureTimer::Tick, &form, [&] { ++ticked; });
    h.Key(Qt::Key_F1);
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(WaitUntil([&] { return Named<QPushButton>(form, "bbEnter")->isEnabled(); }));
        EXPECT_EQ(prepared, n);
        EXPECT_EQ(Screen(form), form.AnswerFrame().convertToFormat(QImage::Format_RGB32));
        MarkSome(h, n);
        h.Key(Qt::Key_Return);
    }
}

// The test runs raised from F1 to the closing screen, and the results say what was granted.
TEST(ExposurePriority, RaisedAtTheStartRecordedAndRestoredAtTheClosingScreen) {
    FormHarness h;
    TForm1& form = h.Form();
    h.workstation.grant = PriorityGrant{"realtime", "SCHED_FIFO 1"};
    h.Register(QStringLiteral("12"), QString::fromUtf8("Иванов И.И."));
    EXPECT_EQ(h.workstation.priorityRaised, 0);
    h.Key(Qt::Key_F1);
    EXPECT_EQ(h.workstation.priorityRaised, 1);
    ASSERT_TRUE(form.Exam().Saved().timing.has_value());
    EXPECT_EQ(form.Exam().Saved().timing->priority, "realtime");
    EXPECT_EQ(form.Exam().Saved().timing->priorityDetail, "SCHED_FIFO 1");
    for (int n = 1; n <= kSets; ++n) {
        h.EndExposure();
        EXPECT_EQ(h.workstation.priorityRestored, 0) << "set " << n;
        h.Key(Qt::Key_Return);
    }
    EXPECT_EQ(form.ExamStage(), kStageFinished);
    EXPECT_EQ(h.workstation.priorityRestored, 1);
    EXPECT_EQ(h.recorder.calls.back().data.timing, form.Exam().Saved().timing);
}

// A display that counts its refreshes: a frame shown now appears at the next refresh,
// a queued one at the refresh asked for; one step may be told to refuse. Its window is
// the size of the frames it is given unless `window` says otherwise, as when the window
// manager has resized it and the window has not heard yet; a frame of another size is
// refused, as the X server's is. Each call may resize it, through `onCall`. Its refreshes
// are on the window's clock: a frame shown now is out at the clock's reading, and the
// refreshes go on at the period from there.
class ScriptedPresenter final : public FramePresenter {
public:
    ScriptedPresenter(std::chrono::nanoseconds period, ScriptedClock& clock)
        : period_(period), clock_(clock) {}

    Result<RefreshStamp> PresentNow(const FramePixels& frame, std::chrono::milliseconds) override {
        Call("PresentNow");
        offered_ = FrameSize{frame.width, frame.height};
        if (refuse == "PresentNow") {
            return Problem{ProblemCode::WriteFailed, "", "scripted refusal"};
        }
        if (!Fits(frame)) {
            return Problem{ProblemCode::WriteFailed, "", "scripted misfit"};
        }
        // Whatever time passed since the last frame, the refreshes went on.
        shown_ = RefreshStamp{shown_.counter + 1000, clock_.MonotonicFine().time_since_epoch()};
        frames.push_back(Copy(frame));
        return shown_;
    }
    Status Queue(const FramePixels& frame, std::uint64_t counter) override {
        Call("Queue");
        offered_ = FrameSize{frame.width, frame.height};
        if (refuse == "Queue") {
            return Problem{ProblemCode::WriteFailed, "", "scripted refusal"};
        }
        if (!Fits(frame)) {
            return Problem{ProblemCode::WriteFailed, "", "scripted misfit"};
        }
        queued_ = counter;
        frames.push_back(Copy(frame));
        return {};
    }
    Result<RefreshStamp> WaitQueued(std::chrono::milliseconds) override {
        Call("WaitQueued");
        if (refuse == "WaitQueued" || !queued_) {
            return Problem{ProblemCode::WriteFailed, "", "scripted refusal"};
        }
        const RefreshStamp out = At(*queued_);
        queued_.reset();
        return out;
    }
    void NoteRefresh(std::uint64_t counter) override {
        Call("NoteRefresh");
        notes.push_back(counter);
    }
    // Rough until a noted refresh has been heard of, when it is given.
    std::optional<std::chrono::nanoseconds> RefreshPeriod() override {
        return rough && notes.empty() ? *rough : period_;
    }
    std::uint64_t PeriodSpan() override { return 100'000; }
    Result<FrameSize> WindowSize() override {
        Call("WindowSize");
        return window.value_or(offered_);
    }

    std::vector<std::string> calls;
    std::optional<FrameSize> window;
    std::function<void(const std::string&)> onCall;
    std::vector<std::uint64_t> notes;
    std::vector<QImage> frames;
    std::string refuse;
    std::optional<std::chrono::nanoseconds> rough;

private:
    // A refresh after the last frame shown now.
    RefreshStamp At(std::uint64_t counter) const {
        const std::chrono::nanoseconds since = period_ * static_cast<std::int64_t>(counter - shown_.counter);
        return RefreshStamp{counter, shown_.time + std::chrono::round<std::chrono::microseconds>(since)};
    }
    void Call(const std::string& call) {
        calls.push_back(call);
        if (onCall) {
            onCall(call);
        }
    }
    bool Fits(const FramePixels& frame) const {
        return !window || (frame.width == window->width && frame.height == window->height);
    }
    static QImage Copy(const FramePixels& frame) {
        return QImage(frame.data, frame.width, frame.height, frame.stride, QImage::Format_RGB32).copy();
    }

    std::chrono::nanoseconds period_;
    ScriptedClock& clock_;
    RefreshStamp shown_{5'000, {}};
    std::optional<std::uint64_t> queued_;
    FrameSize offered_;
};

constexpr std::chrono::milliseconds kNoteAfter = kExposure * 2 / 3;

// Two thirds into the exposure, as the window's own timer would.
void NoteRefreshNow(FormHarness& h) {
    auto* note = h.Form().findChild<QTimer*>(QStringLiteral("PeriodNote"));
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(note->isActive()) << "no refresh is to be noted in this exposure";
    EXPECT_EQ(note->intervalAsDuration(), kNoteAfter);
    note->stop();
    h.clock.Advance(kNoteAfter);
    ASSERT_TRUE(QMetaObject::invokeMethod(note, "timeout"));
}

// The rest of an exposure in which a refresh was noted.
void EndNotedExposure(FormHarness& h) {
    h.clock.Advance(kExposure - kNoteAfter);
    h.Form().TimerTimer();
}

struct RefreshCase {
    const char* display;
    std::chrono::nanoseconds period;
    std::uint64_t refreshes;        // for 15000 ms
    std::uint64_t noted;            // after the onset: the refresh asked for 10000 ms in, a margin ahead
    std::chrono::microseconds lead; // of the tick: the refreshes' 15000 ms and their margin
};

class PresentedExposure : public ::testing::TestWithParam<RefreshCase> {};

// Each exposure's answer frame is aimed at the onset's refresh plus the refreshes of
// 15000 ms at the display's period, and the results keep both refreshes and the period.
// The tick comes that much early, and the refresh noted in between is a margin ahead.
TEST_P(PresentedExposure, AimsTheAnswerFrameAtTheRefreshesFor15000Ms) {
    const RefreshCase& c = GetParam();
    FormHarness h;
    TForm1& form = h.Form();
    ScriptedPresenter presenter(c.period, h.clock);
    h.workstation.presenter = &presenter;
    h.Register(QStringLiteral("12"), QString::fromUtf8("Иванов И.И."));
    h.Key(Qt::Key_F1);
    ASSERT_TRUE(form.Exam().Saved().timing.has_value());
    EXPECT_EQ(form.Exam().Saved().timing->frames, kFramesOnRefresh);
    EXPECT_EQ(form.Exam().Saved().timing->framesNote, "");
    for (int n = 1; n <= kSets; ++n) {
        SCOPED_TRACE(n);
        const QImage stimulus = Screen(form);
        EXPECT_EQ(presenter.frames.back(), stimulus) << "the stimulus frame is not the screen";
        EXPECT_EQ(Named<ExposureTimer>(form, "Timer")->Lead(), c.lead);
        NoteRefreshNow(h);
        emit Named<ExposureTimer>(form, "Timer")->Prepare();
        EXPECT_EQ(presenter.frames.back(), form.AnswerFrame().convertToFormat(QImage::Format_RGB32));
        EndNotedExposure(h);
        EXPECT_EQ(Screen(form), presenter.frames.back()) << "the steps changed the presented frame";
        MarkSome(h, n);
        h.Key(Qt::Key_Return);
        const SetRecord& done = form.Exam().Saved().sets.back();
        ASSERT_TRUE(done.exposure.has_value());
        ASSERT_TRUE(done.exposure->onsetRefresh.has_value());
        ASSERT_TRUE(done.exposure->offsetRefresh.has_value());
        EXPECT_EQ(done.exposure->offsetRefresh->counter - done.exposure->onsetRefresh->counter, c.refreshes);
        EXPECT_EQ(done.exposure->refreshPeriodNs, c.period);
        ASSERT_EQ(presenter.notes.size(), static_cast<std::size_t>(n));
        EXPECT_EQ(presenter.notes.back(), done.exposure->onsetRefresh->counter + c.noted);
    }
    const std::vector<std::string> perSet{"PresentNow", "NoteRefresh", "Queue", "WindowSize", "WaitQueued"};
    EXPECT_EQ(presenter.calls.size(), perSet.size() * kSets) << ::testing::PrintToString(presenter.calls);
    EXPECT_TRUE(h.workstation.presenterFailures.empty());
}

INSTANTIATE_TEST_SUITE_P(Displays, PresentedExposure,
                         ::testing::Values(RefreshCase{"60Hz", 16'666'667ns, 900, 602, 1018us},
                                           RefreshCase{"59_94Hz", 16'683'333ns, 899, 602, 2702us},
                                           RefreshCase{"75Hz", 13'333'333ns, 1125, 753, 1023us},
                                           RefreshCase{"144Hz", 6'944'444ns, 2160, 1443, 1045us},
                                           RefreshCase{"Xvfb", 16'666'000ns, 900, 603, 1618us}),
                         [](const auto& tested) { return std::string(tested.param.display); });

// The period measured over a few refreshes before the test may be rough; the refresh noted
// during the exposure corrects it before the answer frame is aimed.
TEST(PresentedExposure, IsCountedWithThePeriodAsTheExposureMeasuredIt) {
    FormHarness h;
    TForm1& form = h.Form();
    ScriptedPresenter presenter(16'666'667ns, h.clock);
    presenter.rough = 16'900'000ns; // 888 refreshes for 15000 ms
    h.workstation.presenter = &presenter;
    h.Register(QStringLiteral("12"), QString::fromUtf8("Иванов И.И."));
    h.Key(Qt::Key_F1);
    // Asked for only when its moment is near, not seconds ahead.
    EXPECT_TRUE(presenter.notes.empty());
    NoteRefreshNow(h);
    ASSERT_EQ(presenter.notes.size(), 1u);
    emit Named<ExposureTimer>(form, "Timer")->Prepare();
    EndNotedExposure(h);
    h.Key(Qt::Key_Return);
    const Exposure& exposure = *form.Exam().Saved().sets.back().exposure;
    ASSERT_TRUE(exposure.onsetRefresh && exposure.offsetRefresh);
    // Noted 10000 ms in at the rough period (592 refreshes and a margin of 2), and counted
    // at the period it gave.
    EXPECT_EQ(presenter.notes[0], exposure.onsetRefresh->counter + 594);
    EXPECT_EQ(exposure.offsetRefresh->counter - exposure.onsetRefresh->counter, 900u);
}

class PresenterRefusal : public ::testing::TestWithParam<const char*> {};

// Whichever step the presenter refuses, that exposure still ends with the prepared frame
// on the timer, the rest run on the timer without asking it again, the refusal is told
// once, and the results say the frames were timed by the program and why.
TEST_P(PresenterRefusal, FallsBackToTheTimerForTheRestOfTheTest) {
    FormHarness h;
    TForm1& form = h.Form();
    ScriptedPresenter presenter(16'666'667ns, h.clock);
    presenter.refuse = GetParam();
    h.workstation.presenter = &presenter;
    h.Register(QStringLiteral("12"), QString::fromUtf8("Иванов И.И."));
    h.Key(Qt::Key_F1);
    for (int n = 1; n <= kSets; ++n) {
        SCOPED_TRACE(n);
        emit Named<ExposureTimer>(form, "Timer")->Prepare();
        h.EndExposure();
        EXPECT_TRUE(Named<QPushButton>(form, "bbEnter")->isEnabled());
        EXPECT_EQ(Screen(form), form.AnswerFrame().convertToFormat(QImage::Format_RGB32));
        h.Key(Qt::Key_Return);
        const SetRecord& done = form.Exam().Saved().sets.back();
        ASSERT_TRUE(done.exposure.has_value());
        EXPECT_FALSE(done.exposure->onsetRefresh.has_value());
        EXPECT_FALSE(done.exposure->offsetRefresh.has_value());
    }
    // A refused frame is checked against the window's size, and nothing is asked after that.
    std::vector<std::string> calls = presenter.calls;
    if (calls.back() == "WindowSize") {
        calls.pop_back();
    }
    EXPECT_EQ(calls.back(), GetParam()) << ::testing::PrintToString(presenter.calls);
    EXPECT_LE(presenter.calls.size(), 5u) << "asked again after refusing";
    EXPECT_EQ(h.workstation.presenterFailures, std::vector<std::string>{"scripted refusal"});
    const std::optional<TimingRecord>& timing = h.recorder.calls.back().data.timing;
    ASSERT_TRUE(timing.has_value());
    EXPECT_EQ(timing->frames, kFramesOnTimer);
    EXPECT_EQ(timing->framesNote, "scripted refusal");
}

INSTANTIATE_TEST_SUITE_P(Steps, PresenterRefusal, ::testing::Values("PresentNow", "Queue", "WaitQueued"));

// When in set 1 the window manager resizes the window (19 rows taller, as from maximised
// to full screen) and when the window hears of it.
struct ResizeCase {
    const char* name;
    enum class Resized { BeforeStimulus, BeforeQueue, AfterQueue } resized;
    enum class Heard { BeforeTheTickWithTime, BeforeTheTickWithoutTime, AfterTheTick } heard;
    const char* frames; // how set 1's exposure is timed
};

class ResizedWindow : public ::testing::TestWithParam<ResizeCase> {};

// A frame the window has outgrown is prepared again while there is time before the tick,
// else that one exposure ends on the timer and the results say so and why; the next one
// is on the display's refreshes again, and the presenter is never given up.
TEST_P(ResizedWindow, CostsAtMostItsOwnExposureTheRefreshes) {
    using R = ResizeCase::Resized;
    using H = ResizeCase::Heard;
    const ResizeCase& c = GetParam();
    FormHarness h;
    TForm1& form = h.Form();
    ScriptedPresenter presenter(16'666'667ns, h.clock);
    h.workstation.presenter = &presenter;
    h.Register(QStringLiteral("12"), QString::fromUtf8("Иванов И.И."));
    const QSize before = form.size();
    const QSize after = before + QSize(0, 19);
    const FrameSize frameBefore{before.width(), before.height()};
    const FrameSize frameAfter{after.width(), after.height()};
    const auto resize = [&] { presenter.window = frameAfter; };

    if (c.resized == R::BeforeStimulus) {
        resize();
    }
    h.Key(Qt::Key_F1);
    if (c.resized == R::BeforeQueue) {
        resize();
    }
    const bool noted = c.resized != R::BeforeStimulus;
    if (noted) {
        NoteRefreshNow(h);
    }
    // No time left: preparing the frame seemed to take longer than the whole exposure.
    PaintCost slowFrame(h.clock, c.heard == H::BeforeTheTickWithoutTime ? 2 * kExposure : 0ms);
    slowFrame.Arm();
    emit Named<ExposureTimer>(form, "Timer")->Prepare();
    ASSERT_FALSE(slowFrame.armed) << "preparing painted nothing";
    if (c.resized == R::AfterQueue) {
        resize();
    }
    const std::size_t framesBeforeHeard = presenter.frames.size();
    if (c.heard != H::AfterTheTick) {
        form.resize(after);
        ASSERT_EQ(form.size(), after);
        const bool preparedAgain = presenter.frames.size() > framesBeforeHeard;
        EXPECT_EQ(preparedAgain, c.heard == H::BeforeTheTickWithTime && c.resized != R::BeforeStimulus);
    }
    // Where the tick finds the queued frame outgrown, that frame still goes out at its
    // refresh: it is waited out before the window paints the answer phase over it.
    bool panelBeforeWait = false;
    presenter.onCall = [&](const std::string& call) {
        panelBeforeWait =
            panelBeforeWait || (call == "WaitQueued" && Named<QPushButton>(form, "bbEnter")->isEnabled());
    };
    const std::size_t callsBeforeTick = presenter.calls.size();
    if (noted) {
        EndNotedExposure(h);
    } else {
        h.EndExposure();
    }
    presenter.onCall = nullptr;
    const std::vector<std::string> tick(presenter.calls.begin() + callsBeforeTick, presenter.calls.end());
    const bool queued =
        c.resized == R::AfterQueue || (c.resized == R::BeforeQueue && c.heard == H::BeforeTheTickWithTime);
    const std::vector<std::string> waited{"WindowSize", "WaitQueued"};
    EXPECT_EQ(tick, queued ? waited : std::vector<std::string>());
    EXPECT_FALSE(panelBeforeWait) << "the screen was handed back before the queued frame went out";
    // The screen after the tick is the frame that went out, at the size the window knows.
    EXPECT_EQ(Screen(form), form.AnswerFrame().convertToFormat(QImage::Format_RGB32));
    if (std::string(c.frames) == kFramesOnRefresh) {
        EXPECT_EQ(presenter.frames.back(), form.AnswerFrame().convertToFormat(QImage::Format_RGB32));
        EXPECT_EQ(presenter.frames.back().size(), after);
    }
    if (c.heard == H::AfterTheTick) {
        form.resize(after);
    }
    h.Key(Qt::Key_Return);
    const Exposure& first = *form.Exam().Saved().sets.back().exposure;
    EXPECT_EQ(first.frames, c.frames);
    const std::string misfit =
        std::string(c.frames) == kFramesOnTimer ? FrameMisfit(frameBefore, frameAfter) : "";
    EXPECT_EQ(first.framesNote, misfit);
    EXPECT_EQ(first.onsetRefresh.has_value(), std::string(c.frames) == kFramesOnRefresh);
    EXPECT_EQ(first.offsetRefresh.has_value(), std::string(c.frames) == kFramesOnRefresh);

    // Set 2 on the display's refreshes, whatever set 1 cost.
    NoteRefreshNow(h);
    emit Named<ExposureTimer>(form, "Timer")->Prepare();
    EndNotedExposure(h);
    EXPECT_EQ(Screen(form), presenter.frames.back());
    h.Key(Qt::Key_Return);
    const Exposure& second = *form.Exam().Saved().sets.back().exposure;
    EXPECT_EQ(second.frames, kFramesOnRefresh);
    EXPECT_EQ(second.framesNote, "");
    ASSERT_TRUE(second.onsetRefresh && second.offsetRefresh);
    EXPECT_EQ(second.offsetRefresh->counter - second.onsetRefresh->counter, 900u);

    EXPECT_TRUE(h.workstation.presenterFailures.empty())
        << ::testing::PrintToString(h.workstation.presenterFailures);
    // The summary: on the refreshes only while every exposure was.
    const std::optional<TimingRecord>& timing = h.recorder.calls.back().data.timing;
    ASSERT_TRUE(timing.has_value());
    EXPECT_EQ(timing->frames, c.frames);
    EXPECT_EQ(timing->framesNote, misfit);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ResizedWindow,
    ::testing::Values(ResizeCase{"BeforeTheStimulusFrame", ResizeCase::Resized::BeforeStimulus,
                                 ResizeCase::Heard::BeforeTheTickWithTime, kFramesOnTimer},
                      ResizeCase{"BeforeTheAnswerFrameIsQueued", ResizeCase::Resized::BeforeQueue,
                                 ResizeCase::Heard::BeforeTheTickWithTime, kFramesOnRefresh},
                      ResizeCase{"AfterItIsQueued", ResizeCase::Resized::AfterQueue,
                                 ResizeCase::Heard::BeforeTheTickWithTime, kFramesOnRefresh},
                      ResizeCase{"BeforeItIsQueuedWithoutTimeToPrepareAgain",
                                 ResizeCase::Resized::BeforeQueue,
                                 ResizeCase::Heard::BeforeTheTickWithoutTime, kFramesOnTimer},
                      ResizeCase{"AfterItIsQueuedWithoutTimeToPrepareAgain", ResizeCase::Resized::AfterQueue,
                                 ResizeCase::Heard::BeforeTheTickWithoutTime, kFramesOnTimer},
                      ResizeCase{"AfterItIsQueuedHeardOnlyAfterTheTick", ResizeCase::Resized::AfterQueue,
                                 ResizeCase::Heard::AfterTheTick, kFramesOnTimer}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(PresentedExposure, WithoutAPresenterTheTimerIsRecordedWithTheReason) {
    FormHarness h;
    h.workstation.noPresenter = "the X server has no Present extension";
    h.Register(QStringLiteral("12"), QString::fromUtf8("Иванов И.И."));
    h.Key(Qt::Key_F1);
    h.EndExposure();
    h.Key(Qt::Key_Return);
    const std::optional<TimingRecord>& timing = h.recorder.calls.back().data.timing;
    ASSERT_TRUE(timing.has_value());
    EXPECT_EQ(timing->frames, kFramesOnTimer);
    EXPECT_EQ(timing->framesNote, "the X server has no Present extension");
    EXPECT_FALSE(h.Form().Exam().Saved().sets.back().exposure->onsetRefresh.has_value());
}

} // namespace
} // namespace telvor::testing
