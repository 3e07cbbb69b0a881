#pragma once
// Controls laid out in the designed area's coordinates. Each keeps its designed
// geometry and font size; the window's scale turns them into the real ones, and a
// change of scale lays every control out again from its designed values, so that
// nothing drifts. At scale 1 the real values are the designed ones.

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace telvor {

// The scale of the window `widget` is in; 1 until one is set.
double DesignScale(const QWidget* widget);
// Sets the scale of the window and lays out everything in it again.
void SetDesignScale(QWidget* window, double scale);

// Geometry in the designed coordinates of the parent; a screen's children stand in
// the screen's designed area.
void PlaceDesigned(QWidget* widget, const QRect& designed);
// The position only: the control sizes itself.
void MoveDesigned(QWidget* widget, const QPoint& designed);
// A label at a designed position, as large as its text.
void PlaceSizedToText(QWidget* label, const QPoint& designed);
// Docked along the parent's bottom edge at its full width.
void DockDesigned(QWidget* widget, int designedHeight);
// A window of a fixed designed size.
void SetDesignedFixedSize(QWidget* window, const QSize& designed);
// The font with its pixel size at the window's scale.
void SetDesignedFont(QWidget* widget, const QFont& designed);

// The designed geometry given to PlaceDesigned(), else an empty rect.
QRect DesignedGeometry(const QWidget* widget);
// Marks a widget whose children stand in the designed area, centred in it.
void MakeDesignedAreaHost(QWidget* host);
// Where the designed area's top-left corner lies in a host.
QPoint DesignedAreaOrigin(const QWidget* host);

// Lays `widget` out again from its designed values at its window's scale.
void Relayout(QWidget* widget);

} // namespace telvor
