#include "ui/workstation/workstation_factory.h"

#ifdef _WIN32
#include "ui/workstation/win32/win32_workstation.h"
#else
#include "ui/workstation/fallback_workstation.h"
#include "ui/workstation/x11/x11_workstation.h"

#include <QGuiApplication>
#endif

namespace telvor {

std::unique_ptr<Workstation> CreatePlatformWorkstation() {
#ifdef _WIN32
    // The main window hands its WM_SYSCOMMAND over through WindowMessage.
    return std::make_unique<Win32Workstation>();
#else
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        return std::make_unique<X11Workstation>();
    }
    // Headless platforms have nobody to hear a sound.
    const bool withSound = platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
    return std::make_unique<FallbackWorkstation>(platform.toStdString(), withSound);
#endif
}

} // namespace telvor
