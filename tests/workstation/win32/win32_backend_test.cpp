// The Windows backend with a real window, run under wine: what each operation changes is
// read back from the system; where wine does not act (keyboard layouts, sound), the calls
// and their arguments are checked on their way to the system.

#include "ui/workstation/win32/win32_api.h"
#include "ui/workstation/win32/win32_exit_handlers.h"
#include "ui/workstation/win32/win32_workstation.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace telvor {
namespace {

// ---- a window standing for the main window --------------------------------------------

struct WindowLog {
    std::vector<WPARAM> sysCommands;
    int closes = 0;
    std::vector<POINT> moves;
    // WM_ENTERIDLE can come repeatedly while the menu is open; this flag lets the keys be posted
    // once.
    bool keysForMenuPosted = false;
    bool chooseAboutFromMenu = false;
    SysCommandSource::Handler sysCommandHandler;
};
// A window procedure is a plain function with no object of its own, so what it sees goes into this
// global. The fixture resets it before each window test.
WindowLog gLog;

// Stands for the program's native event filter: the test window's procedure hands each
// WM_SYSCOMMAND to the backend before its default handling.
class WindowProcSysCommands final : public SysCommandSource {
public:
    // Keeps the handler in the log, where the window procedure finds it. A workstation built
    // without this source leaves the log's handler empty.
    void Watch(Handler handler) override { gLog.sysCommandHandler = std::move(handler); }
};

// Records what it is interested in and then passes each message on to the default handling. The
// tests depend on that: the default handling opens the menu for SC_KEYMENU and destroys the window
// on WM_CLOSE.
LRESULT CALLBACK TestWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SYSCOMMAND:
        gLog.sysCommands.push_back(wParam);
        if (gLog.sysCommandHandler) {
            gLog.sysCommandHandler(reinterpret_cast<std::uintptr_t>(hwnd), wParam);
        }
        break;
    case WM_ENTERIDLE:
        // The window menu is open and waits for keys: go up to the last item and take it.
        if (wParam == MSGF_MENU && gLog.chooseAboutFromMenu && !gLog.keysForMenuPosted) {
            gLog.keysForMenuPosted = true;
            PostMessageA(hwnd, WM_KEYDOWN, VK_UP, 0);
            PostMessageA(hwnd, WM_KEYDOWN, VK_RETURN, 0);
        }
        break;
    case WM_CLOSE:
        ++gLog.closes;
        break;
    case WM_MOUSEMOVE:
        // The words are unsigned, so the cast to short is what keeps points left of or above the
        // client area negative: 0xFFFF becomes -1.
        gLog.moves.push_back({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND CreateTestWindow() {
    // Registering the same class name twice fails, so the static initialiser does it on the first
    // call and later windows reuse the class.
    static const ATOM windowClass = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &TestWindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "TelvorTestForm";
        return RegisterClassA(&wc);
    }();
    (void)windowClass;
    HWND hwnd = CreateWindowExA(0, "TelvorTestForm", "TELVOR - Quent", WS_OVERLAPPEDWINDOW, 100, 100, 400,
                                300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    SetForegroundWindow(hwnd);
    return hwnd;
}

// Handles messages until the condition holds or a generous limit passes; waits for
// messages, never sleeps.
bool PumpUntil(const std::function<bool()>& condition, DWORD limitMs = 10000) {
    const ULONGLONG start = GetTickCount64();
    // The condition is asked before the clock, so one that already holds returns true at once,
    // without handling a message.
    while (!condition()) {
        if (GetTickCount64() - start > limitMs) {
            return false;
        }
        MSG msg;
        // Empties the queue before the condition is asked again. Messages go to every window of
        // this thread, so the window procedure and the backend's handler run inside this loop.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Wakes on new input or after 10 ms, because some conditions, such as the cursor's
        // position, can change without a message for this thread.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log is cleared before the window is created, since creating and showing it already
        // sends messages to the procedure.
        gLog = WindowLog{};
        hwnd_ = CreateTestWindow();
        ASSERT_NE(hwnd_, nullptr);
        PumpUntil([&] { return IsWindowVisible(hwnd_) != FALSE; });
    }
    void TearDown() override {
        // A test may have closed the window already, in which case the handle is no longer valid.
        if (IsWindow(hwnd_)) {
            DestroyWindow(hwnd_);
        }
    }
    MainWindowRef Ref() const { return {reinterpret_cast<std::uintptr_t>(hwnd_), nullptr}; }

    HWND hwnd_ = nullptr;
};

// ---- recorders in front of the system calls ----------------------------------------------

struct Recorded {
    // The lists of one call run in parallel: entry i of the sounds, their modules and their flags
    // belongs to the same call.
    std::vector<std::string> layouts;
    std::vector<UINT> layoutFlags;
    std::vector<std::string> sounds;
    std::vector<HMODULE> soundModules;
    std::vector<DWORD> soundFlags;
    std::vector<DWORD> mouseFlags, mouseX, mouseY;
    std::vector<std::string> windowClasses;
    int showWindowCalls = 0;
};
Recorded gRecorded;

// Notes the arguments and then makes the real call, so the backend gets a true result.
HKL WINAPI RecordLoadKeyboardLayout(LPCSTR id, UINT flags) {
    gRecorded.layouts.emplace_back(id);
    gRecorded.layoutFlags.push_back(flags);
    return LoadKeyboardLayoutA(id, flags);
}

BOOL WINAPI RecordPlaySound(LPCSTR name, HMODULE module, DWORD flags) {
    gRecorded.sounds.emplace_back(name);
    gRecorded.soundModules.push_back(module);
    gRecorded.soundFlags.push_back(flags);
    return PlaySoundA(name, module, flags);
}

VOID WINAPI RecordMouseEvent(DWORD flags, DWORD dx, DWORD dy, DWORD data, ULONG_PTR extra) {
    gRecorded.mouseFlags.push_back(flags);
    gRecorded.mouseX.push_back(dx);
    gRecorded.mouseY.push_back(dy);
    mouse_event(flags, dx, dy, data, extra);
}

// Answers null, as the system does when no window has the class, and keeps the name that was
// looked for.
HWND WINAPI NoWindowFound(LPCSTR windowClass, LPCSTR) {
    gRecorded.windowClasses.emplace_back(windowClass);
    return nullptr;
}

BOOL WINAPI RecordShowWindow(HWND hwnd, int command) {
    ++gRecorded.showWindowCalls;
    return ShowWindow(hwnd, command);
}

// Clears the earlier records and replaces three entries; the rest stay as a default Win32Api has
// them. Call it before the operation under test, since a later call would wipe what was recorded.
Win32Api RecordingApi() {
    gRecorded = Recorded{};
    Win32Api api;
    api.loadKeyboardLayout = &RecordLoadKeyboardLayout;
    api.playSound = &RecordPlaySound;
    api.mouseEvent = &RecordMouseEvent;
    return api;
}

// ---- cursor -------------------------------------------------------------------------------

int CursorCount() {
    // The system offers no plain way to read the counter, but ShowCursor returns its new value.
    // Raising and lowering leaves it unchanged: from 0 the first call gives 1, the second goes
    // back to 0, and 1 - 1 = 0 is returned.
    const int raised = ShowCursor(TRUE);
    ShowCursor(FALSE);
    return raised - 1;
}

// Each call moves the counter by one, so going from 3 to -1 takes four hiding calls.
void SetCursorCount(int target) {
    int count = CursorCount();
    while (count < target) {
        count = ShowCursor(TRUE);
    }
    while (count > target) {
        count = ShowCursor(FALSE);
    }
}

struct CursorCase {
    int before;
    bool show;
    int after;
};

class CursorCounterTest : public ::testing::TestWithParam<CursorCase> {
protected:
    // The counter outlives the workstation object and would carry over into the next test.
    void TearDown() override { SetCursorCount(0); }
};

TEST_P(CursorCounterTest, EndsAtTheCountTheMethodGives) {
    SetCursorCount(GetParam().before);
    // Checks the starting point first, because the expected end depends on it.
    ASSERT_EQ(CursorCount(), GetParam().before);
    Win32Workstation workstation;
    workstation.SetCursorShown(GetParam().show);
    EXPECT_EQ(CursorCount(), GetParam().after);
}

// Showing ends at max(c0 + 1, 0), hiding at min(c0 + 1, -1).
INSTANTIATE_TEST_SUITE_P(Counts, CursorCounterTest,
                         ::testing::Values(CursorCase{0, true, 1}, CursorCase{2, true, 3},
                                           CursorCase{-1, true, 0}, CursorCase{-4, true, 0},
                                           CursorCase{0, false, -1}, CursorCase{3, false, -1},
                                           CursorCase{-1, false, -1}, CursorCase{-3, false, -2}));

// From 0 the first hiding ends at min(1, -1) = -1 and the second at min(0, -1) = -1, so the
// hidings do not pile up. One showing then reaches max(0, 0) = 0, which is visible.
TEST(CursorTest, HidingTwiceThenShowingOnceShowsTheCursor) {
    SetCursorCount(0);
    Win32Workstation workstation;
    workstation.SetCursorShown(false);
    workstation.SetCursorShown(false);
    EXPECT_LT(CursorCount(), 0);
    workstation.SetCursorShown(true);
    EXPECT_GE(CursorCount(), 0);
    SetCursorCount(0);
}

// ---- window menu --------------------------------------------------------------------------

TEST_F(WindowTest, TheWindowMenuEndsWithASeparatorAndTheAboutItem) {
    Win32Workstation workstation;
    workstation.AttachMainWindow(Ref());
    // FALSE gives the window's own menu, which can be changed; TRUE would put the standard menu
    // back and drop added items.
    HMENU menu = GetSystemMenu(hwnd_, FALSE);
    const int before = GetMenuItemCount(menu);
    ASSERT_GT(before, 0);
    workstation.InstallWindowMenu([] {});
    const int count = GetMenuItemCount(menu);
    ASSERT_EQ(count, before + 2);

    // Positions count from 0, so with two new entries the separator is at count - 2 and the item
    // at count - 1.
    EXPECT_NE(GetMenuState(menu, static_cast<UINT>(count - 2), MF_BYPOSITION) & MF_SEPARATOR, 0u);
    EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(count - 1), MF_BYPOSITION) & MF_SEPARATOR, 0u);
    EXPECT_EQ(GetMenuItemID(menu, count - 1), kAboutCommandId);
    // The wide text is read first because it does not depend on the ANSI code page, so this check
    // holds in each run.
    std::array<wchar_t, 64> wide{};
    GetMenuStringW(menu, static_cast<UINT>(count - 1), wide.data(), static_cast<int>(wide.size()),
                   MF_BYPOSITION);
    EXPECT_EQ(std::wstring(wide.data()), std::wstring(L"О программе")) << "ANSI code page " << GetACP();
    if (GetACP() == 1251) {
        // The ANSI text of the item, as a program of that code page reads it.
        std::array<char, 64> text{};
        GetMenuStringA(menu, static_cast<UINT>(count - 1), text.data(), static_cast<int>(text.size()),
                       MF_BYPOSITION);
        EXPECT_STREQ(text.data(), "\xCE \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE5");
    }
}

// The runs under another code page say which one they asked wine for.
TEST(CodePageTest, IsTheOneTheRunAskedFor) {
    const char* expected = std::getenv("TELVOR_EXPECT_ACP");
    if (expected == nullptr) {
        // Skipped when the variable is not set, so an ordinary run does not depend on the
        // machine's code page.
        GTEST_SKIP() << "no code page asked for; ANSI code page " << GetACP();
    }
    EXPECT_EQ(GetACP(), static_cast<UINT>(std::atoi(expected)));
}

TEST_F(WindowTest, ChoosingTheItemSendsTheWindowTheAboutCommand) {
    Win32Workstation workstation(std::make_unique<WindowProcSysCommands>());
    workstation.AttachMainWindow(Ref());
    int abouts = 0;
    workstation.InstallWindowMenu([&abouts] { ++abouts; });
    // Alt+Space opens the window menu; the window procedure then picks the last item.
    gLog.chooseAboutFromMenu = true;
    // Posting returns at once. The menu opens when PumpUntil dispatches the message, and its own
    // loop then runs inside that dispatch.
    PostMessageA(hwnd_, WM_SYSCOMMAND, SC_KEYMENU, ' ');
    // Searches the whole list, because the SC_KEYMENU that opened the menu is recorded ahead of
    // the item's command.
    const auto aboutArrived = [] {
        for (WPARAM command : gLog.sysCommands) {
            if (command == kAboutCommandId) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(PumpUntil(aboutArrived)) << "commands seen: " << gLog.sysCommands.size();
    // The procedure calls the handler in the same turn that records the command, so the count is
    // final once the command is seen.
    EXPECT_EQ(abouts, 1);
    // The default handling does nothing with it.
    EXPECT_TRUE(IsWindowVisible(hwnd_));
    EXPECT_FALSE(IsIconic(hwnd_));
    EXPECT_EQ(gLog.closes, 0);
}

struct SysCommandCase {
    const char* what;
    bool otherWindow;
    WPARAM command;
    int abouts;
};

class SysCommandTest : public WindowTest, public ::testing::WithParamInterface<SysCommandCase> {};

TEST_P(SysCommandTest, OnlyTheAboutItemOfTheMainWindowCallsOnAbout) {
    Win32Workstation workstation(std::make_unique<WindowProcSysCommands>());
    workstation.AttachMainWindow(Ref());
    int abouts = 0;
    workstation.InstallWindowMenu([&abouts] { ++abouts; });
    ASSERT_TRUE(gLog.sysCommandHandler);
    HWND other = GetParam().otherWindow ? CreateTestWindow() : hwnd_;
    // The handler is called directly and no message is sent, so SC_CLOSE and SC_MINIMIZE do
    // nothing to the window itself.
    gLog.sysCommandHandler(reinterpret_cast<std::uintptr_t>(other), GetParam().command);
    EXPECT_EQ(abouts, GetParam().abouts);
    // The fixture destroys its own window; the second one belongs to this test.
    if (other != hwnd_) {
        DestroyWindow(other);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SysCommandTest,
                         ::testing::Values(SysCommandCase{"About", false, kAboutCommandId, 1},
                                           SysCommandCase{"AnotherItem", false, kAboutCommandId + 1, 0},
                                           SysCommandCase{"Minimise", false, SC_MINIMIZE, 0},
                                           SysCommandCase{"Close", false, SC_CLOSE, 0},
                                           SysCommandCase{"AboutOfAnotherWindow", true, kAboutCommandId, 0}),
                         [](const auto& tested) { return std::string(tested.param.what); });

// ---- taskbar --------------------------------------------------------------------------------

TEST(TaskbarTest, IsHiddenAndShownAgain) {
    HWND taskbar = FindWindowA("Shell_TrayWnd", nullptr);
    ASSERT_NE(taskbar, nullptr) << "wine's desktop has a taskbar window";
    Win32Workstation workstation;
    // Starts from a known state, since the taskbar belongs to the desktop and may have been left
    // hidden by something before.
    workstation.ShowTaskbar();
    EXPECT_TRUE(IsWindowVisible(taskbar));
    workstation.HideTaskbar();
    EXPECT_FALSE(IsWindowVisible(taskbar));
    workstation.HideTaskbar();
    EXPECT_FALSE(IsWindowVisible(taskbar));
    // One showing undoes two hidings: unlike the cursor, the taskbar keeps no count.
    workstation.ShowTaskbar();
    EXPECT_TRUE(IsWindowVisible(taskbar));
}

TEST(TaskbarTest, AMissingTaskbarWindowHasNoEffect) {
    Win32Api api = RecordingApi();
    api.findWindow = &NoWindowFound;
    api.showWindow = &RecordShowWindow;
    Win32Workstation workstation(api);
    workstation.HideTaskbar();
    workstation.ShowTaskbar();
    // Two entries mean that hiding and showing each look the window up anew.
    EXPECT_EQ(gRecorded.windowClasses, (std::vector<std::string>{"Shell_TrayWnd", "Shell_TrayWnd"}));
    // With no window found, ShowWindow must not be called at all, not even with a null handle.
    EXPECT_EQ(gRecorded.showWindowCalls, 0);
}

// ---- pointer --------------------------------------------------------------------------------

POINT CursorPosition() {
    POINT p{-1, -1};
    GetCursorPos(&p);
    return p;
}

// A pixel and the normalised point expected for it, which holds for a 1024 x 768 screen: pixel *
// 65535 / size, rounded to nearest. For (505, 672) that is 32319.6, so 32320, and 57343.1, so
// 57343.
struct MoveCase {
    std::uint16_t x, y;
    DWORD dx, dy;
};

class MoveMouseTest : public ::testing::TestWithParam<MoveCase> {
protected:
    void SetUp() override {
        // The examples of the method are for a 1024 x 768 screen; the test runs in such a
        // virtual desktop.
        ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
        ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    }
};

TEST_P(MoveMouseTest, SendsTheNormalisedPointAndTheCursorGoesToThePixel) {
    const MoveCase c = GetParam();
    Win32Workstation workstation(RecordingApi());
    // Starts in the middle, away from each target in the table, so a call that moves nothing
    // cannot pass.
    SetCursorPos(512, 384);
    workstation.MoveMouseTo(c.x, c.y);
    ASSERT_EQ(gRecorded.mouseFlags.size(), 1u);
    EXPECT_EQ(gRecorded.mouseFlags[0], 0x8001u);
    EXPECT_EQ(gRecorded.mouseX[0], c.dx);
    EXPECT_EQ(gRecorded.mouseY[0], c.dy);
    // The system maps the normalised point back to a pixel by scaling with 65536, not
    // 65535, so the method's point can land one pixel short: (505, 672) ends on (505, 671).
    POINT at{};
    // The condition stores the last position seen, so the failure message can show it. For y = 672
    // the way back is 57343 * 768 / 65536 = 671.99, cut to 671, hence the tolerance of one pixel.
    EXPECT_TRUE(PumpUntil([&] {
        at = CursorPosition();
        return std::abs(at.x - c.x) <= 1 && std::abs(at.y - c.y) <= 1;
    })) << "cursor at "
        << at.x << "," << at.y;
}

INSTANTIATE_TEST_SUITE_P(Points, MoveMouseTest,
                         ::testing::Values(MoveCase{505, 672, 32320, 57343}, MoveCase{0, 0, 0, 0},
                                           MoveCase{100, 50, 6400, 4267}, MoveCase{640, 400, 40959, 34133}));

TEST_F(WindowTest, TheWindowUnderThePointerReceivesTheMove) {
    Win32Workstation workstation;
    POINT target{150, 120};
    ClientToScreen(hwnd_, &target);
    SetCursorPos(5, 5);
    // The condition never holds, so this handles messages for about 50 ms. It lets moves caused by
    // the jump to (5, 5) arrive before the list is cleared.
    PumpUntil([] { return false; }, 50);
    gLog.moves.clear();
    workstation.MoveMouseTo(static_cast<std::uint16_t>(target.x), static_cast<std::uint16_t>(target.y));
    EXPECT_TRUE(PumpUntil([] {
        // WM_MOUSEMOVE carries client coordinates, so the expected point is the one from before
        // ClientToScreen.
        return !gLog.moves.empty() && gLog.moves.back().x == 150 && gLog.moves.back().y == 120;
    })) << (gLog.moves.empty() ? "no move" : "moves elsewhere");
}

TEST(SetCursorPosTest, PutsTheCursorOnThePoint) {
    Win32Workstation workstation;
    // The last point is the far corner of the 1024 x 768 screen. No scaling is involved here, so
    // the positions must match exactly.
    for (const POINT p : {POINT{10, 20}, POINT{505, 672}, POINT{1023, 767}}) {
        workstation.SetCursorPos(p.x, p.y);
        const POINT at = CursorPosition();
        EXPECT_EQ(at.x, p.x);
        EXPECT_EQ(at.y, p.y);
    }
}

// ---- keyboard layout and sounds: the calls ------------------------------------------------------

TEST(KeyboardLayoutTest, LoadsAndActivatesTheGivenLayout) {
    Win32Workstation workstation(RecordingApi());
    workstation.SelectKeyboardLayout("00000409");
    workstation.SelectKeyboardLayout("00000419");
    EXPECT_EQ(gRecorded.layouts, (std::vector<std::string>{"00000409", "00000419"}));
    EXPECT_EQ(gRecorded.layoutFlags, (std::vector<UINT>{KLF_ACTIVATE, KLF_ACTIVATE}));
}

TEST(SoundTest, PlaysTheResourceOfTheProgramAsynchronously) {
    Win32Workstation workstation(RecordingApi());
    workstation.PlayResourceSound("ID_START");
    workstation.PlayResourceSound("ID_Finish");
    EXPECT_EQ(gRecorded.sounds, (std::vector<std::string>{"ID_START", "ID_Finish"}));
    for (std::size_t i = 0; i < gRecorded.soundFlags.size(); ++i) {
        EXPECT_EQ(gRecorded.soundFlags[i], 0x40005u);
        // A null name gives the handle of the running program, so the sound must be looked up
        // there and not in a library.
        EXPECT_EQ(gRecorded.soundModules[i], GetModuleHandleA(nullptr));
    }
}

class WaveResourceTest : public ::testing::TestWithParam<const char*> {};

TEST_P(WaveResourceTest, IsFoundInRussianWhateverTheCaseOfItsName) {
    HMODULE module = GetModuleHandleA(nullptr);
    // Asks for the Russian entry by name. The lookup ignores letter case, which is why "ID_Finish"
    // and "id_start" are in the list.
    HRSRC found = FindResourceExA(module, "WAVE", GetParam(), MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT));
    ASSERT_NE(found, nullptr) << GetParam();
    // A plain PCM WAVE file spends 12 + 24 + 8 = 44 bytes on its headers, so anything larger has
    // room for samples.
    ASSERT_GT(SizeofResource(module, found), 44u);
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::memcmp(bytes, "RIFF", 4), 0);
    // The form name stands after the four letters "RIFF" and the four bytes of size.
    EXPECT_EQ(std::memcmp(bytes + 8, "WAVE", 4), 0);
}

INSTANTIATE_TEST_SUITE_P(Names, WaveResourceTest,
                         ::testing::Values("ID_START", "ID_FINISH", "ID_Finish", "id_start"));

TEST(IconResourceTest, TheProgramIconIsThere) {
    EXPECT_NE(FindResourceA(GetModuleHandleA(nullptr), "MAINICON", RT_GROUP_ICON), nullptr);
    EXPECT_NE(LoadIconA(GetModuleHandleA(nullptr), "MAINICON"), nullptr);
}

// ---- exits ------------------------------------------------------------------------------------

TEST_F(WindowTest, AConsoleControlEventRestoresAndClosesTheWindowNormally) {
    // A console of our own, so that the event reaches this process only.
    FreeConsole();
    // A process can have one console at a time, so the old one had to be given up first.
    ASSERT_TRUE(AllocConsole());
    HWND taskbar = FindWindowA("Shell_TrayWnd", nullptr);
    ASSERT_NE(taskbar, nullptr);
    Win32Workstation workstation;
    InstallWin32ExitHandlers(workstation, reinterpret_cast<std::uintptr_t>(hwnd_));
    workstation.HideTaskbar();
    ASSERT_FALSE(IsWindowVisible(taskbar));
    // Group 0 means every process on this console, which is why the test must be alone on it.
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    // The system runs a control handler on a thread of its own, while the window gets its messages
    // on this one, so the close shows up only if this thread keeps handling messages.
    EXPECT_TRUE(PumpUntil([] { return gLog.closes > 0; }));
    EXPECT_TRUE(IsWindowVisible(taskbar));
    EXPECT_FALSE(IsWindow(hwnd_)) << "the close went the normal way, through WM_CLOSE";
    // Removed before the workstation, which was handed to the handlers by reference, goes out of
    // scope.
    RemoveWin32ExitHandlers();
    FreeConsole();
}

// Runs this program again as a child that hides the taskbar and then crashes; gives its
// exit code.
DWORD RunCrashingChild(const char* mode) {
    std::array<char, MAX_PATH> self{};
    GetModuleFileNameA(nullptr, self.data(), static_cast<DWORD>(self.size()));
    // The quotes keep a path with spaces in one piece. The command is a non-const string because
    // CreateProcess wants a buffer it may write to.
    std::string command = std::string("\"") + self.data() + "\" --crash-child " + mode;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        // 0 is not the exception's code, so a child that did not start fails the caller's
        // comparison.
        return 0;
    }
    DWORD code = 0;
    if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        // A child that hangs for 30 seconds is ended and reported with a value that differs from
        // the expected exception code.
        code = STILL_ACTIVE;
    } else {
        GetExitCodeProcess(process.hProcess, &code);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

TEST(CrashTest, AnUnhandledExceptionBringsTheTaskbarBack) {
    HWND taskbar = FindWindowA("Shell_TrayWnd", nullptr);
    ASSERT_NE(taskbar, nullptr);
    Win32Workstation workstation;
    // Without the handlers the taskbar stays hidden after the crash...
    workstation.ShowTaskbar();
    // Parent and child share one desktop, so the parent can see what the child left behind. This
    // unguarded run shows that the child really hides the taskbar; without it the guarded run
    // below would prove nothing.
    EXPECT_EQ(RunCrashingChild("unguarded"), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_FALSE(IsWindowVisible(taskbar)) << "the child never hid the taskbar";
    // ...and with them it comes back.
    workstation.ShowTaskbar();
    EXPECT_EQ(RunCrashingChild("guarded"), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_TRUE(IsWindowVisible(taskbar));
    workstation.ShowTaskbar();
}

// Stands for what the system does last with an unhandled exception, without a debugger
// or a dialog: the process ends with the exception's code.
LONG WINAPI EndProcessFilter(EXCEPTION_POINTERS* info) {
    // Ends the process on the spot, so the parent reads the exception's code as the exit code.
    TerminateProcess(GetCurrentProcess(), info->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

int CrashingChild(bool guarded) {
    // An error dialog would wait for a click and hold the child until the parent's limit runs out.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    // The handlers hand the exception on to the filter that was there before them.
    SetUnhandledExceptionFilter(&EndProcessFilter);
    // Static, so it does not live on the stack of the function that raises the exception, and the
    // handlers' reference stays good while they run.
    static Win32Workstation workstation;
    if (guarded) {
        // The child has no window, so 0 is passed in place of a handle.
        InstallWin32ExitHandlers(workstation, 0);
    }
    workstation.HideTaskbar();
    // Raised by hand, which gives the same code on each run without touching a bad address. The
    // filter ends the process, so the return below is not reached.
    RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    return 0;
}

} // namespace
} // namespace telvor

int main(int argc, char** argv) {
    // Looked at before the test library starts, so the child crashes as told instead of running
    // all the tests and starting children of its own.
    if (argc == 3 && std::strcmp(argv[1], "--crash-child") == 0) {
        // Just the exact word "guarded" installs the handlers; "unguarded" or any other word runs
        // without them.
        return telvor::CrashingChild(std::strcmp(argv[2], "guarded") == 0);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
