// The workstation parts that need no desktop: the choice of backend where there is no X11
// desktop, the embedded resources, and the exit guard's restoring on every catchable exit.

#include "support/printing_workstation.h"
#include "support/wait_until.h"
#include "ui/workstation/exit_guard.h"
#include "ui/workstation/fallback_workstation.h"
#include "ui/workstation/own_window_menu.h"
#include "ui/workstation/resource_sounds.h"
#include "ui/workstation/wave_file.h"
#include "ui/workstation/workstation_factory.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace telvor {
namespace {

using ::testing::HasSubstr;
using testing::PrintingWorkstation;
using testing::WaitUntil;

// ---- the backend where there is no X11 desktop -------------------------------------

TEST(PlatformWorkstationTest, OffscreenGivesAFallbackThatSaysOnceWhatIsUnavailable) {
    QWidget window;
    ::testing::internal::CaptureStderr();
    // The capture is already running, so a notice given during creation would be counted too.
    std::unique_ptr<Workstation> workstation = CreatePlatformWorkstation();
    workstation->AttachMainWindow({static_cast<std::uintptr_t>(window.winId()), &window});
    // Sounds, layouts and the cursor's visibility are each asked for twice, so a notice given per
    // call would show as extra lines.
    workstation->PlayResourceSound("ID_START");
    workstation->SelectKeyboardLayout("00000409");
    workstation->InstallWindowMenu([] {});
    workstation->HideTaskbar();
    workstation->SetCursorShown(false);
    workstation->SetCursorShown(true);
    workstation->MoveMouseTo(505, 672);
    workstation->SetCursorPos(10, 10);
    workstation->SelectKeyboardLayout("00000419");
    workstation->PlayResourceSound("ID_Finish");
    workstation->ShowTaskbar();
    const std::string said = ::testing::internal::GetCapturedStderr();

    EXPECT_NE(dynamic_cast<FallbackWorkstation*>(workstation.get()), nullptr);
    // This has to stop the test: for an empty text, size() - 1 below wraps round to npos, which is
    // also what find() gives, and the comparison would hold.
    ASSERT_FALSE(said.empty());
    // The first line feed is also the last character, so exactly one line was written.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    EXPECT_THAT(said, HasSubstr("«offscreen»"));
    // SetCursorPos was the call made above, but the notice speaks of PlaceCursorOnInstruction.
    // ShowTaskbar is not looked for here.
    for (const char* operation : {"HideTaskbar", "SetCursorShown", "MoveMouseTo", "PlaceCursorOnInstruction",
                                  "SelectKeyboardLayout", "PlayResourceSound"}) {
        EXPECT_THAT(said, HasSubstr(operation));
    }
}

// ---- the window menu of the window's own --------------------------------------------

class OwnWindowMenuTest : public ::testing::Test {
protected:
    // The window is shown and active before the workstation is attached, because the tests send
    // real mouse and key events to its native window. The About callback only counts its calls.
    void SetUp() override {
        window.resize(400, 300);
        // A control covering the window, as the screens cover the main window.
        auto* panel = new QWidget(&window);
        panel->setGeometry(0, 0, 400, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        workstation.AttachMainWindow({static_cast<std::uintptr_t>(window.winId()), &window});
        workstation.InstallWindowMenu([this] { ++abouts; });
    }
    // A popup belongs to the whole application, so one left open by a test would still be the
    // active popup in the next.
    void TearDown() override {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
    }
    // Finds the menu by its object name among the window's descendants, and gives null when there
    // is none.
    QMenu* Menu() { return window.findChild<QMenu*>(QStringLiteral("WindowMenu")); }
    // The click goes to the native window at the middle of its 400 x 300 area, so Qt delivers it
    // to the panel lying there. The menu therefore has to open even though a child widget is under
    // the pointer.
    void RightClick() {
        QTest::mouseClick(window.windowHandle(), Qt::RightButton, Qt::NoModifier, QPoint(200, 150));
    }

    QWidget window;
    // Declared after the window, so it is destroyed first, while the window it was attached to
    // still exists.
    FallbackWorkstation workstation{"offscreen", false};
    int abouts = 0;
};

TEST_F(OwnWindowMenuTest, HoldsMinimiseCloseSeparatorAndAbout) {
    ASSERT_NE(Menu(), nullptr);
    const QList<QAction*> actions = Menu()->actions();
    // The checks below index up to 3, so a different number of actions must end the test here.
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), QString::fromUtf8("Свернуть"));
    EXPECT_EQ(actions[1]->text(), QString::fromUtf8("Закрыть"));
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->text(), QString::fromUtf8("О программе"));
    // Triggering the action stands for choosing it, without opening the menu. About must run the
    // callback once and leave the window as it is.
    actions[3]->trigger();
    EXPECT_EQ(abouts, 1);
    EXPECT_TRUE(window.isVisible());
}

