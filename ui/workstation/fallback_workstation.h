#pragma once
// The workstation where none of its services exist (offscreen, minimal...): every
// operation does nothing, apart from the sounds where an audio output may be present and
// the window menu, which the window gets of its own.

#include "ui/workstation/own_window_menu.h"
#include "ui/workstation/scheduling_priority.h"
#include "ui/workstation/workstation.h"

#include <memory>
#include <string>

namespace telvor {

class ResourceSounds;

class FallbackWorkstation final : public Workstation {
public:
    // Says once on standard error which operations are unavailable.
    FallbackWorkstation(const std::string& platform, bool withSound);
    ~FallbackWorkstation() override;

    void AttachMainWindow(const MainWindowRef& window) override;
    void PlayResourceSound(const std::string& name) override;
    void SelectKeyboardLayout(const std::string& layoutId) override { (void)layoutId; }
    void HideTaskbar() override {}
    void ShowTaskbar() override {}
    void SetCursorShown(bool show) override { (void)show; }
    void MoveMouseTo(std::uint16_t x, std::uint16_t y) override {
        (void)x;
        (void)y;
    }
    void SetCursorPos(int x, int y) override {
        (void)x;
        (void)y;
    }
    void InstallWindowMenu(std::function<void()> onAbout) override;
    void SetRightClickOpensMenu(std::function<bool()> mayOpen) override;
    std::string Platform() const override { return platform_; }
    unsigned UnavailableOperations() const override { return missing_; }
    PriorityGrant RaiseSchedulingPriority() override { return priority_.Raise(); }
    void RestoreSchedulingPriority() override { priority_.Restore(); }

private:
    std::string platform_;
    unsigned missing_ = 0;
    std::unique_ptr<ResourceSounds> sounds_;
    OwnWindowMenuSlot menu_;
    SchedulingPriority priority_{PlatformPriorityMeans()};
};

} // namespace telvor
