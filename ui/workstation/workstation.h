#pragma once
// The workstation around the main window: taskbar, cursor, pointer, keyboard
// layout, sounds, window menu. No operation reports a failure to its caller.

#include <cstdint>
#include <functional>
#include <string>

#include "ui/workstation/scheduling_priority.h"

namespace telvor {

struct MainWindowRef {
    std::uintptr_t nativeId = 0;   // HWND on Windows, X11 window id on X11
    void* toolkitWindow = nullptr; // the QWidget of the main window, for Qt-side backends
};

class Workstation {
public:
    virtual ~Workstation() = default;
    // Called first in FormCreate, before any other operation.
    virtual void AttachMainWindow(const MainWindowRef& window) { (void)window; }

    virtual void PlayResourceSound(const std::string& name) = 0;
    virtual void SelectKeyboardLayout(const std::string& layoutId) = 0;
    virtual void HideTaskbar() = 0;
    virtual void ShowTaskbar() = 0;
    virtual void SetCursorShown(bool show) = 0;
    virtual void MoveMouseTo(std::uint16_t x, std::uint16_t y) = 0;
    // PlaceCursorOnInstruction: the window converts (980, 60) of mInstruction
    // to screen coordinates and hands the point here.
    virtual void SetCursorPos(int x, int y) = 0;
    // The main window's window menu ends with a separator and "О программе"; choosing the
    // item calls `onAbout`. Each backend does the whole of it: where the system's window
    // menu takes items it gets them, elsewhere the backend gives the window a menu of its own.
    virtual void InstallWindowMenu(std::function<void()> onAbout) = 0;
    // Each native message of the main window as the window system hands it to the window's
    // own handler (on Windows an MSG); true when the backend has answered it in `result` and
    // the window does nothing more with it.
    virtual bool WindowMessage(void* message, std::intptr_t* result) {
        (void)message;
        (void)result;
        return false;
    }
    // Whether a right click on the window may open the window menu now, where the backend
    // opens it on a right click. Until this is set: always.
    virtual void SetRightClickOpensMenu(std::function<bool()> mayOpen) { (void)mayOpen; }

    // A higher scheduling priority from the start of the test to its closing screen, and
    // what was granted; the exit guard restores it too.
    virtual PriorityGrant RaiseSchedulingPriority() { return PriorityGrant{"none", "not offered here"}; }
    virtual void RestoreSchedulingPriority() {}

    // Frames on the display's own clock, where the window system offers it; nullptr
    // otherwise, and then NoPresenterReason() says why.
    virtual class FramePresenter* Presenter() { return nullptr; }
    virtual std::string NoPresenterReason() const { return "frames are timed by the program here"; }
    // The presenter failed a frame: it is not offered again, and the reason is told once.
    virtual void PresenterFailed(const std::string& reason) { (void)reason; }
    // What the presenter's refreshes are, as the timing record names them, and a note where
    // they are not the display's own.
    virtual std::string PresenterFrames() const { return "display-refresh"; }
    virtual std::string PresenterNote() const { return {}; }

    // The desktop as the results file names it ("windows", "x11", "xwayland", "wayland", or
    // the toolkit's platform), the operations it does not offer and those that failed so far
    // (WorkstationFeature bits).
    virtual std::string Platform() const { return {}; }
    virtual unsigned UnavailableOperations() const { return 0; }
    virtual unsigned FailedOperations() const { return 0; }
};

} // namespace telvor
