// The X11 backend on a real X server with a window manager: what it changes is read back
// from the server, from the screen and from the widgets, never from the backend itself.

#include "support/printing_workstation.h"
#include "support/wait_until.h"
#include "ui/workstation/workstation_factory.h"
#include "ui/workstation/x11/x11_session.h"
#include "ui/workstation/x11/x11_workstation.h"
#include "x11_probe.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace telvor {
namespace {

using ::testing::HasSubstr;
using testing::WaitUntil;
using testing::X11Probe;

// The three colours differ from one another, so a single pixel read back from the screen tells
// which window is on top at that point. They are plain 0xRRGGBB values and are compared directly
// with what the probe returns.
constexpr std::uint32_t kDockColour = 0xC00000;
constexpr std::uint32_t kWindowColour = 0x0000C0;
constexpr std::uint32_t kTargetColour = 0x00B000;
constexpr int kDockHeight = 48;

// Both halves are needed: the variable says that a test server was set up, and qApp is null as
// long as no application object exists, without which no widget can be made.
bool DisplayTestsEnabled() {
    return qEnvironmentVariableIsSet("TELVOR_TEST_DISPLAY") && qApp != nullptr;
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would end the helper and let SetUp go on.
#define SKIP_WITHOUT_DISPLAY()                                                                               \
    if (!DisplayTestsEnabled()) {                                                                            \
        GTEST_SKIP() << "needs the test X server (TELVOR_TEST_DISPLAY, set by scripts/test.sh)";             \
    }

// A plain top-level window in one colour.
std::unique_ptr<QWidget> ColouredWindow(std::uint32_t rgb, Qt::WindowFlags flags = {}) {
    // The null parent makes the widget a top-level window. The colour goes into the palette's
    // Window role, which is the one the background is filled with.
    auto window = std::make_unique<QWidget>(nullptr, flags);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(static_cast<QRgb>(rgb)));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    return window;
}

class X11Test : public ::testing::Test {
protected:
    // A skip or a failed ASSERT here returns from this function alone. A derived SetUp that calls
    // it therefore checks IsSkipped() before it touches the display.
    void SetUp() override {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(probe_.IsOpen());
    }

    X11Probe probe_;
};

// ---- backend choice -------------------------------------------------------------------

TEST_F(X11Test, TheFactoryPicksTheX11BackendAndHasNothingToSay) {
    ::testing::internal::CaptureStderr();
    // The backend is created between starting and ending the capture, so anything it prints to
    // stderr while being built lands in the string and fails the comparison with "".
    const std::unique_ptr<Workstation> workstation = CreatePlatformWorkstation();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(dynamic_cast<X11Workstation*>(workstation.get()), nullptr);
    EXPECT_EQ(said, "");
}

// ---- taskbar ------------------------------------------------------------------------------

enum class HideMoment { BeforeTheWindowIsShown, AfterTheWindowIsShown };

// Puts a dock of a known colour on the screen and judges the taskbar calls by one pixel in it:
// dock colour means the dock is in sight, window colour means the main window covers it. The
// parameter says whether the taskbar is hidden before or after the window is shown.
class TaskbarTest : public X11Test, public ::testing::WithParamInterface<HideMoment> {
protected:
    void SetUp() override {
        X11Test::SetUp();
        // The skip in the base SetUp came back as an ordinary return, so without this check the
        // dock would be created on a display that may not exist.
        if (IsSkipped()) {
            return;
        }
        const auto [width, height] = probe_.ScreenSize();
        (void)height;
        // The middle of the dock strip along the top edge: on a screen 1280 wide this is (640,
        // 24), well inside the 48 rows of the dock.
        dockPoint_ = {width / 2, kDockHeight / 2};
        dock_ = probe_.CreateDock(kDockHeight, kDockColour);
        // The server and the window manager map the dock in their own time, so its colour is
        // awaited. Without this a test could take a dock not yet drawn for a covered one.
        ASSERT_TRUE(WaitUntil([&] { return DockPixel() == kDockColour; }))
            << "the dock never showed: " << std::hex << DockPixel();
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp; dock_ is then still 0 and there is nothing to
        // destroy.
        if (dock_ != 0) {
            probe_.DestroyWindow(dock_);
        }
    }

    std::uint32_t DockPixel() { return probe_.PixelAt(dockPoint_.first, dockPoint_.second); }
    // Takes the available geometry, which leaves out the space reserved by docks, before
    // maximising. Covering the dock is thus left to the backend and is not an effect of this
    // helper.
    static void ShowMaximised(QWidget& window) {
        window.setGeometry(window.screen()->availableGeometry());
        window.showMaximized();
    }

