#include "ui/workstation/fallback_workstation.h"

#include "ui/workstation/resource_sounds.h"
#include "ui/workstation/unavailable_operations.h"

#include <iostream>

namespace telvor {

FallbackWorkstation::FallbackWorkstation(const std::string& platform, bool withSound) {
    unsigned missing = kFeatureTaskbar | kFeatureCursor | kFeatureMotion | kFeatureWarp | kFeatureKeyboard;
    if (withSound) {
        sounds_ = std::make_unique<ResourceSounds>();
    } else {
        missing |= kFeatureSound;
    }
    std::cerr << UnavailableOperationsNotice(platform, missing) << std::endl;
}

FallbackWorkstation::~FallbackWorkstation() = default;

void FallbackWorkstation::PlayResourceSound(const std::string& name) {
    if (sounds_) {
        sounds_->Play(name);
    }
}

} // namespace telvor
