#pragma once
// On Windows the taskbar stays hidden after the program has gone unless it is shown
// again, so the console's control events and a crash bring it back, with the cursor.

#include "ui/workstation/workstation.h"

#include <cstdint>

namespace telvor {

// A console control event (Ctrl+C, Ctrl+Break, closing the console, log-off, shut-down)
// restores the workstation and closes the main window the normal way (WM_CLOSE); an
// unhandled exception restores the workstation and is then handed on. One at a time.
void InstallWin32ExitHandlers(Workstation& workstation, std::uintptr_t mainWindow);
void RemoveWin32ExitHandlers();

} // namespace telvor
