#pragma once
// Brings the taskbar and the cursor back on every exit the program can catch: the normal
// close, SIGTERM, SIGINT and SIGHUP (which close the main window the normal way, so that
// its close handler runs) and std::terminate; on Windows also the console's control
// events and an unhandled exception.

#include "ui/workstation/workstation.h"

#include <memory>

class QWidget;

namespace telvor {

class ExitGuard {
public:
    virtual ~ExitGuard() = default;
};

// Call once the main window and the workstation exist, before the event loop runs; keep
// the guard until the loop has ended. Only one guard is active at a time.
[[nodiscard]] std::unique_ptr<ExitGuard> InstallExitGuard(QWidget* mainWindow, Workstation& workstation);

} // namespace telvor
