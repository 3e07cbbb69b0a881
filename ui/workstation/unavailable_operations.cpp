/*
 * Turns a bit mask of workstation features into text: fixed English names for records, or one
 * translated sentence for the operator. Both functions walk a table of their own and test each
 * entry's bit, so the table's order, not the mask, decides the order of the output.
 */
#include "ui/workstation/unavailable_operations.h"

#include <QCoreApplication>

#include <array>
#include <utility>

namespace telvor {

std::vector<std::string> OperationNames(unsigned features) {
    static constexpr std::array<std::pair<unsigned, const char*>, 6> kNames{{
        {kFeatureTaskbar, "taskbar"},
        {kFeatureCursor, "cursor"},
        {kFeatureMotion, "pointer-motion"},
        {kFeatureWarp, "pointer-placement"},
        {kFeatureKeyboard, "keyboard-layout"},
        {kFeatureSound, "sound"},
    }};
    std::vector<std::string> names;
    for (const auto& [feature, name] : kNames) {
        // A mask of 12 (4 | 8) gives "pointer-motion" and "pointer-placement"; a bit without a
        // table entry adds nothing.
        if ((features & feature) != 0) {
            names.emplace_back(name);
        }
    }
    return names;
}

std::string UnavailableOperationsNotice(std::string_view platform, unsigned missing) {
    // The macro just marks the text for the translation tools, which lets the table be constexpr;
    // the lookup happens in the loop, in the language installed at the time of the call.
    static constexpr std::array<std::pair<unsigned, const char*>, 6> kParts{{
        {kFeatureTaskbar,
         QT_TRANSLATE_NOOP("Workstation", "скрытие панели задач (HideTaskbar, ShowTaskbar)")},
        {kFeatureCursor, QT_TRANSLATE_NOOP("Workstation", "скрытие курсора (SetCursorShown)")},
        {kFeatureMotion, QT_TRANSLATE_NOOP("Workstation", "перемещение указателя (MoveMouseTo)")},
        {kFeatureWarp,
         QT_TRANSLATE_NOOP("Workstation", "установка указателя на инструкцию (PlaceCursorOnInstruction)")},
        {kFeatureKeyboard, QT_TRANSLATE_NOOP("Workstation", "переключение раскладки (SelectKeyboardLayout)")},
        {kFeatureSound, QT_TRANSLATE_NOOP("Workstation", "звуковые сигналы (PlayResourceSound)")},
    }};
    std::string list;
    for (const auto& [feature, text] : kParts) {
        if ((missing & feature) != 0) {
            if (!list.empty()) {
                list += ", ";
            }
            list += QCoreApplication::translate("Workstation", text).toStdString();
        }
    }
    if (list.empty()) {
        return {};
    }
    // Both values go into one arg() call, which fills the places in a single pass: a "%2" inside
    // the platform's name would stay as it is.
    return QCoreApplication::translate(
               "Workstation",
               "TELVOR-Quent: на платформе «%1» недоступны: %2; обследование проводится без них.")
        .arg(QString::fromUtf8(platform.data(), static_cast<qsizetype>(platform.size())),
             QString::fromStdString(list))
        .toStdString();
}

} // namespace telvor
