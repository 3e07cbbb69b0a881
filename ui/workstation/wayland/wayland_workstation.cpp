/*
 * Routes each workstation operation to the helper that can do it under Wayland, or does nothing
 * where there is none. The constructor settles which operations are missing for the object's whole
 * life, while failed_ collects those that were offered but did not work when called. Full-screen
 * control begins once a main window is attached.
 */
#include "ui/workstation/wayland/wayland_workstation.h"

#include "ui/operator_messages.h"
#include "ui/workstation/keyboard_layouts.h"
#include "ui/workstation/resource_sounds.h"
#include "ui/workstation/unavailable_operations.h"

#include <QCoreApplication>
#include <QWidget>

#include <iostream>

namespace telvor {

WaylandWorkstation::WaylandWorkstation(KdeLayouts layouts, bool withSound) : layouts_(std::move(layouts)) {
    // Asked once: if the service is silent now, later layout requests return without trying it
    // again.
    kdeLayouts_ = layouts_.Layouts().has_value();
    missing_ = kFeatureMotion | kFeatureWarp | (kdeLayouts_ ? 0u : unsigned{kFeatureKeyboard});
    if (withSound) {
        sounds_ = std::make_unique<ResourceSounds>();
    } else {
        missing_ |= kFeatureSound;
    }
    std::cerr << UnavailableOperationsNotice("wayland", missing_) << std::endl;
    if (!kdeLayouts_) {
        std::cerr << WaylandLimitsNotice().toStdString() << std::endl;
    }
}

WaylandWorkstation::~WaylandWorkstation() = default;

void WaylandWorkstation::AttachMainWindow(const MainWindowRef& window) {
    // The old keeper goes before a new one is made; with a null window none remains, and hiding or
    // showing the taskbar does nothing.
    keeper_.reset();
    if (auto* widget = static_cast<QWidget*>(window.toolkitWindow)) {
        menu_.Attach(widget->window());
        keeper_ = std::make_unique<FullScreenKeeper>(widget->window());
    }
}

void WaylandWorkstation::PlayResourceSound(const std::string& name) {
    if (sounds_) {
        sounds_->Play(name);
    }
}

void WaylandWorkstation::SelectKeyboardLayout(const std::string& layoutId) {
    if (!kdeLayouts_) {
        return;
    }
    const std::string layout = XkbLayoutForLayoutId(layoutId);
    if (!layout.empty() && layouts_.Select(layout)) {
        return;
    }
    // Set on each failure and not cleared by a later success; the message below appears once per
    // layout id.
    failed_ |= kFeatureKeyboard;
    if (warnedLayouts_.insert(layoutId).second) {
        // An id with no known XKB layout is shown itself in place of the layout's name.
        std::cerr << LayoutNotOnDesktopMessage(QString::fromStdString(layout.empty() ? layoutId : layout),
                                               QString::fromStdString(layoutId))
                         .toStdString()
                  << std::endl;
    }
}

void WaylandWorkstation::HideTaskbar() {
    if (keeper_) {
        keeper_->SetWanted(true);
    }
}

void WaylandWorkstation::ShowTaskbar() {
    if (keeper_) {
        keeper_->SetWanted(false);
    }
}

} // namespace telvor