    unsigned long dock_ = 0;
    std::pair<int, int> dockPoint_;
};

TEST_P(TaskbarTest, TheMainWindowCoversTheDockUntilTheTaskbarIsShownAgain) {
    X11Workstation workstation;
    auto window = ColouredWindow(kWindowColour);
    // winId() forces the native window into being, so the backend gets a real X window id even
    // though the widget has not been shown yet.
    workstation.AttachMainWindow({static_cast<std::uintptr_t>(window->winId()), window.get()});
    if (GetParam() == HideMoment::BeforeTheWindowIsShown) {
        // As at start-up: the window hides the taskbar while it is created, then shows maximised.
        workstation.HideTaskbar();
        ShowMaximised(*window);
    } else {
        ShowMaximised(*window);
        // (640, 500) lies far below the 48 rows of the dock, so it shows that the window is up.
        // The dock pixel read next then proves that maximising by itself does not cover the dock.
        ASSERT_TRUE(WaitUntil([&] { return probe_.PixelAt(640, 500) == kWindowColour; }));
        EXPECT_EQ(DockPixel(), kDockColour) << "a maximised window leaves the dock in sight";
        workstation.HideTaskbar();
    }
    // Covering the dock is checked in three ways: by the pixel on the screen, by the widget's
    // full-screen state, and by its geometry, which must equal the whole screen and not just the
    // available part.
    EXPECT_TRUE(WaitUntil([&] { return DockPixel() == kWindowColour; })) << std::hex << DockPixel();
    EXPECT_TRUE(window->windowState().testFlag(Qt::WindowFullScreen));
    EXPECT_EQ(window->geometry(), window->screen()->geometry());

    workstation.ShowTaskbar();
    EXPECT_TRUE(WaitUntil([&] { return DockPixel() == kDockColour; })) << std::hex << DockPixel();
    EXPECT_FALSE(window->windowState().testFlag(Qt::WindowFullScreen));
    // With the window gone the dock must still be visible, so the colour seen before did not
    // depend on the window staying open.
    window->close();
    EXPECT_TRUE(WaitUntil([&] { return DockPixel() == kDockColour; }));
}

INSTANTIATE_TEST_SUITE_P(Moments, TaskbarTest,
                         ::testing::Values(HideMoment::BeforeTheWindowIsShown,
                                           HideMoment::AfterTheWindowIsShown),
                         [](const ::testing::TestParamInfo<HideMoment>& paramInfo) {
                             // The returned text becomes the end of the test's name, so it may
                             // hold just letters, digits and underscores.
                             return paramInfo.param == HideMoment::BeforeTheWindowIsShown ? "HiddenBeforeShow"
                                                                                          : "HiddenAfterShow";
                         });

using TaskbarRestoreTest = TaskbarTest;

// Borrows the dock fixture through an alias, which gives this plain test a suite name apart from
// the parameterised one. It runs without a parameter, so neither it nor the fixture's SetUp may
// call GetParam().
TEST_F(TaskbarRestoreTest, TheDockStaysCoveredAfterTheWindowIsMinimisedAndRestored) {
    X11Workstation workstation;
    auto window = ColouredWindow(kWindowColour);
    workstation.AttachMainWindow({static_cast<std::uintptr_t>(window->winId()), window.get()});
    workstation.HideTaskbar();
    ShowMaximised(*window);
    ASSERT_TRUE(WaitUntil([&] { return DockPixel() == kWindowColour; }));
    window->showMinimized();
    // Settled: the window manager has unmapped it, after saying it is iconic; restoring any
    // earlier would race that news.
    ASSERT_TRUE(WaitUntil([&] { return DockPixel() == kDockColour && !window->windowHandle()->isExposed(); }))
        << "the window never went away";
    // Restoring asks for a maximised window; the taskbar is still to stay hidden.
    window->showMaximized();
    // showMaximized() replaces the full-screen state with the maximised one, which would leave the
    // dock in sight. The window colour at the dock point means the backend made the window cover
    // it again, with no second HideTaskbar().
    EXPECT_TRUE(WaitUntil([&] { return DockPixel() == kWindowColour; })) << std::hex << DockPixel();
    workstation.ShowTaskbar();
    EXPECT_TRUE(WaitUntil([&] { return DockPixel() == kDockColour; }));
}

// ---- keyboard layout -----------------------------------------------------------------------

class KeyboardLayoutTest : public X11Test {
protected:
    // Remembers the server's layout list, which outlives the test process, so that TearDown can
    // put it back for whatever runs next.
    void SetUp() override {
        X11Test::SetUp();
        if (IsSkipped()) {
            return;
        }
        QProcess query;
        query.start("setxkbmap", {"-query"});
        ASSERT_TRUE(query.waitForFinished()) << "setxkbmap (x11-xkb-utils) is needed";
        for (const QString& line : QString::fromUtf8(query.readAllStandardOutput()).split('\n')) {
            if (line.startsWith("layout:")) {
                // "layout:" is 7 characters long, so a line such as "layout:     us,ru" gives
                // "us,ru" once the padding is trimmed.
                savedLayouts_ = line.mid(7).trimmed();
            }
        }
    }
    void TearDown() override {
        // The list is empty when SetUp was skipped or no layout line was found, and then the
        // server is left alone. Otherwise the first group is locked too, so a group chosen by a
        // test does not carry over.
        if (!savedLayouts_.isEmpty()) {
            SetLayouts(savedLayouts_);
            probe_.LockGroup(0);
        }
    }
    // Blocks until setxkbmap has ended, so the new layouts are set before the caller goes on. A
    // program that cannot be started gives a negative code and fails as well. The ASSERT leaves
    // this helper, not the calling test.
    static void SetLayouts(const QString& layouts) {
        ASSERT_EQ(QProcess::execute("setxkbmap", {"-layout", layouts}), 0) << layouts.toStdString();
    }

