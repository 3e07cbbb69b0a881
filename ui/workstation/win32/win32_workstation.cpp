#include "ui/workstation/win32/win32_workstation.h"

#include "ui/workstation/mouse_normalisation.h"
#include "ui/workstation/win32/win32_api.h"

namespace telvor {

namespace {

constexpr const char* kTaskbarClass = "Shell_TrayWnd";
// In UTF-16: the item reads the same whatever the system's ANSI code page.
constexpr const wchar_t* kAboutItemText = L"О программе";
constexpr UINT kAppendPosition = 0xFFFF;

// A maximised window's new place, in the work area, grown to the whole monitor: the same frame
// around it, the caption at the monitor's top. Anything else is left as it is.
void CoverMonitor(HWND window, WINDOWPOS& pos) {
    if ((pos.flags & (SWP_NOSIZE | SWP_NOMOVE)) != 0 || !IsZoomed(window)) {
        return;
    }
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) {
        return;
    }
    const RECT& work = info.rcWork;
    const RECT& monitor = info.rcMonitor;
    const bool coversWork = pos.x <= work.left && pos.y <= work.top && pos.x + pos.cx >= work.right &&
                            pos.y + pos.cy >= work.bottom;
    const bool coversMonitor = pos.x <= monitor.left && pos.y <= monitor.top &&
                               pos.x + pos.cx >= monitor.right && pos.y + pos.cy >= monitor.bottom;
    if (!coversWork || coversMonitor) {
        return;
    }
    pos.x -= work.left - monitor.left;
    pos.y -= work.top - monitor.top;
    pos.cx += (work.left - monitor.left) + (monitor.right - work.right);
    pos.cy += (work.top - monitor.top) + (monitor.bottom - work.bottom);
}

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
        taskbarHidden_ = true;
        Remaximise();
    }
}

void Win32Workstation::ShowTaskbar() {
    if (HWND taskbar = api_->findWindow(kTaskbarClass, nullptr)) {
        api_->showWindow(taskbar, SW_SHOW);
    }
    taskbarHidden_ = false;
}

void Win32Workstation::Remaximise() {
    HWND window = reinterpret_cast<HWND>(window_);
    RECT rect{};
    if (window != nullptr && IsZoomed(window) && GetWindowRect(window, &rect)) {
        SetWindowPos(window, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

bool Win32Workstation::WindowMessage(void* message, std::intptr_t* result) {
    (void)result;
    const MSG& msg = *static_cast<const MSG*>(message);
    const auto window = reinterpret_cast<std::uintptr_t>(msg.hwnd);
    if (msg.message == WM_SYSCOMMAND) {
        OnSysCommand(window, static_cast<std::uintptr_t>(msg.wParam));
    } else if (msg.message == WM_WINDOWPOSCHANGING && taskbarHidden_ && window == window_ && window_ != 0) {
        CoverMonitor(msg.hwnd, *reinterpret_cast<WINDOWPOS*>(msg.lParam));
    }
    // The default handling follows in every case.
    return false;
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
