// Frames on the X server's refreshes through the Present extension, on the test X server:
// what reached the window is read back from the server, and the refreshes are the
// server's own counts.

#include "base/clock.h"
#include "base/operator_gate.h"
#include "base/refresh_schedule.h"
#include "results/exam_recorder.h"
#include "results/regional_formats.h"
#include "stimuli/random_source.h"
#include "support/wait_until.h"
#include "ui/About.h"
#include "ui/TELVORKPUnit.h"
#include "ui/exposure_timer.h"
#include "ui/workstation/x11/x11_presenter.h"
#include "ui/workstation/x11/x11_workstation.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace telvor {
namespace {

using namespace std::chrono_literals;
using telvor::testing::WaitUntil;
using ::testing::HasSubstr;

bool DisplayTestsEnabled() {
    return qEnvironmentVariableIsSet("TELVOR_TEST_DISPLAY") && qApp != nullptr;
}

#define SKIP_WITHOUT_DISPLAY()                                                                               \
    if (!DisplayTestsEnabled()) {                                                                            \
        GTEST_SKIP() << "needs the test X server (TELVOR_TEST_DISPLAY, set by scripts/test.sh)";             \
    }

// The window's pixels as the X server holds them, 0x00RRGGBB.
class WindowPixels {
public:
    WindowPixels() : c_(xcb_connect(nullptr, nullptr)) {}
    ~WindowPixels() { xcb_disconnect(c_); }
    WindowPixels(const WindowPixels&) = delete;
    WindowPixels& operator=(const WindowPixels&) = delete;

    QImage Of(std::uint32_t window, int width, int height) {
        xcb_get_image_reply_t* reply = xcb_get_image_reply(
            c_,
            xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, static_cast<std::uint16_t>(width),
                          static_cast<std::uint16_t>(height), ~0u),
            nullptr);
        if (reply == nullptr) {
            return {};
        }
        QImage image(width, height, QImage::Format_RGB32);
        const auto* data = xcb_get_image_data(reply);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const auto* p =
                    data + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4;
                row[x] = qRgb(p[2], p[1], p[0]);
            }
        }
        std::free(reply);
        return image;
    }

    // The window's size as the server has it.
    QSize SizeOf(std::uint32_t window) {
        xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
        if (reply == nullptr) {
            return {};
        }
        const QSize size(reply->width, reply->height);
        std::free(reply);
        return size;
    }

private:
    xcb_connection_t* c_;
};

QImage Solid(QSize size, QRgb rgb) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(rgb);
    return image;
}

FramePixels PixelsOf(const QImage& image) {
    return FramePixels{image.constBits(), image.width(), image.height(), image.bytesPerLine()};
}

class PresentTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_DISPLAY();
        window_ = std::make_unique<QWidget>();
        window_->resize(320, 200);
        window_->show();
        ASSERT_TRUE(
            WaitUntil([&] { return window_->windowHandle() && window_->windowHandle()->isExposed(); }));
        id_ = static_cast<std::uint32_t>(window_->winId());
        size_ = window_->size() * window_->devicePixelRatio();
    }

    std::unique_ptr<QWidget> window_;
    std::uint32_t id_ = 0;
    QSize size_;
    WindowPixels pixels_;
};

TEST_F(PresentTest, OpensOnTheWindowWithTheServersRefreshPeriod) {
    Result<std::unique_ptr<X11Presenter>> presenter = X11Presenter::Open(nullptr, id_);
    ASSERT_TRUE(presenter) << presenter.problem().detail;
    const std::optional<std::chrono::nanoseconds> period = (*presenter)->RefreshPeriod();
    ASSERT_TRUE(period.has_value());
    // Some display's refresh: between 500 Hz and 20 Hz.
    EXPECT_GT(*period, 2ms);
    EXPECT_LT(*period, 50ms);
    EXPECT_GE((*presenter)->PeriodSpan(), 12u);
}

