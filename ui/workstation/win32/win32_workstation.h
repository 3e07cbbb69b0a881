#pragma once
// The workstation on Windows, with the system calls the method names. Free of Qt and of
// <windows.h> in its interface, so that the window layer can include it.

#include "ui/workstation/workstation.h"

#include <cstdint>
#include <memory>
#include <string>

namespace telvor {

struct Win32Api;

// Window-menu command of the About item; WM_SYSCOMMAND carries it as its wParam.
inline constexpr unsigned kAboutCommandId = 1025;

class Win32Workstation final : public Workstation {
public:
    Win32Workstation();
    explicit Win32Workstation(const Win32Api& api);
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
    void AddAboutMenuItem() override;

private:
    std::unique_ptr<Win32Api> api_;
    std::uintptr_t window_ = 0;
};

} // namespace telvor
