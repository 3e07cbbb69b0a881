#pragma once
// What a test sees of the X server from outside the program: pixels on screen, the
// pointer, the keyboard group, and a dock window of its own. Free of Xlib in its
// interface so that it sits beside Qt.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

struct _XDisplay;

namespace telvor::testing {

class X11Probe {
public:
    X11Probe();
    ~X11Probe();
    X11Probe(const X11Probe&) = delete;
    X11Probe& operator=(const X11Probe&) = delete;

    bool IsOpen() const { return display_ != nullptr; }
    std::pair<int, int> ScreenSize() const;
    // 0xRRGGBB of the screen at (x, y), as composed by the server (no cursor).
    std::uint32_t PixelAt(int x, int y);
    std::pair<int, int> PointerPosition();
    int KeyboardGroup();
    void LockGroup(int group);
    // The key that gives `keysym` in the first group.
    unsigned KeycodeOf(unsigned long keysym);
    // Presses and releases the key that gives `keysym` in the first group.
    void TapKey(unsigned long keysym);
    // Locks `group`, then presses and releases the key (inside Shift when `withShift`), in one
    // go: as a compositor hands XWayland a key together with the desktop's own group.
    void TapKeyInGroup(int group, unsigned long keysym, bool withShift);
    // A dock across the top of the screen that reserves its strip, filled with `rgb`.
    unsigned long CreateDock(int height, std::uint32_t rgb);
    void DestroyWindow(unsigned long window);

private:
    _XDisplay* display_ = nullptr;
};

// The frame buffer that Xvfb keeps in a file when started with -fbdir: what is really on
// the screen, the software cursor included.
class XvfbFramebuffer {
public:
    explicit XvfbFramebuffer(std::string path) : path_(std::move(path)) {}
    // 0xRRGGBB at (x, y), or nothing when the file cannot be read.
    std::optional<std::uint32_t> PixelAt(int x, int y) const;

private:
    std::string path_;
};

} // namespace telvor::testing
