#pragma once
// Where the window and its designed area lie on their screen, and the screen as the
// results file keeps it.

#include <QPoint>
#include <QSize>

#include "results/examination_data.h"
#include "ui/design_area.h"

class QWidget;

namespace telvor {

// The window's size in device pixels, as the window knows it.
QSize DeviceSize(const QWidget& window);
// Where the designed area, whose top-left lies at `designOrigin` in the window, is on the
// window's screen.
ScreenPlacement PlacementOnScreen(const QWidget& window, QPoint designOrigin);
// The window's screen: its sizes, scale, refresh rate, and the drawn height of the digits.
ScreenRecord ScreenRecordOf(const QWidget& window);

} // namespace telvor
