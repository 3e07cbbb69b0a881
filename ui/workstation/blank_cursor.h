#pragma once
// The cursor hidden by the toolkit: an empty cursor over every window of the program. Where
// the desktop draws the cursor itself (Wayland, XWayland) this is what hides it.

namespace telvor {

class BlankCursor {
public:
    BlankCursor() = default;
    BlankCursor(const BlankCursor&) = delete;
    BlankCursor& operator=(const BlankCursor&) = delete;
    ~BlankCursor() { SetHidden(false); }

    // Only a change of state is sent, so hiding twice then showing once shows it.
    void SetHidden(bool hidden);
    bool Hidden() const { return hidden_; }

private:
    bool hidden_ = false;
};

} // namespace telvor
