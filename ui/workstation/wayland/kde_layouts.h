#pragma once
// Keyboard layouts switched through Plasma's session service (org.kde.keyboard on the
// session bus, /Layouts): the one way a Wayland client may choose the desktop's layout.

#include <QDBusConnection>

#include <optional>
#include <string>
#include <vector>

namespace telvor {

class KdeLayouts {
public:
    explicit KdeLayouts(QDBusConnection bus = QDBusConnection::sessionBus());

    // The desktop's layouts by short name ("us", "ru"), in its order; nullopt where the
    // service does not answer.
    std::optional<std::vector<std::string>> Layouts();
    // Switches to the layout `layout`; false where the desktop has none such or refused.
    bool Select(const std::string& layout);

private:
    QDBusConnection bus_;
};

} // namespace telvor
