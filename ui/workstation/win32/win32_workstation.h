#pragma once
// The workstation on Windows, with the system calls the method names. Free of Qt and of
// <windows.h> in its interface, so that the window layer can include it.

#include "ui/workstation/scheduling_priority.h"
#include "ui/workstation/workstation.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace telvor {

struct Win32Api;

// Window-menu command of the About item; WM_SYSCOMMAND carries it as its wParam.
inline constexpr unsigned kAboutCommandId = 1025;

// Where else WM_SYSCOMMAND messages of the program's windows come from, besides WindowMessage
// (which the program's window calls): in the tests the test window's procedure.
class SysCommandSource {
public:
    using Handler = std::function<void(std::uintptr_t window, std::uintptr_t command)>;
    virtual ~SysCommandSource() = default;
    // From now on every WM_SYSCOMMAND goes to `handler`, which leaves its default handling alone.
    virtual void Watch(Handler handler) = 0;
};

class Win32Workstation final : public Workstation {
public:
    // Without a source of WM_SYSCOMMAND the About item is chosen through WindowMessage alone.
    explicit Win32Workstation(std::unique_ptr<SysCommandSource> commands = nullptr);
    explicit Win32Workstation(const Win32Api& api, std::unique_ptr<SysCommandSource> commands = nullptr);
    ~Win32Workstation() override;

    // Keeps the HWND for the window menu.
    void AttachMainWindow(const MainWindowRef& window) override;
    void PlayResourceSound(const std::string& name) override;
    void SelectKeyboardLayout(const std::string& layoutId) override;
    void HideTaskbar() override;
    void ShowTaskbar() override;
    void SetCursorShown(bool show) override;
    void MoveMouseTo(std::uint16_t x, std::uint16_t y) override;
    void SetCursorPos(int x, int y) override;
    // Appends the separator and the item to the system's window menu, and hears the item's
    // WM_SYSCOMMAND for the main window.
    void InstallWindowMenu(std::function<void()> onAbout) override;
    // The main window's WM_SYSCOMMAND (the About item, whichever way the menu was opened), and
    // while the taskbar is hidden its maximised size grown from the work area to the whole
    // monitor: hiding the taskbar does not give a maximised window the strip the taskbar kept.
    bool WindowMessage(void* message, std::intptr_t* result) override;
    PriorityGrant RaiseSchedulingPriority() override { return priority_.Raise(); }
    void RestoreSchedulingPriority() override { priority_.Restore(); }
    std::string Platform() const override { return "windows"; }

private:
    void OnSysCommand(std::uintptr_t window, std::uintptr_t command);
    // Makes the maximised window take its size again, through WindowMessage.
    void Remaximise();

    std::unique_ptr<Win32Api> api_;
    std::unique_ptr<SysCommandSource> commands_;
    std::uintptr_t window_ = 0;
    std::function<void()> onAbout_;
    bool taskbarHidden_ = false;
    SchedulingPriority priority_{PlatformPriorityMeans()};
};

} // namespace telvor
