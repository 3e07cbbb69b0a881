/*
 * Keeps the designed values of each control as dynamic properties on the widget itself and the
 * scale as a property on its window. The placing functions store a value and call Relayout(),
 * which turns it into real geometry at once; SetDesignScale() stores a new scale and runs the same
 * step over the whole window. Real geometry is computed from the stored values and not from the
 * previous result. Docked controls and those standing directly in a host also depend on the
 * parent's current size, so they need another layout after it changes.
 */
#include "ui/designed_layout.h"

#include <QFontMetrics>
#include <QLabel>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "ui/design_area.h"

namespace telvor {

namespace {

constexpr const char* kScaleProperty = "designScale";
constexpr const char* kGeometryProperty = "designGeometry";
constexpr const char* kPosProperty = "designPos";
constexpr const char* kSizedToTextProperty = "designSizedToText";
constexpr const char* kDockProperty = "dockBottomHeight";
constexpr const char* kFixedSizeProperty = "designFixedSize";
constexpr const char* kFontProperty = "designFontPixels";
constexpr const char* kHostProperty = "designAreaHost";

QRect ToQRect(const DesignRect& r) {
    return {r.left, r.top, r.width, r.height};
}

// The shift for a direct child of a host, whose designed area may be centred away from the host's
// corner. Other parents need none, as their own position already contains it.
QPoint ParentOffset(const QWidget* widget) {
    const QWidget* parent = widget->parentWidget();
    return parent != nullptr && parent->property(kHostProperty).toBool() ? DesignedAreaOrigin(parent)
                                                                         : QPoint();
}

// The designed top-left of the parent within the designed area (or its window), so that
// nested controls are rounded by their edges in the area, as if they were not nested.
QPoint DesignedParentOffset(const QWidget* widget) {
    // The walk sums designed positions upwards and ends at the window, at a host, or at the first
    // parent with neither a geometry nor a position, such as a docked one; the child is then
    // rounded relative to that parent.
    QPoint offset;
    for (const QWidget* p = widget->parentWidget();
         p != nullptr && !p->isWindow() && !p->property(kHostProperty).toBool(); p = p->parentWidget()) {
        if (const QVariant design = p->property(kGeometryProperty); design.isValid()) {
            offset += design.toRect().topLeft();
        } else if (const QVariant pos = p->property(kPosProperty); pos.isValid()) {
            offset += pos.toPoint();
        } else {
            break;
        }
    }
    return offset;
}

QPoint ScalePoint(const QPoint& designed, double scale) {
    return {ScaleCoordinate(designed.x(), scale), ScaleCoordinate(designed.y(), scale)};
}

// Measures with the label's current font, so that font must already be at the new scale. An empty
// text still counts as one line: width 0, height of one line.
QSize TextExtent(const QLabel& label) {
    const QFontMetrics metrics(label.font());
    const QStringList lines = label.text().split(QLatin1Char('\n'));
    int width = 0;
    for (const QString& line : lines) {
        width = std::max(width, metrics.horizontalAdvance(line));
    }
    return {width, metrics.height() * static_cast<int>(lines.size())};
}

void ApplyFont(QWidget* widget) {
    const QVariant pixels = widget->property(kFontProperty);
    if (!pixels.isValid()) {
        return;
    }
    const int wanted = ScaleFontPixels(pixels.toInt(), DesignScale(widget));
    // The font is set again just when its size differs, which spares the widget a needless font
    // change.
    if (widget->font().pixelSize() != wanted) {
        QFont font = widget->font();
        font.setPixelSize(wanted);
        widget->setFont(font);
    }
}

} // namespace

// The scale is looked up on the window at the time of the call, so a widget that has no parent yet
// is its own window and gets 1.
double DesignScale(const QWidget* widget) {
    const QVariant scale = widget != nullptr ? widget->window()->property(kScaleProperty) : QVariant();
    return scale.isValid() ? scale.toDouble() : 1.0;
}

void SetDesignScale(QWidget* window, double scale) {
    if (window == nullptr) {
        return;
    }
    window->setProperty(kScaleProperty, scale);
    // The search also returns dialogs parented to this window and their contents. They carry their
    // own scale, hence the window() test in both loops.
    const QList<QWidget*> all = window->findChildren<QWidget*>();
    // Fonts first: controls that size themselves to their text take their size from them.
    ApplyFont(window);
    for (QWidget* widget : all) {
        if (widget->window() == window) {
            ApplyFont(widget);
        }
    }
    // The window goes before its children because docked controls and host origins read the
    // parent's actual size.
    Relayout(window);
    for (QWidget* widget : all) {
        if (widget->window() == window) {
            Relayout(widget);
        }
    }
}

void PlaceDesigned(QWidget* widget, const QRect& designed) {
    widget->setProperty(kDockProperty, QVariant());
    widget->setProperty(kPosProperty, QVariant());
    widget->setProperty(kGeometryProperty, designed);
    Relayout(widget);
}

void MoveDesigned(QWidget* widget, const QPoint& designed) {
    // A stored geometry has to go first: Relayout() and the parent walk both prefer it to a
    // position, so the move would have no effect.
    widget->setProperty(kGeometryProperty, QVariant());
    widget->setProperty(kPosProperty, designed);
    Relayout(widget);
}

void PlaceSizedToText(QWidget* label, const QPoint& designed) {
    // The mark must be set before the move, which lays the label out immediately. It stays on the
    // widget, so later layouts measure the text again.
    label->setProperty(kSizedToTextProperty, true);
    MoveDesigned(label, designed);
}

void DockDesigned(QWidget* widget, int designedHeight) {
    widget->setProperty(kGeometryProperty, QVariant());
    widget->setProperty(kPosProperty, QVariant());
    widget->setProperty(kDockProperty, designedHeight);
    Relayout(widget);
}

void SetDesignedFixedSize(QWidget* window, const QSize& designed) {
    window->setProperty(kFixedSizeProperty, designed);
    Relayout(window);
}

// The font needs a size in pixels: one set in points reports -1 here, which would end up as 1
// pixel.
void SetDesignedFont(QWidget* widget, const QFont& designed) {
    widget->setProperty(kFontProperty, designed.pixelSize());
    QFont font = designed;
    font.setPixelSize(ScaleFontPixels(designed.pixelSize(), DesignScale(widget)));
    widget->setFont(font);
}

QRect DesignedGeometry(const QWidget* widget) {
    const QVariant design = widget->property(kGeometryProperty);
    return design.isValid() ? design.toRect() : QRect();
}

void MakeDesignedAreaHost(QWidget* host) {
    host->setProperty(kHostProperty, true);
}

// Uses the host's size as it is now: 1200 wide at scale 1 gives a left of 86. A host smaller than
// the area gives 0, so the top-left corner stays visible.
QPoint DesignedAreaOrigin(const QWidget* host) {
    const double scale = DesignScale(host);
    return {std::max(0, (host->width() - ScaleCoordinate(kDesignWidth, scale)) / 2),
            std::max(0, (host->height() - ScaleCoordinate(kDesignHeight, scale)) / 2)};
}

// The first stored value found decides, in the order geometry, position, dock, fixed size; a
// widget with none is left alone.
void Relayout(QWidget* widget) {
    const double scale = DesignScale(widget);
    const QPoint parentOffset = DesignedParentOffset(widget);
    // What to subtract to get from area to parent coordinates. With a parent at 3 and a child at 3
    // inside it, scale 0.5 puts the child at 6 * 0.5 = 3 and the parent at 2, so the child moves
    // to 1. Directly in a host the designed offset is zero and this becomes minus the area's
    // origin, so subtracting it adds the centring.
    const QPoint parentScaled = ScalePoint(parentOffset, scale) - ParentOffset(widget);
    if (const QVariant design = widget->property(kGeometryProperty); design.isValid()) {
        const QRect r = design.toRect().translated(parentOffset);
        widget->setGeometry(
            ToQRect(ScaleRect({r.x(), r.y(), r.width(), r.height()}, scale)).translated(-parentScaled));
        return;
    }
    if (const QVariant pos = widget->property(kPosProperty); pos.isValid()) {
        if (widget->property(kSizedToTextProperty).toBool()) {
            if (const auto* label = qobject_cast<const QLabel*>(widget)) {
                widget->resize(TextExtent(*label));
            }
        }
        widget->move(ScalePoint(pos.toPoint() + parentOffset, scale) - parentScaled);
        return;
    }
    // A dock follows the parent's real width and height, not the designed area. At 0.75 a bar of
    // 25 becomes 18, where rounding would give 19.
    if (const QVariant dock = widget->property(kDockProperty); dock.isValid()) {
        if (const QWidget* parent = widget->parentWidget()) {
            // Rounded down: what the design puts just above the bar stays clear of it.
            const int h = static_cast<int>(std::floor(dock.toInt() * scale));
            widget->setGeometry(0, parent->height() - h, parent->width(), h);
        }
        return;
    }
    if (const QVariant fixed = widget->property(kFixedSizeProperty); fixed.isValid()) {
        const QSize s = fixed.toSize();
        widget->setFixedSize(ScaleCoordinate(s.width(), scale), ScaleCoordinate(s.height(), scale));
    }
}

} // namespace telvor