    QString savedLayouts_;
};

// A group is the zero-based place of a layout in the comma-separated list: in "de,ru,us" Russian
// is group 1 and English is group 2.
struct GroupCase {
    const char* layouts;
    int englishGroup;
    int russianGroup;
};

class KeyboardGroupTest : public KeyboardLayoutTest, public ::testing::WithParamInterface<GroupCase> {};

// Selects English, Russian and English again, so at least two of the calls must really switch
// whatever group was locked at first. The group is read with no waiting: the lock must have
// reached the server when the call returns.
TEST_P(KeyboardGroupTest, EachIdentifierLocksTheGroupOfItsLayout) {
    SetLayouts(GetParam().layouts);
    X11Workstation workstation;
    ::testing::internal::CaptureStderr();
    workstation.SelectKeyboardLayout("00000409");
    EXPECT_EQ(probe_.KeyboardGroup(), GetParam().englishGroup);
    workstation.SelectKeyboardLayout("00000419");
    EXPECT_EQ(probe_.KeyboardGroup(), GetParam().russianGroup);
    workstation.SelectKeyboardLayout("00000409");
    EXPECT_EQ(probe_.KeyboardGroup(), GetParam().englishGroup);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// The orders differ so that a backend with fixed group numbers would fail: "ru,us" swaps the pair,
// and "de,ru,us" moves English to the third place.
INSTANTIATE_TEST_SUITE_P(Layouts, KeyboardGroupTest,
                         ::testing::Values(GroupCase{"us,ru", 0, 1}, GroupCase{"ru,us", 1, 0},
                                           GroupCase{"de,ru,us", 2, 1}));

TEST_F(KeyboardLayoutTest, AMissingLayoutLeavesTheCurrentOneAndWarnsOnce) {
    SetLayouts("us,de");
    // Locks "de", the second group. Had the test started in group 0, a backend that falls back to
    // the first group could not be told from one that leaves the layout alone.
    probe_.LockGroup(1);
    X11Workstation workstation;
    ::testing::internal::CaptureStderr();
    workstation.SelectKeyboardLayout("00000419");
    // The same request again: the warning must not be repeated, which the count of exactly one
    // line break in the captured text checks.
    workstation.SelectKeyboardLayout("00000419");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(probe_.KeyboardGroup(), 1);
    EXPECT_THAT(said, HasSubstr("«ru»"));
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    // The layout that is there is still selected.
    workstation.SelectKeyboardLayout("00000409");
    EXPECT_EQ(probe_.KeyboardGroup(), 0);
}

TEST_F(KeyboardLayoutTest, TheProgramTypesInTheSelectedLayout) {
    SetLayouts("us,ru");
    X11Workstation workstation;
    QLineEdit edit;
    edit.show();
    edit.activateWindow();
    // Key presses from the server go to the window with the focus, so tapping earlier could send
    // the letter elsewhere.
    ASSERT_TRUE(WaitUntil([&] { return edit.isActiveWindow() && edit.hasFocus(); }));
    workstation.SelectKeyboardLayout("00000419");
    // The same physical key is tapped both times, named by its "us" letter. It gives "в" in the
    // Russian group and "d" in the English one, so the text grows from "в" to "вd".
    probe_.TapKey('d');
    EXPECT_TRUE(WaitUntil([&] { return edit.text() == QString::fromUtf8("в"); }))
        << edit.text().toStdString();
    workstation.SelectKeyboardLayout("00000409");
    probe_.TapKey('d');
    EXPECT_TRUE(WaitUntil([&] { return edit.text() == QString::fromUtf8("вd"); }))
        << edit.text().toStdString();
}

// ---- the wanted group's text under XWayland -------------------------------------------------

constexpr unsigned kShiftMask = 1u << 0;
// These are the modifier bits of the X key state, spelt out here as unsigned values for the tables
// below.
constexpr unsigned kLockMask = 1u << 1;
constexpr unsigned kControlMask = 1u << 2;
constexpr unsigned kMod1Mask = 1u << 3;
// XKB reports the group in bits 13 and 14 of the key state, so group 1 is 1 << 13, or 0x2000.
constexpr unsigned kInSecondGroup = 1u << 13;

// A key named by what it gives in the first group (us), asked for in a state and a group.
struct KeyTextCase {
    unsigned long keysym;
    unsigned state;
    int group;
    const char* text;
};

// Tests the translation alone: no window, no focus and no key event, just a keycode, a state and a
// group.
class KeyTextTest : public KeyboardLayoutTest, public ::testing::WithParamInterface<KeyTextCase> {};

TEST_P(KeyTextTest, TheKeyGivesTheTextOfTheGroupAskedFor) {
    SetLayouts("us,ru");
    X11Session session;
    // The keymap is read after SetLayouts, since translation has to work with the layouts just
    // set.
    session.ReadKeymap();
    const KeyTextCase c = GetParam();
    EXPECT_EQ(session.TranslateKey(probe_.KeycodeOf(c.keysym), c.state, c.group).utf8, c.text);
}

// Shift and Lock together cancel out for a letter, so that case expects the small "т". The case
// with kInSecondGroup and group 0 expects "N": the group passed as an argument wins over the one
// in the state. Keys that type nothing, such as Left, must give an empty text.
INSTANTIATE_TEST_SUITE_P(UsRu, KeyTextTest,
                         ::testing::Values(KeyTextCase{'n', kShiftMask, 1, "Т"}, KeyTextCase{'n', 0, 1, "т"},
                                           KeyTextCase{'n', kLockMask, 1, "Т"},
                                           KeyTextCase{'n', kShiftMask | kLockMask, 1, "т"},
                                           KeyTextCase{'n', kShiftMask, 0, "N"},
                                           KeyTextCase{'n', kShiftMask | kInSecondGroup, 0, "N"},
                                           KeyTextCase{',', 0, 1, "б"}, KeyTextCase{'2', kShiftMask, 1, "\""},
                                           KeyTextCase{XK_Shift_L, 0, 1, ""},
                                           KeyTextCase{XK_Left, 0, 1, ""}));

// The key presses that reach a widget, after the application's filters.
class PressRecorder final : public QObject {
public:
    struct Press {
        // Kept for comparing addresses with the press that was sent. It must not be dereferenced
        // later, because an event lives no longer than its delivery needs.
        const QEvent* event;
        QString text;
        int key;
        quint32 nativeModifiers;
    };
    std::vector<Press> presses;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        (void)watched;
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            presses.push_back({event, key->text(), key->key(), key->nativeModifiers()});
        }
        // Returning false lets the press go on to the edit, so recording does not change what gets
        // typed.
        return false;
    }
};

