#include "ui/workstation/unavailable_operations.h"

#include <array>
#include <utility>

namespace telvor {

std::string UnavailableOperationsNotice(std::string_view platform, unsigned missing) {
    static constexpr std::array<std::pair<unsigned, std::string_view>, 6> kParts{{
        {kFeatureTaskbar, "скрытие панели задач (HideTaskbar, ShowTaskbar)"},
        {kFeatureCursor, "скрытие курсора (SetCursorShown)"},
        {kFeatureMotion, "перемещение указателя (MoveMouseTo)"},
        {kFeatureWarp, "установка указателя на инструкцию (PlaceCursorOnInstruction)"},
        {kFeatureKeyboard, "переключение раскладки (SelectKeyboardLayout)"},
        {kFeatureSound, "звуковые сигналы (PlayResourceSound)"},
    }};
    std::string list;
    for (const auto& [feature, text] : kParts) {
        if ((missing & feature) != 0) {
            if (!list.empty()) {
                list += ", ";
            }
            list += text;
        }
    }
    if (list.empty()) {
        return {};
    }
    return "TELVOR-Quent: на платформе «" + std::string(platform) + "» недоступны: " + list +
           "; обследование проводится без них.";
}

} // namespace telvor