// The order matters: minimising comes first because a closed window could no longer show it. The
// final check makes sure that neither entry reaches the About callback.
TEST_F(OwnWindowMenuTest, MinimiseAndCloseActOnTheWindow) {
    const QList<QAction*> actions = Menu()->actions();
    actions[0]->trigger();
    EXPECT_TRUE(window.isMinimized());
    actions[1]->trigger();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(abouts, 0);
}

TEST_F(OwnWindowMenuTest, RightClickAnywhereOpensIt) {
    RightClick();
    // Waits for the popup instead of checking at once, since it need not be open by the time the
    // click returns.
    EXPECT_TRUE(WaitUntil([this] { return QApplication::activePopupWidget() == Menu(); }));
}

TEST_F(OwnWindowMenuTest, AltSpaceOpensIt) {
    QTest::keyClick(window.windowHandle(), Qt::Key_Space, Qt::AltModifier);
    EXPECT_TRUE(WaitUntil([this] { return QApplication::activePopupWidget() == Menu(); }));
}

TEST_F(OwnWindowMenuTest, TheWindowDecidesWhenARightClickOpensIt) {
    bool mayOpen = false;
    // The answer is read through a reference, so changing the variable later changes what the
    // window allows without setting the callback again. The same click is refused first and
    // accepted after the change.
    workstation.SetRightClickOpensMenu([&mayOpen] { return mayOpen; });
    RightClick();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    mayOpen = true;
    RightClick();
    EXPECT_TRUE(WaitUntil([this] { return QApplication::activePopupWidget() == Menu(); }));
}

// Covers both orders of destruction. In the inner block the workstation goes first and must take
// its menu out of the living window; after it the window goes first, and the workstation must
// still accept calls and be destroyed without touching it.
TEST(OwnWindowMenuLifetime, GoesWithTheWorkstationAndSurvivesTheWindowGoingFirst) {
    QWidget window;
    {
        FallbackWorkstation workstation("offscreen", false);
        workstation.AttachMainWindow({static_cast<std::uintptr_t>(window.winId()), &window});
        workstation.InstallWindowMenu([] {});
        EXPECT_NE(window.findChild<QMenu*>(), nullptr);
    }
    EXPECT_EQ(window.findChild<QMenu*>(), nullptr);
    auto early = std::make_unique<QWidget>();
    FallbackWorkstation workstation("offscreen", false);
    workstation.AttachMainWindow({static_cast<std::uintptr_t>(early->winId()), early.get()});
    workstation.InstallWindowMenu([] {});
    early.reset();
    // Called when the attached window no longer exists, which a stale pointer to the window or its
    // menu would not survive.
    workstation.SetRightClickOpensMenu([] { return true; });
}

// ---- embedded resources ----------------------------------------------------------------

struct SoundNameCase {
    const char* name;
    // The resource path expected for the name; an empty one means that the name must not be found.
    const char* resource;
};

class SoundResourceTest : public ::testing::TestWithParam<SoundNameCase> {};

TEST_P(SoundResourceTest, MatchesNamesWithoutRegardToCase) {
    EXPECT_EQ(FindSoundResource(GetParam().name), GetParam().resource);
}

// Whatever the case of the request, the path comes back in the resource's own spelling. A name
// must match in full: one letter short or with the extension added finds nothing.
INSTANTIATE_TEST_SUITE_P(Cases, SoundResourceTest,
                         ::testing::Values(SoundNameCase{"ID_START", ":/sounds/ID_START.wav"},
                                           SoundNameCase{"id_start", ":/sounds/ID_START.wav"},
                                           SoundNameCase{"ID_Finish", ":/sounds/ID_FINISH.wav"},
                                           SoundNameCase{"ID_FINISH", ":/sounds/ID_FINISH.wav"},
                                           SoundNameCase{"ID_FINIS", ""}, SoundNameCase{"ID_START.wav", ""},
                                           SoundNameCase{"", ""}));

