/*
 * Measures from outside the program when a window is redrawn, and sends it artificial keys and
 * clicks. The two classes are independent, each with its own X connection. Start hands the
 * watcher's connection to a thread, which stamps damage reports with NowNs and stores them under
 * the mutex, where FirstFrom looks them up. Stop ends that thread before closing the connection.
 */
#include "bench/x_probe.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <poll.h>

#include <chrono>

namespace bench {

namespace {
Display* Dpy(void* display) {
    return static_cast<Display*>(display);
}
} // namespace

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool DamageWatcher::Start(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    display_ = display;
    int error = 0;
    if (display == nullptr || !XDamageQueryExtension(display, &eventBase_, &error)) {
        return false;
    }
    // DAMAGE works on XFixes regions: both versions are announced before use
    int major = 1, minor = 1;
    XDamageQueryVersion(display, &major, &minor);
    int fixesMajor = 2, fixesMinor = 0;
    XFixesQueryVersion(display, &fixesMajor, &fixesMinor);
    // NonEmpty reports only the change from no damage to some, so further drawing is silent until
    // Run subtracts the damage.
    damage_ = XDamageCreate(display, window, XDamageReportNonEmpty);
    // Waits until the server has handled the request, so drawing done after Start returns is
    // watched.
    XSync(display, False);
    thread_ = std::thread([this] { Run(); });
    return true;
}

// Joins first because Run still uses the connection. Also cleans up after a failed Start, and a
// repeated call finds nothing left to do.
void DamageWatcher::Stop() {
    if (thread_.joinable()) {
        stop_ = true;
        thread_.join();
    }
    if (display_ != nullptr) {
        if (damage_ != 0) {
            XDamageDestroy(Dpy(display_), damage_);
        }
        XCloseDisplay(Dpy(display_));
        display_ = nullptr;
    }
}

// Frames are stored in order of receipt, so the first match is the earliest: with 100, 250 and 400
// stored, 250 gives 250 and 401 gives nothing.
std::optional<DamageWatcher::Frame> DamageWatcher::FirstFrom(std::int64_t fromNs) const {
    std::lock_guard lock(mutex_);
    for (const Frame& frame : frames_) {
        if (frame.receivedNs >= fromNs) {
            return frame;
        }
    }
    return std::nullopt;
}

void DamageWatcher::Run() {
    Display* display = Dpy(display_);
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    while (!stop_) {
        // Empties Xlib's own queue before polling, since events already read from the socket would
        // not wake poll.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == eventBase_ + XDamageNotify) {
                // Read before taking the lock, so waiting for a reader does not delay the stamp.
                const std::int64_t now = NowNs();
                const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
                {
                    std::lock_guard lock(mutex_);
                    frames_.push_back({now, static_cast<std::uint32_t>(notify.timestamp)});
                }
                // re-arm: the next drawing reports again
                XDamageSubtract(display, damage_, None, None);
                XFlush(display);
            }
        }
        // The timeout lets the loop see stop_ within about 50 ms even when nothing is drawn.
        poll(&fd, 1, 50);
    }
}

FakeInput::FakeInput() : display_(XOpenDisplay(nullptr)) {}

FakeInput::~FakeInput() {
    if (display_ != nullptr) {
        XCloseDisplay(Dpy(display_));
    }
}

bool FakeInput::Ok() const {
    int event = 0, error = 0, major = 0, minor = 0;
    return display_ != nullptr && XTestQueryExtension(Dpy(display_), &event, &error, &major, &minor);
}

void FakeInput::Press(Key key) {
    Display* display = Dpy(display_);
    const KeySym sym = key == Key::F1 ? XK_F1 : key == Key::Enter ? XK_Return : XK_Escape;
    const KeyCode code = XKeysymToKeycode(display, sym);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
}

void FakeInput::Click(int x, int y) {
    Display* display = Dpy(display_);
    // Screen -1 means the one the pointer is on. The move goes first so that the button events
    // land at the new position.
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

} // namespace bench