// A frame queued for a refresh appears at that very refresh, by the server's count, and
// the window then holds its pixels.
TEST_F(PresentTest, AQueuedFrameAppearsAtTheRefreshAskedFor) {
    Result<std::unique_ptr<X11Presenter>> opened = X11Presenter::Open(nullptr, id_);
    ASSERT_TRUE(opened) << opened.problem().detail;
    X11Presenter& presenter = **opened;
    const QImage first = Solid(size_, qRgb(0x20, 0x40, 0x60));
    Result<RefreshStamp> onset = presenter.PresentNow(PixelsOf(first), 2000ms);
    ASSERT_TRUE(onset) << onset.problem().detail;
    EXPECT_EQ(pixels_.Of(id_, size_.width(), size_.height()), first);
    for (const std::uint64_t ahead : {std::uint64_t{6}, std::uint64_t{30}}) {
        SCOPED_TRACE(ahead);
        const QImage next = Solid(size_, qRgb(0x10, static_cast<int>(ahead), 0xF0));
        const std::uint64_t target = onset->counter + ahead;
        ASSERT_TRUE(presenter.Queue(PixelsOf(next), target).ok());
        Result<RefreshStamp> shown = presenter.WaitQueued(2000ms);
        ASSERT_TRUE(shown) << shown.problem().detail;
        EXPECT_EQ(shown->counter, target);
        EXPECT_GT(shown->time, onset->time);
        EXPECT_EQ(pixels_.Of(id_, size_.width(), size_.height()), next);
        onset = *shown;
    }
    // Each frame shown at its refresh lengthens the span the period is measured over.
    EXPECT_GE(presenter.PeriodSpan(), 12u + 36u);
}

// A frame queued again for the same refresh replaces the one queued before: the window
// holds the second at that refresh. And the window's size is the server's.
TEST_F(PresentTest, AFrameQueuedAgainForTheSameRefreshReplacesTheFirst) {
    Result<std::unique_ptr<X11Presenter>> opened = X11Presenter::Open(nullptr, id_);
    ASSERT_TRUE(opened) << opened.problem().detail;
    X11Presenter& presenter = **opened;
    Result<FrameSize> window = presenter.WindowSize();
    ASSERT_TRUE(window) << window.problem().detail;
    EXPECT_EQ(*window, (FrameSize{size_.width(), size_.height()}));
    Result<RefreshStamp> onset = presenter.PresentNow(PixelsOf(Solid(size_, qRgb(0, 0, 0))), 2000ms);
    ASSERT_TRUE(onset) << onset.problem().detail;
    const std::uint64_t target = onset->counter + 30;
    const QImage first = Solid(size_, qRgb(0xF0, 0, 0));
    const QImage second = Solid(size_, qRgb(0, 0xF0, 0));
    ASSERT_TRUE(presenter.Queue(PixelsOf(first), target).ok());
    ASSERT_TRUE(presenter.Queue(PixelsOf(second), target).ok());
    Result<RefreshStamp> shown = presenter.WaitQueued(2000ms);
    ASSERT_TRUE(shown) << shown.problem().detail;
    EXPECT_EQ(shown->counter, target);
    EXPECT_EQ(pixels_.Of(id_, size_.width(), size_.height()), second);
}

TEST_F(PresentTest, DeclinesWhatItCannotShowAndSaysWhy) {
    Result<std::unique_ptr<X11Presenter>> nowhere = X11Presenter::Open(nullptr, 0x1fffffffu);
    ASSERT_FALSE(nowhere);
    EXPECT_THAT(nowhere.problem().detail, HasSubstr("not known to the X server"));

    Result<std::unique_ptr<X11Presenter>> opened = X11Presenter::Open(nullptr, id_);
    ASSERT_TRUE(opened) << opened.problem().detail;
    X11Presenter& presenter = **opened;
    const QImage small = Solid(size_ / 2, qRgb(1, 2, 3));
    const Status queued = presenter.Queue(PixelsOf(small), 0);
    ASSERT_FALSE(queued);
    EXPECT_THAT(queued.problem().detail, HasSubstr("the frame is"));
    Result<RefreshStamp> waited = presenter.WaitQueued(100ms);
    ASSERT_FALSE(waited);
    EXPECT_THAT(waited.problem().detail, HasSubstr("no frame is queued"));
}

// Where there is nothing to present on, the exposures are timed by the program, and it
// says so once.
TEST(X11WorkstationPresenter, WithoutAWindowThereIsNoneAndTheReasonIsToldOnce) {
    SKIP_WITHOUT_DISPLAY();
    X11Workstation workstation;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(workstation.Presenter(), nullptr);
    EXPECT_EQ(workstation.Presenter(), nullptr);
    workstation.PresenterFailed("the X server skipped the frame");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(said, HasSubstr("no main window"));
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(workstation.NoPresenterReason(), "the X server skipped the frame");
}

