#pragma once
// The workstation where none of its services exist (Wayland, offscreen...): every
// operation does nothing, apart from the sounds where an audio output may be present.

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
    // The window's own menu carries the item on every platform.
    void AddAboutMenuItem() override {}

private:
    std::unique_ptr<ResourceSounds> sounds_;
};

} // namespace telvor