// A decoded sound. The samples are filled only for 16-bit data and stay empty for other widths.
struct Wave {
    int channels = 0;
    int sampleRate = 0;
    int bits = 0;
    std::vector<std::int16_t> samples;
};

// Gives nothing when the resource cannot be opened or ParseWave reports a problem, so a caller has
// to test the result before using it.
std::optional<Wave> ReadWave(const QString& resource) {
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    const WaveParse parse = ParseWave(
        {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())});
    if (parse.problem != WaveProblem::kNone) {
        return std::nullopt;
    }
    Wave wave{parse.pcm.channels, static_cast<int>(parse.pcm.sampleRate), parse.pcm.bitsPerSample, {}};
    const auto data = parse.pcm.samples;
    // Takes two bytes at a time; a single byte left at the end is dropped, so five bytes give two
    // samples.
    for (std::size_t i = 0; wave.bits == 16 && i + 1 < data.size(); i += 2) {
        // The low byte comes first: 0x34, 0x12 gives 0x1234, and 0xFF, 0xFF gives -1. The value is
        // assembled unsigned and made signed only at the end.
        wave.samples.push_back(
            static_cast<std::int16_t>(static_cast<std::uint16_t>(data[i] | (data[i + 1] << 8))));
    }
    return wave;
}

// Sign changes per sample over a stretch of the sound: twice its pitch over the rate.
double CrossingRate(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        // Zero counts as positive. In 3, -2, 0, -1 every step is a change, which gives 3 crossings
        // over 4 samples, a rate of 0.75.
        if ((samples[i - 1] < 0) != (samples[i] < 0)) {
            ++crossings;
        }
    }
    // The stretch must not be empty, since its length is the divisor.
    return static_cast<double>(crossings) / static_cast<double>(to - from);
}

struct SoundCase {
    const char* resource;
    bool rising;
};

class EmbeddedSoundTest : public ::testing::TestWithParam<SoundCase> {};

// Decodes the resource, then checks its format, length, loudness and change of pitch. The format
// checks come first because the later ones divide by the sample rate and need 16-bit samples.
TEST_P(EmbeddedSoundTest, IsAboutTwoSecondsOfAudiblePcm) {
    const std::optional<Wave> wave = ReadWave(GetParam().resource);
    ASSERT_TRUE(wave.has_value()) << GetParam().resource;
    EXPECT_EQ(wave->channels, 1);
    ASSERT_EQ(wave->bits, 16);
    ASSERT_GT(wave->sampleRate, 0);
    // With one channel, the number of samples over the rate is the duration. Anything from 1.75 to
    // 2.25 seconds passes.
    const double seconds = static_cast<double>(wave->samples.size()) / wave->sampleRate;
    EXPECT_NEAR(seconds, 2.0, 0.25);
    int peak = 0;
    for (const std::int16_t s : wave->samples) {
        // Widened to int first, because the magnitude of -32768 does not fit in 16 bits.
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    // About a quarter of the full 16-bit range, so a silent or very faint sound fails.
    EXPECT_GT(peak, 8000);
    // The start signal rises, the finish signal falls: they are told apart by ear.
    const std::size_t quarter = wave->samples.size() / 4;
    // The first quarter is compared with the last. Both have the same sample rate, so the ratio of
    // their crossing rates is the ratio of their pitches.
    const double early = CrossingRate(wave->samples, 0, quarter);
    const double late = CrossingRate(wave->samples, 3 * quarter, wave->samples.size());
    if (GetParam().rising) {
        // The pitch must differ by more than 30 per cent: an early rate of 0.020 needs a late one
        // above 0.026.
        EXPECT_GT(late, early * 1.3);
    } else {
        EXPECT_GT(early, late * 1.3);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EmbeddedSoundTest,
                         ::testing::Values(SoundCase{":/sounds/ID_START.wav", true},
                                           SoundCase{":/sounds/ID_FINISH.wav", false}));

// Only the pixel format changes. Existing transparency is kept, and a picture without an alpha
// channel comes out fully opaque, so Shape() and TintOf() can read alpha from either kind.
QImage Opaque(const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Which pixels a picture covers, as a string of 0/1 rows.
std::string Shape(const QImage& image) {
    std::string shape;
    const QImage argb = Opaque(image);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            // Half-transparent edges are settled by the threshold: alpha 128 counts as covered,
            // 127 does not.
            shape += qAlpha(argb.pixel(x, y)) >= 128 ? '1' : '0';
        }
        // Ending each row makes pictures of different widths give different strings.
        shape += '\n';
    }
    return shape;
}

// Sums of red, green and blue over the covered pixels.
struct Tint {
    // The last two are counts, not sums: the covered pixels, and those among them whose three
    // colours are equal.
    long red = 0, green = 0, blue = 0, pixels = 0, grey = 0;
};

Tint TintOf(const QImage& image) {
    Tint tint;
    const QImage argb = Opaque(image);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            // The same threshold as in Shape(), so the colour under nearly transparent pixels does
            // not affect the sums.
            if (qAlpha(p) >= 128) {
                tint.red += qRed(p);
                tint.green += qGreen(p);
                tint.blue += qBlue(p);
                ++tint.pixels;
                tint.grey += (qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)) ? 1 : 0;
            }
        }
    }
    return tint;
}

