// What the tests of the Windows program ask the wine session that X cannot tell them:
//   win_probe window TITLE   the visible top-level window TITLE: its rectangle and its client
//                            area's, in desktop pixels ("x y w h cx cy cw ch"); status 1 if none
//   win_probe covers TITLE   status 0 when that window covers the whole of its monitor
//   win_probe taskbar        "shown", "hidden" or "none", and the work area
//   win_probe menu           status 0 while a pop-up menu is open
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

HWND Visible(const wchar_t* title) {
    HWND window = FindWindowW(nullptr, title);
    return window != nullptr && IsWindowVisible(window) ? window : nullptr;
}

int Window(const wchar_t* title) {
    HWND window = Visible(title);
    RECT rect{};
    RECT client{};
    POINT origin{0, 0};
    if (window == nullptr || !GetWindowRect(window, &rect) || !GetClientRect(window, &client) ||
        !ClientToScreen(window, &origin)) {
        return 1;
    }
    std::printf("%ld %ld %ld %ld %ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left,
                rect.bottom - rect.top, origin.x, origin.y, client.right, client.bottom);
    return 0;
}

int Covers(const wchar_t* title) {
    HWND window = Visible(title);
    RECT rect{};
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (window == nullptr || !GetWindowRect(window, &rect) ||
        !GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) {
        return 1;
    }
    const RECT& m = info.rcMonitor;
    std::printf("window %ld,%ld-%ld,%ld monitor %ld,%ld-%ld,%ld work %ld,%ld-%ld,%ld\n", rect.left, rect.top,
                rect.right, rect.bottom, m.left, m.top, m.right, m.bottom, info.rcWork.left, info.rcWork.top,
                info.rcWork.right, info.rcWork.bottom);
    const bool covers =
        rect.left <= m.left && rect.top <= m.top && rect.right >= m.right && rect.bottom >= m.bottom;
    return covers ? 0 : 1;
}

int Taskbar() {
    HWND taskbar = FindWindowA("Shell_TrayWnd", nullptr);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    std::printf("%s %ld,%ld-%ld,%ld\n",
                taskbar == nullptr         ? "none"
                : IsWindowVisible(taskbar) ? "shown"
                                           : "hidden",
                work.left, work.top, work.right, work.bottom);
    return 0;
}

int Menu() {
    HWND menu = FindWindowA("#32768", nullptr);
    return menu != nullptr && IsWindowVisible(menu) ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wcscmp(argv[1], L"window") == 0) {
        return Window(argv[2]);
    }
    if (argc == 3 && std::wcscmp(argv[1], L"covers") == 0) {
        return Covers(argv[2]);
    }
    if (argc == 2 && std::wcscmp(argv[1], L"taskbar") == 0) {
        return Taskbar();
    }
    if (argc == 2 && std::wcscmp(argv[1], L"menu") == 0) {
        return Menu();
    }
    std::fputs("usage: win_probe window|covers TITLE | taskbar | menu\n", stderr);
    return 2;
}