TEST(X11WorkstationPresenter, OnTheMainWindowItIsOffered) {
    SKIP_WITHOUT_DISPLAY();
    QWidget window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(WaitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    X11Workstation workstation;
    workstation.AttachMainWindow(MainWindowRef{static_cast<std::uintptr_t>(window.winId()), &window});
    ::testing::internal::CaptureStderr();
    FramePresenter* presenter = workstation.Presenter();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(presenter, nullptr) << workstation.NoPresenterReason();
    EXPECT_EQ(workstation.Presenter(), presenter);
    EXPECT_EQ(workstation.NoPresenterReason(), "");
}

class KeepingRecorder final : public ExamRecorder {
public:
    void SetFinished(const ExaminationData& data) override { last = data; }
    void TestFinished(const ExaminationData& data, const ReportLines&) override { last = data; }
    ExaminationData last;
};

// The real window on the X server, started maximised and then full screen by the window
// manager, on the instruction screen: `Start()` waits until the window is full screen as
// the server and the window both see it.
class ExamWindow {
public:
    explicit ExamWindow(std::chrono::milliseconds interval)
        : form_({clock_, random_, RegionalFormats::Russian(), workstation, gate_, recorder}), about_(form_) {
        form_.SetAboutBox(&about_);
        form_.SetDialogsEnabled(false);
        form_.SetExposureInterval(interval);
    }

    void Start() {
        form_.ShowMaximised();
        ASSERT_TRUE(WaitUntil([&] { return form_.windowHandle() && form_.windowHandle()->isExposed(); }));
        window = static_cast<std::uint32_t>(form_.winId());
        ASSERT_TRUE(SettledFullScreen()) << "the window did not go full screen";
        about_.OKButtonClick();
        form_.findChild<QLineEdit*>(QStringLiteral("EditUser"))->setText(QStringLiteral("P-1"));
        form_.findChild<QLineEdit*>(QStringLiteral("EditPassword"))->setText(QString::fromUtf8("Проба П.П."));
        form_.BtnEnterClick();
        ASSERT_EQ(form_.ExamStage(), kStageInstruction);
        // Connected after the window's own handler: the steps have run and painted.
        QObject::connect(Timer(), &ExposureTimer::Tick, &form_, [&] {
            const QSize size = DeviceSize();
            afterTick.push_back(pixels.Of(window, size.width(), size.height()));
        });
    }

    // Full screen, with the server's geometry and the window's own the same.
    bool SettledFullScreen() {
        return WaitUntil([&] {
            const QSize screen = form_.screen()->geometry().size() * form_.devicePixelRatio();
            return form_.windowState().testFlag(Qt::WindowFullScreen) && DeviceSize() == screen &&
                   pixels.SizeOf(window) == screen;
        });
    }

    QSize DeviceSize() const { return form_.size() * form_.devicePixelRatio(); }
    ExposureTimer* Timer() { return form_.findChild<ExposureTimer*>(QStringLiteral("Timer")); }
    TForm1& Form() { return form_; }

    // Set `set` has ended: what the window held after its tick is the frame prepared for it,
    // and its exposure lasted the refreshes of `interval` at `aimedWith`, the period the frame
    // was aimed with (by default the period recorded at the end).
    void ExpectFrameLocked(std::size_t set, std::chrono::milliseconds interval,
                           std::optional<std::chrono::nanoseconds> aimedWith = std::nullopt) {
        SCOPED_TRACE(set);
        ASSERT_TRUE(WaitUntil([&] { return afterTick.size() == set; }, interval + 5000ms));
        EXPECT_EQ(afterTick.back(), form_.AnswerFrame().convertToFormat(QImage::Format_RGB32));
        form_.bbEnterClick();
        const SetRecord& done = recorder.last.sets.back();
        ASSERT_TRUE(done.exposure.has_value());
        EXPECT_EQ(done.exposure->frames, kFramesOnRefresh) << done.exposure->framesNote;
        ASSERT_TRUE(done.exposure->onsetRefresh.has_value());
        ASSERT_TRUE(done.exposure->offsetRefresh.has_value());
        ASSERT_TRUE(done.exposure->refreshPeriodNs.has_value());
        const std::chrono::nanoseconds period =
            aimedWith.value_or(std::chrono::nanoseconds(*done.exposure->refreshPeriodNs));
        EXPECT_EQ(done.exposure->offsetRefresh->counter - done.exposure->onsetRefresh->counter,
                  static_cast<std::uint64_t>(RefreshesFor(interval, period)));
    }

    X11Workstation workstation;
    KeepingRecorder recorder;
    WindowPixels pixels;
    std::uint32_t window = 0;
    std::vector<QImage> afterTick;

private:
    SystemClock clock_;
    Mt19937Source random_;
    FixedOperatorGate gate_;
    TForm1 form_;
    TAboutBox about_;
};

// Each exposure is the whole number of refreshes for its interval, from the stimulus
// frame's refresh to the answer frame's, and what the window holds after the tick is the
// frame prepared before it.
TEST(PresentedExposure, LastsTheRefreshesOfItsIntervalAndShowsThePreparedFrame) {
    SKIP_WITHOUT_DISPLAY();
    constexpr std::chrono::milliseconds kInterval = 400ms;
    ExamWindow w(kInterval);
    ASSERT_NO_FATAL_FAILURE(w.Start());
    w.Form().bbTestClick();
    ASSERT_TRUE(w.Form().Exam().Saved().timing.has_value());
    ASSERT_EQ(w.Form().Exam().Saved().timing->frames, kFramesOnRefresh)
        << w.Form().Exam().Saved().timing->framesNote;
    for (std::size_t set = 1; set <= 2; ++set) {
        ASSERT_NO_FATAL_FAILURE(w.ExpectFrameLocked(set, kInterval));
    }
    EXPECT_EQ(w.recorder.last.timing->frames, kFramesOnRefresh);
}

// The window manager's step from full screen to maximised after the answer frame was
// prepared: the frame is prepared again at the new size (at each step the window manager
// takes), and the exposure stays on the display's refreshes.
TEST(PresentedExposure, AResizeAfterTheFrameWasPreparedPreparesItAgain) {
    SKIP_WITHOUT_DISPLAY();
    constexpr std::chrono::milliseconds kInterval = 9000ms;
    ExamWindow w(kInterval);
    ASSERT_NO_FATAL_FAILURE(w.Start());
    const QSize fullScreen = w.DeviceSize();
    // Prepared early enough that the window manager's steps surely come before the tick, even
    // on a loaded machine, and after the refresh noted two thirds into the exposure has made
    // the period sure.
    w.Timer()->SetPrepareLead(2800ms);
    bool prepared = false;
    // The period the frame is first aimed with: the frame prepared again keeps its refresh,
    // while the estimate of a loaded test server's period may move on before the end.
    std::optional<std::chrono::nanoseconds> aimedWith;
    QObject::connect(w.Timer(), &ExposureTimer::Prepare, &w.Form(), [&] {
        if (!prepared) {
            aimedWith = w.workstation.Presenter()->RefreshPeriod();
        }
        prepared = true;
    });
    w.Form().bbTestClick();
    ASSERT_TRUE(WaitUntil([&] { return prepared; }));
    ASSERT_EQ(w.Form().AnswerFrame().size(), fullScreen);
    w.workstation.ShowTaskbar();
    ASSERT_TRUE(WaitUntil([&] {
        return !w.Form().windowState().testFlag(Qt::WindowFullScreen) && w.DeviceSize() != fullScreen &&
               w.pixels.SizeOf(w.window) == w.DeviceSize() && w.Form().AnswerFrame().size() == w.DeviceSize();
    })) << "the window did not leave full screen, or its frame was not prepared again";
    EXPECT_TRUE(w.afterTick.empty()) << "the window manager was slower than the prepare lead";
    ASSERT_TRUE(aimedWith.has_value());
    ASSERT_NO_FATAL_FAILURE(w.ExpectFrameLocked(1, kInterval, aimedWith));
    EXPECT_EQ(w.recorder.last.timing->frames, kFramesOnRefresh);
}

} // namespace
} // namespace telvor
