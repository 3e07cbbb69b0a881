/*
 * Asks Plasma's keyboard service over D-Bus for its list of layouts and selects one by its
 * position there. Select calls Layouts first, so the position comes from a fresh list. Each call
 * blocks the caller for up to kTimeoutMs, so a Select can take about twice that.
 */
#include "ui/workstation/wayland/kde_layouts.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusReply>
#include <QVariant>

#include "ui/workstation/keyboard_layouts.h"

namespace telvor {

namespace {

constexpr const char* kService = "org.kde.keyboard";
constexpr const char* kPath = "/Layouts";
constexpr const char* kInterface = "org.kde.KeyboardLayouts";
// A desktop that does not answer at once is not waited for: the registration goes on.
constexpr int kTimeoutMs = 1000;

} // namespace

KdeLayouts::KdeLayouts(QDBusConnection bus) : bus_(std::move(bus)) {}

std::optional<std::vector<std::string>> KdeLayouts::Layouts() {
    if (!bus_.isConnected()) {
        return std::nullopt;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "getLayoutsList");
    const QDBusMessage reply = bus_.call(call, QDBus::Block, kTimeoutMs);
    // Error replies and timeouts also arrive as messages, so the type and shape are checked before
    // anything is unpacked.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1 ||
        !reply.arguments().at(0).canConvert<QDBusArgument>()) {
        return std::nullopt;
    }
    // a(sss): short name, variant, description.
    const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
    if (list.currentType() != QDBusArgument::ArrayType) {
        return std::nullopt;
    }
    std::vector<std::string> layouts;
    list.beginArray();
    while (!list.atEnd()) {
        QString shortName;
        QString variant;
        QString description;
        list.beginStructure();
        // The fields must be read in the order of the signature, even though just the short name
        // is kept.
        list >> shortName >> variant >> description;
        list.endStructure();
        layouts.push_back(shortName.toStdString());
    }
    list.endArray();
    return layouts;
}

bool KdeLayouts::Select(const std::string& layout) {
    const std::optional<std::vector<std::string>> layouts = Layouts();
    if (!layouts) {
        return false;
    }
    // Plasma numbers its layouts from 0 and has no limit of four.
    int index = -1;
    for (std::size_t i = 0; i < layouts->size(); ++i) {
        // Each name is tested in a list of its own, where a match is group 0; the number sent is
        // the loop's. With "us", "ru" and a wish for "ru", the second pass matches and index
        // becomes 1.
        if (GroupOfLayout({(*layouts)[i]}, layout) == 0) {
            index = static_cast<int>(i);
            break;
        }
    }
    if (index < 0) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "setLayout");
    // D-Bus distinguishes signed from unsigned arguments, hence the cast.
    call << static_cast<uint>(index);
    const QDBusReply<bool> reply = bus_.call(call, QDBus::Block, kTimeoutMs);
    // An error or timeout makes the reply invalid; a valid reply of false is a refusal.
    return reply.isValid() && reply.value();
}

} // namespace telvor