class WantedGroupTextTest : public KeyboardLayoutTest {
protected:
    void SetUp() override {
        KeyboardLayoutTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        SetLayouts("us,ru");
        edit_.show();
        edit_.activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return edit_.isActiveWindow() && edit_.hasFocus(); }));
        // Installed on the edit itself. Qt runs the application's filters before those of the
        // receiving object, so what is recorded here has already passed any filter the backend put
        // on the application.
        edit_.installEventFilter(&recorder_);
    }

    QLineEdit edit_;
    PressRecorder recorder_;
};

// The compositor gives its own group back at the Shift, before the letter reaches the program.
TEST_F(WantedGroupTextTest, UnderXwaylandLettersTypedInTheDesktopsGroupComeOutInTheWantedOne) {
    ::testing::internal::CaptureStderr(); // the pointer's notice
    // The second argument makes this the XWayland case. The default constructor, used by the X11
    // test further down, leaves such presses as they are.
    X11Workstation workstation(nullptr, true);
    ::testing::internal::GetCapturedStderr();
    workstation.SelectKeyboardLayout("00000419");
    // Taps the key in group 0 with Shift, although Russian, group 1, was selected. Left alone,
    // this press would type "N".
    probe_.TapKeyInGroup(0, 'n', true);
    ASSERT_TRUE(WaitUntil([&] { return !edit_.text().isEmpty(); }));
    EXPECT_EQ(edit_.text(), QString::fromUtf8("Т"));
    probe_.TapKeyInGroup(0, 'n', false);
    // Waits for any second character and compares afterwards, so a wrong letter shows up in the
    // failure message and not as a mere timeout.
    ASSERT_TRUE(WaitUntil([&] { return edit_.text().size() > 1; }));
    EXPECT_EQ(edit_.text(), QString::fromUtf8("Тт"));
    // The group is the wanted one again for the next key.
    EXPECT_TRUE(WaitUntil([&] { return probe_.KeyboardGroup() == 1; }));
}

