#include "ui/screen_panel.h"

#include <QVariant>

#include <algorithm>

namespace telvor {

namespace {
constexpr const char* kDesignProperty = "designGeometry";
constexpr const char* kDockProperty = "dockBottomHeight";
} // namespace

ScreenPanel::ScreenPanel(QWidget* parent) : QWidget(parent) {
    // A screen in front must cover the ones behind it.
    setAutoFillBackground(true);
}

void ScreenPanel::Place(QWidget* child, const QRect& design) {
    if (child->parentWidget() != this) {
        child->setParent(this);
    }
    child->setProperty(kDockProperty, QVariant());
    child->setProperty(kDesignProperty, design);
    Relayout(child);
}

void ScreenPanel::DockBottom(QWidget* child, int height) {
    if (child->parentWidget() != this) {
        child->setParent(this);
    }
    child->setProperty(kDesignProperty, QVariant());
    child->setProperty(kDockProperty, height);
    Relayout(child);
}

QPoint ScreenPanel::DesignOrigin() const {
    return {std::max(0, (width() - kDesignClientSize.width()) / 2),
            std::max(0, (height() - kDesignClientSize.height()) / 2)};
}

QRect ScreenPanel::DesignGeometry(const QWidget* child) {
    const QVariant design = child->property(kDesignProperty);
    return design.isValid() ? design.toRect() : QRect();
}

void ScreenPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (QObject* object : children()) {
        if (object->isWidgetType()) {
            Relayout(static_cast<QWidget*>(object));
        }
    }
}

void ScreenPanel::Relayout(QWidget* child) {
    const QVariant design = child->property(kDesignProperty);
    if (design.isValid()) {
        child->setGeometry(design.toRect().translated(DesignOrigin()));
        return;
    }
    const QVariant dock = child->property(kDockProperty);
    if (dock.isValid()) {
        const int h = dock.toInt();
        child->setGeometry(0, height() - h, width(), h);
    }
}

} // namespace telvor