TEST(EmbeddedPicturesTest, TheProgramIconIs32By32InTrueColour) {
    const QImage icon(":/images/MAINICON.png");
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(32, 32));
    EXPECT_FALSE(icon.hasAlphaChannel());
    EXPECT_TRUE(icon.allGray() == false);
    EXPECT_EQ(icon.depth(), 32); // 24-bit colour, held by Qt as RGB32
    EXPECT_EQ(icon.format(), QImage::Format_RGB32);
}

TEST(EmbeddedPicturesTest, TheButtonPicturesShareOneCheckMarkInTheirColours) {
    const QImage enter(":/images/btn_enter.png");
    const QImage enterDisabled(":/images/btn_enter_disabled.png");
    const QImage exit(":/images/btn_exit.png");
    const QImage exitDisabled(":/images/btn_exit_disabled.png");
    for (const QImage* image : {&enter, &enterDisabled, &exit, &exitDisabled}) {
        // Must hold before the pixels are read, since a picture that failed to load has none.
        ASSERT_FALSE(image->isNull());
        EXPECT_EQ(image->size(), QSize(18, 18));
        EXPECT_TRUE(image->hasAlphaChannel());
    }
    const std::string mark = Shape(enter);
    // Four blank pictures would also share one shape, so the mark must cover more than 20 of the
    // 324 pixels.
    EXPECT_GT(std::count(mark.begin(), mark.end(), '1'), 20);
    EXPECT_EQ(Shape(exit), mark);
    EXPECT_EQ(Shape(enterDisabled), mark);
    EXPECT_EQ(Shape(exitDisabled), mark);

    const Tint green = TintOf(enter);
    // All three sums run over the same pixels, so comparing them compares the average colours:
    // green must be more than twice red and more than twice blue.
    EXPECT_GT(green.green, 2 * green.red);
    EXPECT_GT(green.green, 2 * green.blue);
    const Tint red = TintOf(exit);
    EXPECT_GT(red.red, 2 * red.green);
    EXPECT_GT(red.red, 2 * red.blue);
    for (const QImage* image : {&enterDisabled, &exitDisabled}) {
        const Tint grey = TintOf(*image);
        // Every covered pixel must be grey; a single tinted one makes the counts differ.
        EXPECT_EQ(grey.grey, grey.pixels);
    }
}

// ---- the exit guard ------------------------------------------------------------------
// Each exit runs in a child process, which reports the calls it made on standard error.

class ClosingWindow final : public QWidget {
protected:
    // Reports the close before accepting it, so the line appears ahead of the restoring that
    // follows. Once accepted, the close hides the window, and as it is the last one the event loop
    // ends.
    void closeEvent(QCloseEvent* event) override {
        PrintingWorkstation::Say("FormClose");
        event->accept();
    }
};