// A key press as Qt's xcb plugin hands it over: the X keycode, the X state with its group,
// and the text of that group.
struct PressCase {
    const char* what;
    unsigned long keysym; // of the key in the first group
    int key;
    Qt::KeyboardModifiers modifiers;
    unsigned state;
    const char* text;
    const char* expectedText; // nullptr: the press itself goes on, untouched
    int expectedKey;
};

void PrintTo(const PressCase& c, std::ostream* out) {
    *out << c.what;
}

class WantedGroupPressTest : public WantedGroupTextTest, public ::testing::WithParamInterface<PressCase> {};

// Sends a hand-made press and checks what reached the edit: either the very same event, or a
// different one carrying the wanted group's text, key and state.
TEST_P(WantedGroupPressTest, UnderXwaylandAPressOfAnotherGroupTakesTheWantedText) {
    ::testing::internal::CaptureStderr();
    X11Workstation workstation(nullptr, true);
    ::testing::internal::GetCapturedStderr();
    workstation.SelectKeyboardLayout("00000419");
    const PressCase c = GetParam();
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, probe_.KeycodeOf(c.keysym),
                    static_cast<quint32>(c.keysym), c.state, QString::fromUtf8(c.text));
    // sendEvent delivers before it returns and passes through the application's filters, so the
    // recorder can be read at once.
    QCoreApplication::sendEvent(&edit_, &press);
    const std::vector<PressRecorder::Press>& reached = recorder_.presses;
    // Exactly one press may arrive. Two would mean that the original got through along with its
    // replacement.
    ASSERT_EQ(reached.size(), 1u);
    if (c.expectedText == nullptr) {
        EXPECT_EQ(reached[0].event, &press);
        EXPECT_EQ(reached[0].text, QString::fromUtf8(c.text));
        return;
    }
    EXPECT_NE(reached[0].event, &press);
    EXPECT_EQ(reached[0].text, QString::fromUtf8(c.expectedText));
    EXPECT_EQ(reached[0].key, c.expectedKey);
    // The replacement also says that it belongs to the second group: Shift (0x1) becomes 0x2001,
    // while the modifier bits stay as they were.
    EXPECT_EQ(reached[0].nativeModifiers, c.state | kInSecondGroup);
    // The sender must see the original as handled, though the edit was given another event in its
    // place.
    EXPECT_TRUE(press.isAccepted());
}

// 0x422 and 0x411 are the code points of the capitals "Т" and "Б": the key code is the same for
// small and capital letters. The cases with nullptr must pass untouched: "1" is the same in both
// groups, Shift and Left have no text, Return and the Ctrl and Alt combinations are not letters
// being typed, and the last press is already in the wanted group.
INSTANTIATE_TEST_SUITE_P(
    Presses, WantedGroupPressTest,
    ::testing::Values(
        PressCase{"ShiftN", 'n', Qt::Key_N, Qt::ShiftModifier, kShiftMask, "N", "Т", 0x422},
        PressCase{"N", 'n', Qt::Key_N, Qt::NoModifier, 0, "n", "т", 0x422},
        PressCase{"Comma", ',', Qt::Key_Comma, Qt::NoModifier, 0, ",", "б", 0x411},
        PressCase{"ShiftTwo", '2', Qt::Key_At, Qt::ShiftModifier, kShiftMask, "@", "\"", Qt::Key_QuoteDbl},
        PressCase{"One", '1', Qt::Key_1, Qt::NoModifier, 0, "1", nullptr, 0},
        PressCase{"Shift", XK_Shift_L, Qt::Key_Shift, Qt::NoModifier, 0, "", nullptr, 0},
        PressCase{"Left", XK_Left, Qt::Key_Left, Qt::NoModifier, 0, "", nullptr, 0},
        PressCase{"Return", XK_Return, Qt::Key_Return, Qt::NoModifier, 0, "\r", nullptr, 0},
        PressCase{"CtrlN", 'n', Qt::Key_N, Qt::ControlModifier, kControlMask, "\x0e", nullptr, 0},
        PressCase{"AltN", 'n', Qt::Key_N, Qt::AltModifier, kMod1Mask, "n", nullptr, 0},
        PressCase{"InTheWantedGroup", 'n', 0x422, Qt::ShiftModifier, kShiftMask | kInSecondGroup, "Т",
                  nullptr, 0}),
    [](const ::testing::TestParamInfo<PressCase>& param) { return std::string(param.param.what); });

