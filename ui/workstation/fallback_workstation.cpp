/*
 * Serves platforms without desktop control: it reports what is missing, forwards the window menu
 * calls to its menu slot, and plays sounds only if it was built with them.
 */
#include "ui/workstation/fallback_workstation.h"

#include "ui/workstation/own_window_menu.h"
#include "ui/workstation/resource_sounds.h"
#include "ui/workstation/unavailable_operations.h"

#include <QWidget>

#include <iostream>

namespace telvor {

FallbackWorkstation::FallbackWorkstation(const std::string& platform, bool withSound) : platform_(platform) {
    // The mask is completed before the notice is printed, so that the notice and
    // UnavailableOperations() agree.
    missing_ = kFeatureTaskbar | kFeatureCursor | kFeatureMotion | kFeatureWarp | kFeatureKeyboard;
    if (withSound) {
        sounds_ = std::make_unique<ResourceSounds>();
    } else {
        missing_ |= kFeatureSound;
    }
    std::cerr << UnavailableOperationsNotice(platform, missing_) << std::endl;
}

// Defined here, where ResourceSounds is a complete type, as the unique_ptr needs for deleting it.
FallbackWorkstation::~FallbackWorkstation() = default;

void FallbackWorkstation::AttachMainWindow(const MainWindowRef& window) {
    if (auto* widget = static_cast<QWidget*>(window.toolkitWindow)) {
        // The menu belongs to the top-level window, even if the widget passed in is a child of it.
        menu_.Attach(widget->window());
    }
}

void FallbackWorkstation::InstallWindowMenu(std::function<void()> onAbout) {
    menu_.Install(std::move(onAbout));
}

void FallbackWorkstation::SetRightClickOpensMenu(std::function<bool()> mayOpen) {
    menu_.SetRightClickOpens(std::move(mayOpen));
}

void FallbackWorkstation::PlayResourceSound(const std::string& name) {
    if (sounds_) {
        sounds_->Play(name);
    }
}

} // namespace telvor