// The state of an exposure: taskbar hidden, cursor hidden.
void EnterExposure(Workstation& workstation) {
    workstation.HideTaskbar();
    workstation.SetCursorShown(false);
    // Marks the end of the set-up. The expected patterns begin at this word, so the calls above
    // cannot be taken for the restoring.
    PrintingWorkstation::Say("exposure");
}

// The program as it runs an exposure: its main window shown under the exit guard, the loop
// ending when the last window closes. Left alive by std::exit, as in the program.
struct GuardedExposure {
    // The members are complete before this body runs, so the guard is already in place when the
    // taskbar and the cursor are hidden.
    GuardedExposure() {
        QApplication::setQuitOnLastWindowClosed(true);
        window.show();
        EnterExposure(workstation);
    }

    PrintingWorkstation workstation;
    ClosingWindow window;
    // Declared last because its initialiser uses the window and the workstation, which must be
    // constructed before it.
    const std::unique_ptr<ExitGuard> guard = InstallExitGuard(&window, workstation);
};

// The window closes as FormClose would, and the guard brings the workstation back once the
// loop has ended, before the process ends normally: the scheduling priority too.
constexpr const char* kClosedAndRestored =
    "exposure.*FormClose.*SetCursorShown\\(true\\).*ShowTaskbar.*RestoreSchedulingPriority";

class ExitGuardSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(ExitGuardSignalTest, ClosesTheMainWindowNormallyAndRestores) {
    const int signalNumber = GetParam();
    // The signal is raised by a timer, so it arrives while the event loop is running. The pattern
    // wants the restoring before "loop ended", and std::exit does not destroy the local program
    // object, so a guard that restored only in its destructor would fail. Exit code 2 would mean
    // that the loop ended with the window still open.
    EXPECT_EXIT(
        {
            GuardedExposure program;
            QTimer::singleShot(0, [signalNumber] { std::raise(signalNumber); });
            const int code = QApplication::exec();
            PrintingWorkstation::Say("loop ended " + std::to_string(code));
            std::exit(program.window.isVisible() ? 2 : 0);
        },
        ::testing::ExitedWithCode(0), std::string(kClosedAndRestored) + ".*loop ended 0");
}

INSTANTIATE_TEST_SUITE_P(Signals, ExitGuardSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& paramInfo) {
                             // Gives the signal's name without its prefix, such as TERM for
                             // SIGTERM, which is valid in a test name.
                             return std::string(sigabbrev_np(paramInfo.param));
                         });

TEST(ExitGuardTest, ANormalCloseRestores) {
    // The same path without a signal: the timer closes the window from inside the loop, and the
    // restoring must again come before "loop ended".
    EXPECT_EXIT(
        {
            GuardedExposure program;
            QTimer::singleShot(0, &program.window, &QWidget::close);
            QApplication::exec();
            PrintingWorkstation::Say("loop ended");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), std::string(kClosedAndRestored) + ".*loop ended");
}

TEST(ExitGuardTest, TerminateRestoresThenAborts) {
    // No event loop runs here, so no FormClose is expected. The guard has to restore from within
    // termination itself, as the locals are not destroyed, and the process must still die of
    // SIGABRT.
    EXPECT_EXIT(
        {
            PrintingWorkstation workstation;
            ClosingWindow window;
            const auto guard = InstallExitGuard(&window, workstation);
            EnterExposure(workstation);
            std::terminate();
        },
        ::testing::KilledBySignal(SIGABRT),
        "exposure.*SetCursorShown\\(true\\).*ShowTaskbar.*RestoreSchedulingPriority");
}

TEST(ExitGuardTest, RemovingTheGuardGivesTheSignalsBack) {
    // The guard lives only in the inner block. Once it is gone SIGTERM must have its default
    // effect and kill the process; std::exit(0) is reached only if the signal is still being
    // caught, and then the test fails.
    EXPECT_EXIT(
        {
            PrintingWorkstation workstation;
            ClosingWindow window;
            { const auto guard = InstallExitGuard(&window, workstation); }
            PrintingWorkstation::Say("guard removed");
            std::raise(SIGTERM);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "guard removed");
}

} // namespace
} // namespace telvor