// On X11 the locked group holds over Shift: nothing is typed again.
TEST_F(WantedGroupTextTest, OnX11APressIsLeftAsTheServerGaveIt) {
    X11Workstation workstation;
    workstation.SelectKeyboardLayout("00000419");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_N, Qt::ShiftModifier, probe_.KeycodeOf('n'), 'N', kShiftMask,
                    QStringLiteral("N"));
    QCoreApplication::sendEvent(&edit_, &press);
    ASSERT_EQ(recorder_.presses.size(), 1u);
    EXPECT_EQ(recorder_.presses[0].event, &press);
    EXPECT_EQ(recorder_.presses[0].text, QStringLiteral("N"));
}

// ---- pointer ----------------------------------------------------------------------------------

struct PointCase {
    int x, y;
    int expectedX, expectedY; // where the server puts the pointer
};

// Both tests run over the same points, once through each of the two calls that move the pointer,
// and read the position from the server.
class PointerTest : public X11Test, public ::testing::WithParamInterface<PointCase> {};

TEST_P(PointerTest, MoveMouseToPutsThePointerOnThePixel) {
    X11Workstation workstation;
    const auto [width, height] = probe_.ScreenSize();
    const PointCase c = GetParam();
    // Start from elsewhere, so that the move has to happen.
    workstation.SetCursorPos(width / 2 + 7, height / 2 + 3);
    // This call takes 16-bit unsigned coordinates, unlike SetCursorPos with its plain ints. The
    // points in the table fit, including those off the screen.
    workstation.MoveMouseTo(static_cast<std::uint16_t>(c.x), static_cast<std::uint16_t>(c.y));
    EXPECT_EQ(probe_.PointerPosition(), std::make_pair(c.expectedX, c.expectedY));
}

TEST_P(PointerTest, SetCursorPosPutsThePointerOnThePixel) {
    X11Workstation workstation;
    const PointCase c = GetParam();
    // (3, 5) is not an expected end point of any case, so a SetCursorPos that did nothing would be
    // noticed.
    workstation.MoveMouseTo(3, 5);
    workstation.SetCursorPos(c.x, c.y);
    EXPECT_EQ(probe_.PointerPosition(), std::make_pair(c.expectedX, c.expectedY));
}

// The screen of the test server is 1280 x 1024; points off it end on its edge.
INSTANTIATE_TEST_SUITE_P(Points, PointerTest,
                         ::testing::Values(PointCase{0, 0, 0, 0}, PointCase{505, 672, 505, 672},
                                           PointCase{1279, 1023, 1279, 1023},
                                           PointCase{2000, 3000, 1279, 1023}, PointCase{1280, 10, 1279, 10}));

class MotionWidget final : public QWidget {
public:
    std::vector<QPoint> moves;

protected:
    // Stores global positions rounded to whole pixels, so they can be compared with a point from
    // mapToGlobal().
    void mouseMoveEvent(QMouseEvent* event) override { moves.push_back(event->globalPosition().toPoint()); }
};

TEST_F(X11Test, TheWindowUnderThePointerReceivesTheMove) {
    X11Workstation workstation;
    MotionWidget target;
    // Without mouse tracking Qt reports moves just while a button is held, and the test presses
    // none.
    target.setMouseTracking(true);
    target.setGeometry(300, 250, 400, 300);
    target.show();
    ASSERT_TRUE(WaitUntil([&] { return target.isVisible() && target.windowHandle()->isExposed(); }));
    // Mapped through the widget, not added up from the geometry asked for, since the window
    // manager may place the window elsewhere or give it a frame.
    const QPoint inside = target.mapToGlobal(QPoint(137, 91));
    workstation.SetCursorPos(5, 5);
    ASSERT_TRUE(WaitUntil([&] { return probe_.PointerPosition() == std::make_pair(5, 5); }));
    // Drops moves seen while the pointer was being parked at (5, 5), so whatever is recorded from
    // here on follows the call under test.
    target.moves.clear();
    workstation.MoveMouseTo(static_cast<std::uint16_t>(inside.x()), static_cast<std::uint16_t>(inside.y()));
    EXPECT_TRUE(WaitUntil([&] { return !target.moves.empty() && target.moves.back() == inside; }))
        << (target.moves.empty() ? "no move" : "last move elsewhere");
}

