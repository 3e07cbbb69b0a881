#pragma once
// A connection of our own to the X server for the parts of the workstation that Qt does
// not offer: cursor hiding (XFixes), synthesised pointer motion (XTest), pointer warps, the
// XKB layout group and its keys' texts. Free of Qt so that it can be driven on its own.

#include <string>
#include <vector>

struct _XDisplay;
struct _XkbDesc;

namespace telvor {

class X11Session {
public:
    // nullptr: the display named by $DISPLAY.
    explicit X11Session(const char* displayName = nullptr);
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    bool IsOpen() const { return display_ != nullptr; }
    bool HasCursorHiding() const { return hasXfixes_; }
    bool HasSynthesisedMotion() const { return hasXtest_; }
    bool HasKeyboardGroups() const { return hasXkb_; }

    // Hides or shows the cursor on the whole screen. The server counts the hides of a
    // client, so only a change of state is sent: hiding twice then showing once shows it.
    void SetCursorHidden(bool hidden);
    bool CursorHidden() const { return cursorHidden_; }

    // Synthesised motion to screen pixel (x, y): the window under it receives the move.
    void FakeMotion(int x, int y);
    // Puts the pointer at screen pixel (x, y).
    void Warp(int x, int y);

    // The layouts of the XKB groups, from the root property _XKB_RULES_NAMES.
    std::vector<std::string> ConfiguredLayouts();
    // The names of the live keymap's groups ("English (US)", "Russian"), one per group: under
    // XWayland the compositor's keymap, whatever the root property still says.
    std::vector<std::string> GroupNames();
    void LockGroup(int group);
    // The group in force now, -1 when unknown.
    int CurrentGroup();

    // Reads the keymap that TranslateKey looks keys up in: again whenever the desktop may
    // have changed it.
    void ReadKeymap();
    struct KeyText {
        unsigned long keysym = 0; // NoSymbol: the key gives nothing there
        std::string utf8;         // empty: the keysym has no text (Shift, the arrows)
    };
    // What `keycode` gives with the modifiers of the X event state `state` in `group`, in the
    // keymap read last, with the Lock that the key's type leaves over applied as Xlib does.
    KeyText TranslateKey(unsigned keycode, unsigned state, int group) const;

private:
    _XDisplay* display_ = nullptr;
    bool hasXfixes_ = false;
    bool hasXtest_ = false;
    bool hasXkb_ = false;
    bool cursorHidden_ = false;
    _XkbDesc* keymap_ = nullptr;
};

} // namespace telvor
