/*
 * Hosts designed controls and lays them out again on each resize. Place() and DockBottom() hand
 * the geometry to the designed layout functions, and resizeEvent() goes through the direct child
 * widgets only.
 */
#include "ui/screen_panel.h"

#include "ui/designed_layout.h"

namespace telvor {

ScreenPanel::ScreenPanel(QWidget* parent) : QWidget(parent) {
    // A screen in front must cover the ones behind it.
    setAutoFillBackground(true);
    MakeDesignedAreaHost(this);
}

void ScreenPanel::Place(QWidget* child, const QRect& design) {
    // Reparenting hides a widget in Qt, so a child that is already here is not sent through
    // setParent() again.
    if (child->parentWidget() != this) {
        child->setParent(this);
    }
    PlaceDesigned(child, design);
}

void ScreenPanel::DockBottom(QWidget* child, int height) {
    if (child->parentWidget() != this) {
        child->setParent(this);
    }
    DockDesigned(child, height);
}

QPoint ScreenPanel::DesignOrigin() const {
    return DesignedAreaOrigin(this);
}

QRect ScreenPanel::DesignGeometry(const QWidget* child) {
    return DesignedGeometry(child);
}

void ScreenPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (QObject* object : children()) {
        if (object->isWidgetType()) {
            Relayout(static_cast<QWidget*>(object));
        }
    }
}

} // namespace telvor
