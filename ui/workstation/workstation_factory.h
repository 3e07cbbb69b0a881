#pragma once
// The workstation of the system the program runs on.

#include "ui/workstation/workstation.h"

#include <memory>

namespace telvor {

// Windows: the Win32 backend. Elsewhere the X11 backend on an X11 desktop (Qt platform
// "xcb"), in its XWayland form where the screen is XWayland's, the Wayland backend on a
// native Wayland desktop, otherwise one that does nothing and says once on standard error
// which operations are unavailable. Needs the application object.
std::unique_ptr<Workstation> CreatePlatformWorkstation();

} // namespace telvor