// ---- cursor -------------------------------------------------------------------------------------

struct CursorStep {
    bool show;
    bool visibleAfter;
};

// Judges the cursor by the frame buffer file of Xvfb, into which the cursor is drawn, with a
// one-coloured window beneath it as the background. The parameter is a list of show and hide
// calls, each with the visibility expected after it.
class CursorTest : public X11Test, public ::testing::WithParamInterface<std::vector<CursorStep>> {
protected:
    void SetUp() override {
        X11Test::SetUp();
        if (IsSkipped()) {
            return;
        }
        const QString folder = qEnvironmentVariable("TELVOR_TEST_FBDIR");
        if (folder.isEmpty()) {
            GTEST_SKIP() << "needs the X server's frame buffer (Xvfb -fbdir, TELVOR_TEST_FBDIR)";
        }
        framebuffer_ = std::make_unique<testing::XvfbFramebuffer>((folder + "/Xvfb_screen0").toStdString());
        // Fails early if the frame buffer file cannot be read; otherwise every later look at the
        // cursor would rest on empty values.
        ASSERT_TRUE(framebuffer_->PixelAt(0, 0).has_value());
        target_ = ColouredWindow(kTargetColour, Qt::FramelessWindowHint);
        target_->setGeometry(300, 250, 400, 300);
        target_->show();
        // (500, 400) is the middle of the 400 x 300 window asked for at (300, 250). The window has
        // to be painted before its colour can serve as the background.
        ASSERT_TRUE(WaitUntil([&] { return probe_.PixelAt(500, 400) == kTargetColour; }));
        // The middle of the window leaves plain colour on all sides, far more than the 10 x 16
        // pixels that are searched for the cursor.
        spot_ = target_->mapToGlobal(QPoint(200, 150));
    }

    // The software cursor is drawn into the frame buffer: over a plain window it shows as
    // pixels of another colour next to the pointer.
    bool CursorSeen() {
        // Looks right and down from the pointer, where an arrow cursor has its body. A pixel that
        // cannot be read compares unequal to the colour and so counts as cursor.
        for (int dy = 0; dy < 16; ++dy) {
            for (int dx = 0; dx < 10; ++dx) {
                if (framebuffer_->PixelAt(spot_.x() + dx, spot_.y() + dy) != kTargetColour) {
                    return true;
                }
            }
        }
        return false;
    }

    std::unique_ptr<testing::XvfbFramebuffer> framebuffer_;
    std::unique_ptr<QWidget> target_;
    QPoint spot_;
};

TEST_P(CursorTest, IsSeenAfterwardsAsTheLastCallSaysWhateverCameBefore) {
    auto workstation = std::make_unique<X11Workstation>();
    workstation->SetCursorPos(spot_.x(), spot_.y());
    // The cursor must be seen before the first step. Without this, a first step that hides it
    // would pass even if no cursor were ever drawn.
    ASSERT_TRUE(WaitUntil([&] { return CursorSeen(); })) << "no cursor on the screen to begin with";
    int step = 0;
    for (const CursorStep& s : GetParam()) {
        ++step;
        workstation->SetCursorShown(s.show);
        EXPECT_TRUE(WaitUntil([&] { return CursorSeen() == s.visibleAfter; }))
            << "step " << step << ": cursor " << (s.visibleAfter ? "not seen" : "still seen");
    }
}

// Two hides followed by one show must bring the cursor back, and two shows followed by one hide
// must remove it. Calls are therefore not counted against each other; the last one decides.
INSTANTIATE_TEST_SUITE_P(
    Sequences, CursorTest,
    ::testing::Values(std::vector<CursorStep>{{false, false}},
                      std::vector<CursorStep>{{false, false}, {false, false}, {true, true}},
                      std::vector<CursorStep>{{true, true}, {true, true}, {false, false}},
                      std::vector<CursorStep>{{false, false}, {true, true}, {false, false}, {true, true}}));

