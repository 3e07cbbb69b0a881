#include "ui/workstation/win32/win32_workstation.h"

#include "ui/workstation/mouse_normalisation.h"
#include "ui/workstation/win32/win32_api.h"

namespace telvor {

namespace {

constexpr const char* kTaskbarClass = "Shell_TrayWnd";
// In UTF-16: the item reads the same whatever the system's ANSI code page.
constexpr const wchar_t* kAboutItemText = L"О программе";
constexpr UINT kAppendPosition = 0xFFFF;

} // namespace

Win32Workstation::Win32Workstation(std::unique_ptr<SysCommandSource> commands)
    : api_(std::make_unique<Win32Api>()), commands_(std::move(commands)) {}

Win32Workstation::Win32Workstation(const Win32Api& api, std::unique_ptr<SysCommandSource> commands)
    : api_(std::make_unique<Win32Api>(api)), commands_(std::move(commands)) {}

Win32Workstation::~Win32Workstation() = default;

void Win32Workstation::AttachMainWindow(const MainWindowRef& window) {
    window_ = window.nativeId;
}

void Win32Workstation::PlayResourceSound(const std::string& name) {
    // Resource names are matched without regard to case: "ID_Finish" finds ID_FINISH.
    api_->playSound(name.c_str(), api_->getModuleHandle(nullptr), SND_RESOURCE | SND_ASYNC);
}

void Win32Workstation::SelectKeyboardLayout(const std::string& layoutId) {
    api_->loadKeyboardLayout(layoutId.c_str(), KLF_ACTIVATE);
}

void Win32Workstation::HideTaskbar() {
    if (HWND taskbar = api_->findWindow(kTaskbarClass, nullptr)) {
        api_->showWindow(taskbar, SW_HIDE);
    }
}

void Win32Workstation::ShowTaskbar() {
    if (HWND taskbar = api_->findWindow(kTaskbarClass, nullptr)) {
        api_->showWindow(taskbar, SW_SHOW);
    }
}

void Win32Workstation::SetCursorShown(bool show) {
    // The display counter ends at max(c0 + 1, 0) when showing and min(c0 + 1, -1) when
    // hiding. A call that does not move the counter ends the loop instead of spinning.
    int count = api_->showCursor(TRUE);
    if (show) {
        while (count < 0) {
            const int next = api_->showCursor(TRUE);
            if (next <= count) {
                break;
            }
            count = next;
        }
    } else {
        while (count >= 0) {
            const int next = api_->showCursor(FALSE);
            if (next >= count) {
                break;
            }
            count = next;
        }
    }
}

void Win32Workstation::MoveMouseTo(std::uint16_t x, std::uint16_t y) {
    const int width = api_->getSystemMetrics(SM_CXSCREEN);
    const int height = api_->getSystemMetrics(SM_CYSCREEN);
    const auto dx = static_cast<DWORD>(NormalisedMouseCoordinate(x, width));
    const auto dy = static_cast<DWORD>(NormalisedMouseCoordinate(y, height));
    api_->mouseEvent(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, dx, dy, 0, 0);
}

void Win32Workstation::SetCursorPos(int x, int y) {
    api_->setCursorPos(x, y);
}

void Win32Workstation::InstallWindowMenu(std::function<void()> onAbout) {
    HMENU menu = api_->getSystemMenu(reinterpret_cast<HWND>(window_), FALSE);
    // No item has the identifier 0xFFFF, so the separator is appended as well.
    api_->insertMenu(menu, kAppendPosition, MF_SEPARATOR, kAboutCommandId, L"");
    api_->insertMenu(menu, kAppendPosition, MF_BYPOSITION, kAboutCommandId, kAboutItemText);
    onAbout_ = std::move(onAbout);
    if (commands_) {
        commands_->Watch(
            [this](std::uintptr_t window, std::uintptr_t command) { OnSysCommand(window, command); });
    }
}

void Win32Workstation::OnSysCommand(std::uintptr_t window, std::uintptr_t command) {
    // The item's own identifier, on the main window only.
    if (window == window_ && command == kAboutCommandId && onAbout_) {
        onAbout_();
    }
}

} // namespace telvor
