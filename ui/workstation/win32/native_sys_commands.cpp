/*
 * Passes the window handle and command of each WM_SYSCOMMAND seen by Qt's native event filter to
 * one handler.
 */
#include "ui/workstation/win32/native_sys_commands.h"

#include <QByteArray>
#include <QCoreApplication>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace telvor {

NativeSysCommands::~NativeSysCommands() {
    // The application object may be gone before this one.
    if (installed_ && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

void NativeSysCommands::Watch(Handler handler) {
    handler_ = std::move(handler);
    // A second Watch just replaces the handler; without an application yet, a later call can still
    // install the filter.
    if (!installed_ && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        installed_ = true;
    }
}

bool NativeSysCommands::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) {
    (void)result;
    // The tag is checked before the cast, as it tells what `message` points to.
    if (eventType == "windows_generic_MSG" && handler_) {
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_SYSCOMMAND) {
            handler_(reinterpret_cast<std::uintptr_t>(msg->hwnd), static_cast<std::uintptr_t>(msg->wParam));
        }
    }
    return false;
}

} // namespace telvor
