/*
 * Keeps its own connection to the X server and sends requests for the cursor, the pointer and the
 * keyboard group over it. The constructor records which extensions answer; the methods test that
 * record and do nothing, or return an empty value or -1, where theirs is absent. TranslateKey
 * works on the copy that ReadKeymap stored in keymap_ and asks the server nothing, so it gives no
 * text until a keymap has been read. Requests that change state end with XSync, as no event loop
 * here would flush them.
 */
#include "ui/workstation/x11/x11_session.h"

#include "ui/workstation/keyboard_layouts.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>

namespace telvor {

X11Session::X11Session(const char* displayName) : display_(XOpenDisplay(displayName)) {
    if (display_ == nullptr) {
        return;
    }
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // XFixes 4 brought HideCursor/ShowCursor.
    if (XFixesQueryExtension(display_, &eventBase, &errorBase) != 0) {
        // XFixes takes the version the client speaks and overwrites both numbers with the one the
        // server will use, so major is tested after the call: an answer of 3 leaves hasXfixes_
        // false.
        major = 4;
        minor = 0;
        hasXfixes_ = XFixesQueryVersion(display_, &major, &minor) != 0 && major >= 4;
    }
    hasXtest_ = XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor) != 0;
    int opcode = 0;
    // Xkb reads these as the library version this was built against, then writes the server's.
    major = XkbMajorVersion;
    minor = XkbMinorVersion;
    hasXkb_ = XkbQueryExtension(display_, &opcode, &eventBase, &errorBase, &major, &minor) != 0;
}

X11Session::~X11Session() {
    if (keymap_ != nullptr) {
        XkbFreeKeyboard(keymap_, 0, True);
    }
    if (display_ != nullptr) {
        // Closing the connection also lifts a hide that is still in force.
        XCloseDisplay(display_);
    }
}

void X11Session::SetCursorHidden(bool hidden) {
    if (display_ == nullptr || !hasXfixes_ || hidden == cursorHidden_) {
        return;
    }
    const Window root = DefaultRootWindow(display_);
    if (hidden) {
        XFixesHideCursor(display_, root);
    } else {
        XFixesShowCursor(display_, root);
    }
    cursorHidden_ = hidden;
    XSync(display_, False);
}

void X11Session::FakeMotion(int x, int y) {
    if (display_ == nullptr || !hasXtest_) {
        return;
    }
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XSync(display_, False);
}

void X11Session::Warp(int x, int y) {
    if (display_ == nullptr) {
        return;
    }
    XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, x, y);
    XSync(display_, False);
}

std::vector<std::string> X11Session::ConfiguredLayouts() {
    if (display_ == nullptr) {
        return {};
    }
    // True looks up an existing atom without creating one; None means that no client has named the
    // property.
    const Atom names = XInternAtom(display_, "_XKB_RULES_NAMES", True);
    if (names == None) {
        return {};
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // The length is in 32-bit units, so up to 16384 bytes are read; False leaves the property in
    // place.
    const int status = XGetWindowProperty(display_, DefaultRootWindow(display_), names, 0, 4096, False,
                                          XA_STRING, &type, &format, &count, &remaining, &data);
    std::vector<std::string> layouts;
    // Format 8 makes count a number of bytes. It is passed on because the value holds several
    // strings parted by NULs, and a plain C string would end at the first.
    if (status == Success && data != nullptr && type == XA_STRING && format == 8) {
        layouts = LayoutsFromRulesNames(std::string_view(reinterpret_cast<const char*>(data), count));
    }
    if (data != nullptr) {
        XFree(data);
    }
    return layouts;
}

std::vector<std::string> X11Session::GroupNames() {
    std::vector<std::string> names;
    if (display_ == nullptr || !hasXkb_) {
        return names;
    }
    XkbDescPtr keyboard = XkbAllocKeyboard();
    if (keyboard == nullptr) {
        return names;
    }
    keyboard->dpy = display_;
    if (XkbGetControls(display_, XkbGroupsWrapMask, keyboard) == Success &&
        XkbGetNames(display_, XkbGroupNamesMask, keyboard) == Success && keyboard->names != nullptr &&
        keyboard->ctrls != nullptr) {
        const int groups = std::min<int>(keyboard->ctrls->num_groups, XkbNumKbdGroups);
        for (int g = 0; g < groups; ++g) {
            const Atom atom = keyboard->names->groups[g];
            char* name = atom != None ? XGetAtomName(display_, atom) : nullptr;
            // A nameless group still takes its place, so that an index in the result is the
            // group's number.
            names.emplace_back(name != nullptr ? name : "");
            if (name != nullptr) {
                XFree(name);
            }
        }
    }
    XkbFreeKeyboard(keyboard, 0, True);
    return names;
}

int X11Session::CurrentGroup() {
    XkbStateRec state{};
    if (display_ == nullptr || !hasXkb_ || XkbGetState(display_, XkbUseCoreKbd, &state) != Success) {
        return -1;
    }
    // The locked group is the one LockGroup sets, so the two can be compared; a latched group is
    // not counted.
    return state.locked_group;
}

void X11Session::LockGroup(int group) {
    if (display_ == nullptr || !hasXkb_ || group < 0) {
        return;
    }
    XkbLockGroup(display_, XkbUseCoreKbd, static_cast<unsigned int>(group));
    XSync(display_, False);
}

void X11Session::ReadKeymap() {
    if (display_ == nullptr || !hasXkb_) {
        return;
    }
    // Fetched before the old one is freed: if none comes, TranslateKey goes on with the keymap
    // read last.
    XkbDescPtr keymap = XkbGetMap(display_, XkbAllClientInfoMask, XkbUseCoreKbd);
    if (keymap == nullptr) {
        return;
    }
    if (keymap_ != nullptr) {
        XkbFreeKeyboard(keymap_, 0, True);
    }
    keymap_ = keymap;
}

X11Session::KeyText X11Session::TranslateKey(unsigned keycode, unsigned state, int group) const {
    KeyText key;
    // KeyCode is one byte, so 256 would be cut to 0 and look up another key.
    if (keymap_ == nullptr || group < 0 || keycode > 255) {
        return key;
    }
    unsigned consumed = 0;
    KeySym keysym = NoSymbol;
    if (!XkbTranslateKeyCode(keymap_, static_cast<KeyCode>(keycode), KeyStateInGroup(state, group), &consumed,
                             &keysym)) {
        return key;
    }
    // Caps Lock capitalises a key whose type does not take it, as Xlib and libxkbcommon do.
    if ((state & LockMask) != 0 && (consumed & LockMask) == 0) {
        KeySym lower = NoSymbol;
        KeySym upper = NoSymbol;
        XConvertCase(keysym, &lower, &upper);
        keysym = upper;
    }
    key.keysym = keysym;
    char text[16] = {};
    // The count returned includes the closing NUL: "a" gives 2, a keysym without text 0, a buffer
    // too small -1.
    if (xkb_keysym_to_utf8(static_cast<xkb_keysym_t>(keysym), text, sizeof text) > 1) {
        key.utf8 = text;
    }
    return key;
}

} // namespace telvor
