/*
 * Puts the taskbar, cursor and scheduling priority back when a console event or an unhandled
 * exception may end the process. Both handlers are plain functions called by the system, so they
 * find the workstation and window through globals that the install call fills before registering
 * them.
 */
#include "ui/workstation/win32/win32_exit_handlers.h"

#include "ui/workstation/win32/win32_api.h"

#include <atomic>

namespace telvor {

namespace {

std::atomic<Workstation*> gWorkstation{nullptr};
std::atomic<HWND> gMainWindow{nullptr};
std::atomic<bool> gRestoring{false};
LPTOP_LEVEL_EXCEPTION_FILTER gPreviousFilter = nullptr;

void RestoreWorkstation() {
    // A second caller leaves at once instead of waiting, so an exception raised during the restore
    // cannot start it again.
    if (gRestoring.exchange(true)) {
        return;
    }
    if (Workstation* workstation = gWorkstation.load()) {
        workstation->ShowTaskbar();
        workstation->SetCursorShown(true);
        workstation->RestoreSchedulingPriority();
    }
    gRestoring.store(false);
}

BOOL WINAPI OnConsoleControl(DWORD event) {
    // Runs on a thread of its own; both calls are safe from any thread.
    RestoreWorkstation();
    HWND window = gMainWindow.load();
    if (window == nullptr) {
        return FALSE;
    }
    PostMessageA(window, WM_CLOSE, 0, 0);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // The system ends the process once this returns: give the close its chance.
        for (int waited = 0; waited < 4000 && IsWindow(window); waited += 20) {
            // At most 200 sleeps of 20 ms, 4 seconds in all, ending early once the window is
            // destroyed.
            Sleep(20);
        }
    }
    return TRUE;
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* info) {
    RestoreWorkstation();
    return gPreviousFilter != nullptr ? gPreviousFilter(info) : EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

void InstallWin32ExitHandlers(Workstation& workstation, std::uintptr_t mainWindow) {
    gWorkstation.store(&workstation);
    gMainWindow.store(reinterpret_cast<HWND>(mainWindow));
    SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
    gPreviousFilter = SetUnhandledExceptionFilter(&OnUnhandledException);
}

void RemoveWin32ExitHandlers() {
    // Both handlers are unregistered before the pointers they read are cleared.
    SetConsoleCtrlHandler(&OnConsoleControl, FALSE);
    SetUnhandledExceptionFilter(gPreviousFilter);
    gPreviousFilter = nullptr;
    gMainWindow.store(nullptr);
    gWorkstation.store(nullptr);
}

} // namespace telvor
