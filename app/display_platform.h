#pragma once
// Which Qt platform the examination window asks for, chosen before the application object
// exists. On a Wayland desktop with XWayland the window runs under XWayland (xcb): there the
// full screen stands above the desktop's panels, and the cursor and the keyboard group are
// the program's to change. Native Wayland is chosen with QT_QPA_PLATFORM=wayland or the
// setting DisplayPlatform=wayland.

#include <optional>
#include <string>

namespace telvor {

struct DisplayEnvironment {
    std::optional<std::string> qtPlatform;     // QT_QPA_PLATFORM
    std::optional<std::string> x11Display;     // DISPLAY
    std::optional<std::string> waylandDisplay; // WAYLAND_DISPLAY
    std::string setting;                       // DisplayPlatform of the settings file, as written
};

// The value for QT_QPA_PLATFORM, or nullopt where the choice is the user's or Qt's own.
std::optional<std::string> ChosenQtPlatform(const DisplayEnvironment& environment);

} // namespace telvor
