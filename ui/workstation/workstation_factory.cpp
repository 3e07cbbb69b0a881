#include "ui/workstation/workstation_factory.h"

#ifdef _WIN32
#include "ui/workstation/win32/win32_workstation.h"
#else
#include "ui/workstation/fallback_workstation.h"
#include "ui/workstation/wayland/wayland_workstation.h"
#include "ui/workstation/x11/x11_workstation.h"

#include <QGuiApplication>
#include <QScreen>
#endif

namespace telvor {

std::unique_ptr<Workstation> CreatePlatformWorkstation() {
#ifdef _WIN32
    // The main window hands its WM_SYSCOMMAND over through WindowMessage.
    return std::make_unique<Win32Workstation>();
#else
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        // XWayland names its outputs XWAYLAND0, XWAYLAND1, ...
        const QScreen* screen = QGuiApplication::primaryScreen();
        const bool xwayland = screen != nullptr && screen->name().startsWith(QLatin1String("XWAYLAND"));
        return std::make_unique<X11Workstation>(nullptr, xwayland);
    }
    if (platform.startsWith(QLatin1String("wayland"))) {
        return std::make_unique<WaylandWorkstation>();
    }
    // Headless platforms have nobody to hear a sound.
    const bool withSound = platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
    return std::make_unique<FallbackWorkstation>(platform.toStdString(), withSound);
#endif
}

} // namespace telvor