TEST_F(CursorTest, ComesBackWhenTheProgramGoesWhileItIsHidden) {
    auto workstation = std::make_unique<X11Workstation>();
    workstation->SetCursorPos(spot_.x(), spot_.y());
    workstation->SetCursorShown(false);
    ASSERT_TRUE(WaitUntil([&] { return !CursorSeen(); }));
    // The connection closes as it would when the process dies.
    workstation.reset();
    // No call shows the cursor again here: destroying the backend while it is hidden has to be
    // enough.
    EXPECT_TRUE(WaitUntil([&] { return CursorSeen(); }));
}

// ---- sounds --------------------------------------------------------------------------------------

// Records what the null sink plays, as 16-bit mono samples.
class SinkRecorder {
public:
    SinkRecorder() {
        // Output is taken in as the process reports it, so the counters grow while Qt handles the
        // process's events, not in the background.
        QObject::connect(&parec_, &QProcess::readyReadStandardOutput,
                         [this] { Take(parec_.readAllStandardOutput()); });
        // Listens to the monitor of the sink called "nullsink". At 44100 mono samples a second,
        // the 4410 samples used by the test are a tenth of a second.
        parec_.start("parec", {"-d", "nullsink.monitor", "--raw", "--format=s16le", "--rate=44100",
                               "--channels=1", "--latency-msec=20"});
    }
    ~SinkRecorder() {
        // parec records until it is stopped; waiting after the kill makes sure that it has ended
        // before the QProcess is destroyed.
        parec_.kill();
        parec_.waitForFinished();
    }
    bool Started() { return parec_.waitForStarted(); }
    std::size_t Samples() const { return samples_; }
    // The loudest sample since the last call.
    int TakePeak() { return std::exchange(peak_, 0); }

private:
    void Take(const QByteArray& bytes) {
        // A read may end in the middle of a two-byte sample. With 5 bytes pending, two samples are
        // taken, i stops at 4, and the last byte waits for the next read.
        pending_ += bytes;
        qsizetype i = 0;
        for (; i + 1 < pending_.size(); i += 2) {
            const auto low = static_cast<unsigned char>(pending_[i]);
            const auto high = static_cast<unsigned char>(pending_[i + 1]);
            // The low byte comes first, and the cast to a signed type restores the sign: the bytes
            // 0x00 0x80 give -32768. Its absolute value is taken as an int, because 32768 does not
            // fit in 16 bits.
            const auto sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
            peak_ = std::max(peak_, std::abs(static_cast<int>(sample)));
            ++samples_;
        }
        pending_.remove(0, i);
    }

    QProcess parec_;
    QByteArray pending_;
    std::size_t samples_ = 0;
    int peak_ = 0;
};

class SoundTest : public X11Test, public ::testing::WithParamInterface<const char*> {};

TEST_P(SoundTest, ThePlayedSoundReachesTheSoundOutput) {
    SinkRecorder recorder;
    ASSERT_TRUE(recorder.Started()) << "parec (pulseaudio-utils) is needed";
    // A quiet tenth of a second first: what is heard later comes from the call.
    ASSERT_TRUE(WaitUntil([&] {
        // The peak is left unread until enough samples are in, so the first check covers
        // everything recorded up to then.
        if (recorder.Samples() < 4410) {
            return false;
        }
        if (recorder.TakePeak() > 200) {
            return false;
        }
        return true;
    })) << "the output is not quiet";
    X11Workstation workstation;
    workstation.PlayResourceSound(GetParam());
    int heard = 0;
    EXPECT_TRUE(WaitUntil([&] {
        // Keeps the loudest value over all polls, both for the threshold and for the failure
        // message. 4000 is well above the 200 that still counts as quiet.
        heard = std::max(heard, recorder.TakePeak());
        return heard > 4000;
    })) << "loudest sample "
        << heard;
    // Let it end before the next test listens.
    std::size_t quietFrom = 0;
    WaitUntil([&] {
        // Each loud poll moves the mark forward, so the wait ends once more than 4410 samples have
        // passed since the last one. The result is not checked: a sound that goes on too long does
        // not fail this test.
        if (recorder.TakePeak() > 200) {
            quietFrom = recorder.Samples();
        }
        return recorder.Samples() > quietFrom + 4410;
    });
}

INSTANTIATE_TEST_SUITE_P(Names, SoundTest, ::testing::Values("ID_START", "ID_Finish"),
                         [](const ::testing::TestParamInfo<const char*>& paramInfo) {
                             return std::string(paramInfo.param);
                         });

} // namespace
} // namespace telvor
