#pragma once
// The one line on standard error that says which workstation operations do nothing on
// this system; the examination runs all the same.

#include <string>
#include <string_view>
#include <vector>

namespace telvor {

enum WorkstationFeature : unsigned {
    kFeatureTaskbar = 1u << 0,  // HideTaskbar, ShowTaskbar
    kFeatureCursor = 1u << 1,   // SetCursorShown
    kFeatureMotion = 1u << 2,   // MoveMouseTo
    kFeatureWarp = 1u << 3,     // SetCursorPos (PlaceCursorOnInstruction)
    kFeatureKeyboard = 1u << 4, // SelectKeyboardLayout
    kFeatureSound = 1u << 5,    // PlayResourceSound
};

// The features' names in the results file ("taskbar", "pointer-placement", ...), in the enum's order.
std::vector<std::string> OperationNames(unsigned features);

// Empty when `missing` names no feature.
std::string UnavailableOperationsNotice(std::string_view platform, unsigned missing);

} // namespace telvor
