/*
 * Inspects and drives an X server over a connection of its own, opened in the constructor and
 * shared by the X11Probe methods. Methods that change something end with XSync, so the server has
 * carried the change out before the caller goes on. The connection is null when no server answers,
 * so IsOpen() has to hold before the other calls. XvfbFramebuffer needs no connection: it picks
 * one pixel out of a screen dump file.
 */
#include "x11_probe.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <array>
#include <fstream>

namespace telvor::testing {

X11Probe::X11Probe() : display_(XOpenDisplay(nullptr)) {}

X11Probe::~X11Probe() {
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

std::pair<int, int> X11Probe::ScreenSize() const {
    const int screen = DefaultScreen(display_);
    return {DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
}

std::uint32_t X11Probe::PixelAt(int x, int y) {
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        // Real pixels keep only their low 24 bits, so this value can't be mistaken for white,
        // 0x00FFFFFF.
        return 0xFFFFFFFFu;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return static_cast<std::uint32_t>(pixel & 0xFFFFFFu);
}

std::pair<int, int> X11Probe::PointerPosition() {
    Window root = None;
    Window child = None;
    int rootX = -1;
    int rootY = -1;
    int winX = 0;
    int winY = 0;
    unsigned int mask = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
    return {rootX, rootY};
}

int X11Probe::KeyboardGroup() {
    XkbStateRec state{};
    XkbGetState(display_, XkbUseCoreKbd, &state);
    // The locked group is the part that LockGroup() sets; a group latched or held for a moment by
    // a key does not show here.
    return state.locked_group;
}

void X11Probe::LockGroup(int group) {
    XkbLockGroup(display_, XkbUseCoreKbd, static_cast<unsigned int>(group));
    // Xlib buffers requests: without the sync the lock could still be waiting when a test looks
    // for its effect. False keeps events already queued.
    XSync(display_, False);
}

unsigned X11Probe::KeycodeOf(unsigned long keysym) {
    return XKeysymToKeycode(display_, keysym);
}

void X11Probe::TapKey(unsigned long keysym) {
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XSync(display_, False);
}

void X11Probe::TapKeyInGroup(int group, unsigned long keysym, bool withShift) {
    // Both key codes are looked up first, so the lock and the key events go out in sequence. The
    // group stays locked afterwards.
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    XkbLockGroup(display_, XkbUseCoreKbd, static_cast<unsigned int>(group));
    if (withShift) {
        XTestFakeKeyEvent(display_, shift, True, CurrentTime);
    }
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (withShift) {
        XTestFakeKeyEvent(display_, shift, False, CurrentTime);
    }
    XSync(display_, False);
}

unsigned long X11Probe::CreateDock(int height, std::uint32_t rgb) {
    const auto [width, screenHeight] = ScreenSize();
    (void)screenHeight;
    const Window root = DefaultRootWindow(display_);
    const Window dock = XCreateSimpleWindow(display_, root, 0, 0, static_cast<unsigned int>(width),
                                            static_cast<unsigned int>(height), 0, 0, rgb);
    const Atom type = XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False);
    const Atom dockType = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(display_, dock, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dockType), 1);
    // left, right, top, bottom, then the extents of each strip.
    std::array<long, 12> strut{0, 0, height, 0, 0, 0, 0, 0, 0, width - 1, 0, 0};
    // Xlib takes format 32 data as longs, even where a long has 64 bits. With height 30 on a
    // screen 1280 wide, the strut reserves 30 at the top from x 0 to 1279.
    XChangeProperty(display_, dock, XInternAtom(display_, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut.data()), 12);
    XChangeProperty(display_, dock, XInternAtom(display_, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut.data()), 4);
    // Where docks go is theirs to say: without a position of its own it would be centred.
    XSizeHints hints{};
    hints.flags = USPosition | PPosition | USSize | PSize;
    hints.x = 0;
    hints.y = 0;
    hints.width = width;
    hints.height = height;
    XSetWMNormalHints(display_, dock, &hints);
    XStoreName(display_, dock, "test dock");
    // Mapped only after the type, strut and hints are set, since a window manager reads them when
    // the window asks to be shown.
    XMapWindow(display_, dock);
    XSync(display_, False);
    return dock;
}

void X11Probe::DestroyWindow(unsigned long window) {
    XDestroyWindow(display_, window);
    XSync(display_, False);
}

namespace {

// `field` counts 32-bit words, so 0 to 24 fit the header. Field 4 starts at byte 16, and bytes 0,
// 0, 5, 0 there give 1280.
std::uint32_t BigEndian(const std::array<unsigned char, 100>& header, int field) {
    const auto at = static_cast<std::size_t>(field) * 4;
    return (std::uint32_t{header[at]} << 24) | (std::uint32_t{header[at + 1]} << 16) |
           (std::uint32_t{header[at + 2]} << 8) | std::uint32_t{header[at + 3]};
}

} // namespace

std::optional<std::uint32_t> XvfbFramebuffer::PixelAt(int x, int y) const {
    std::ifstream file(path_, std::ios::binary);
    std::array<unsigned char, 100> header{};
    if (!file.read(reinterpret_cast<char*>(header.data()), header.size())) {
        return std::nullopt;
    }
    // XWD header fields, each 32 bits big-endian.
    const std::uint32_t headerSize = BigEndian(header, 0);
    const std::uint32_t width = BigEndian(header, 4);
    const std::uint32_t height = BigEndian(header, 5);
    const std::uint32_t byteOrder = BigEndian(header, 7);
    const std::uint32_t bitsPerPixel = BigEndian(header, 11);
    const std::uint32_t bytesPerLine = BigEndian(header, 12);
    const std::uint32_t colours = BigEndian(header, 19);
    if (bitsPerPixel != 32 || x < 0 || y < 0 || static_cast<std::uint32_t>(x) >= width ||
        static_cast<std::uint32_t>(y) >= height) {
        return std::nullopt;
    }
    constexpr std::uint32_t kColourEntrySize = 12;
    // The pixels follow the header and the colour table, and rows are bytesPerLine apart, which
    // may exceed width * 4. With a header of 160, 256 colours and 5120 bytes per line, (10, 2) is
    // at 160 + 3072 + 10240 + 40 = 13512.
    const std::streamoff offset = std::streamoff{headerSize} + std::streamoff{colours} * kColourEntrySize +
                                  std::streamoff{y} * bytesPerLine + std::streamoff{x} * 4;
    std::array<unsigned char, 4> bytes{};
    file.seekg(offset);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), bytes.size())) {
        return std::nullopt;
    }
    // Byte order 0 puts the lowest byte first: 33 22 11 00 gives 0x112233, as does 00 11 22 33 in
    // the other order. The fourth byte is dropped.
    const std::uint32_t pixel =
        byteOrder == 0
            ? (std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16)
            : (std::uint32_t{bytes[3]} | std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[1]} << 16);
    return pixel;
}

} // namespace telvor::testing
