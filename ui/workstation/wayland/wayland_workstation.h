#pragma once
// The workstation on a native Wayland desktop. The compositor keeps the pointer and the
// keymap to itself: the window goes full screen above the panels, the cursor is an empty one
// over the program's windows, the layout is switched where Plasma's session service answers,
// and the pointer is never placed.

#include "ui/workstation/blank_cursor.h"
#include "ui/workstation/full_screen_keeper.h"
#include "ui/workstation/own_window_menu.h"
#include "ui/workstation/scheduling_priority.h"
#include "ui/workstation/wayland/kde_layouts.h"
#include "ui/workstation/workstation.h"

#include <memory>
#include <set>
#include <string>

namespace telvor {

class ResourceSounds;

class WaylandWorkstation final : public Workstation {
public:
    // Says once on standard error what the desktop does not offer and what to do instead.
    explicit WaylandWorkstation(KdeLayouts layouts = KdeLayouts(), bool withSound = true);
    ~WaylandWorkstation() override;

    void AttachMainWindow(const MainWindowRef& window) override;
    void PlayResourceSound(const std::string& name) override;
    void SelectKeyboardLayout(const std::string& layoutId) override;
    void HideTaskbar() override;
    void ShowTaskbar() override;
    void SetCursorShown(bool show) override { blankCursor_.SetHidden(!show); }
    void MoveMouseTo(std::uint16_t x, std::uint16_t y) override {
        (void)x;
        (void)y;
    }
    void SetCursorPos(int x, int y) override {
        (void)x;
        (void)y;
    }
    void InstallWindowMenu(std::function<void()> onAbout) override { menu_.Install(std::move(onAbout)); }
    void SetRightClickOpensMenu(std::function<bool()> mayOpen) override {
        menu_.SetRightClickOpens(std::move(mayOpen));
    }
    PriorityGrant RaiseSchedulingPriority() override { return priority_.Raise(); }
    void RestoreSchedulingPriority() override { priority_.Restore(); }
    std::string Platform() const override { return "wayland"; }
    unsigned UnavailableOperations() const override { return missing_; }
    unsigned FailedOperations() const override { return failed_; }

private:
    KdeLayouts layouts_;
    bool kdeLayouts_ = false;
    std::unique_ptr<ResourceSounds> sounds_;
    std::unique_ptr<FullScreenKeeper> keeper_;
    BlankCursor blankCursor_;
    OwnWindowMenuSlot menu_;
    SchedulingPriority priority_{PlatformPriorityMeans()};
    std::set<std::string> warnedLayouts_;
    unsigned missing_ = 0;
    unsigned failed_ = 0;
};

} // namespace telvor
