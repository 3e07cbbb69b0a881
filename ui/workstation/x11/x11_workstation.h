#pragma once
// The workstation on an X11 desktop. The taskbar gives way to the main window going full
// screen (_NET_WM_STATE_FULLSCREEN stands above docks and panels, and the window manager
// undoes it if the program dies); the cursor, the pointer and the keyboard group go through
// a connection of our own; the sounds through the PulseAudio server. Under XWayland the
// compositor draws the cursor and keeps the keymap: the pointer is never moved (the X pointer
// would part from the cursor the subject sees), the cursor is hidden by an empty window
// cursor too, the layouts are those of the live keymap (a key typed in the desktop's group is
// given the wanted group's text), Present's ticks are the X server's, and the window menu is
// drawn inside the full-screen window, which the compositor keeps above popups.

#include "ui/workstation/blank_cursor.h"
#include "ui/workstation/full_screen_keeper.h"
#include "ui/workstation/own_window_menu.h"
#include "ui/workstation/resource_sounds.h"
#include "ui/workstation/scheduling_priority.h"
#include "ui/workstation/workstation.h"
#include "ui/workstation/x11/x11_presenter.h"
#include "ui/workstation/x11/x11_session.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace telvor {

class X11Workstation final : public Workstation {
public:
    // nullptr: the display named by $DISPLAY, the one Qt uses.
    explicit X11Workstation(const char* displayName = nullptr, bool underXwayland = false);
    ~X11Workstation() override;

    void AttachMainWindow(const MainWindowRef& window) override;
    void PlayResourceSound(const std::string& name) override;
    void SelectKeyboardLayout(const std::string& layoutId) override;
    void HideTaskbar() override;
    void ShowTaskbar() override;
    void SetCursorShown(bool show) override;
    void MoveMouseTo(std::uint16_t x, std::uint16_t y) override;
    void SetCursorPos(int x, int y) override;
    // Window managers' window menus take no items: the main window gets one of its own.
    void InstallWindowMenu(std::function<void()> onAbout) override;
    void SetRightClickOpensMenu(std::function<bool()> mayOpen) override;
    PriorityGrant RaiseSchedulingPriority() override { return priority_.Raise(); }
    void RestoreSchedulingPriority() override { priority_.Restore(); }
    // The Present extension on the main window, opened at the first call.
    FramePresenter* Presenter() override;
    std::string NoPresenterReason() const override;
    void PresenterFailed(const std::string& reason) override;
    std::string PresenterFrames() const override;
    std::string PresenterNote() const override;
    std::string Platform() const override { return xwayland_ ? "xwayland" : "x11"; }
    unsigned UnavailableOperations() const override { return missing_; }
    unsigned FailedOperations() const override { return failed_; }

private:
    // Says once on stderr that the exposures are timed by the program, and why.
    void WarnTimedByProgram();

    class GroupKeeper;

    X11Session session_;
    ResourceSounds sounds_;
    std::unique_ptr<FullScreenKeeper> keeper_;
    std::unique_ptr<GroupKeeper> groupKeeper_;
    BlankCursor blankCursor_;
    bool xwayland_ = false;
    unsigned missing_ = 0;
    unsigned failed_ = 0;
    OwnWindowMenuSlot menu_;
    std::set<std::string> warnedLayouts_;
    SchedulingPriority priority_{PlatformPriorityMeans()};
    std::string displayName_;
    std::uintptr_t window_ = 0;
    std::unique_ptr<X11Presenter> presenter_;
    bool presenterTried_ = false;
    std::string noPresenter_;
    bool warnedTimer_ = false;
};

} // namespace telvor
