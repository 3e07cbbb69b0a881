/*
 * Measures a window's size in device pixels, the place of its designed area on the screen, and the
 * screen's own figures, all from what Qt reports. Both records take their scale from DesignScale.
 * A value that the screen does not report as positive stays unset, so a reader of ScreenRecord
 * must test the optional fields before use.
 */
#include "ui/screen_geometry.h"

#include <QFontMetricsF>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <optional>

#include "ui/designed_layout.h"
#include "ui/look.h"

namespace telvor {

namespace {

// `value` rounded to the nearest multiple of `step`; none for a value that is not positive.
std::optional<double> PositiveRoundedTo(double value, double step) {
    // Written as a negation so that NaN, which fails every comparison, is also turned away.
    if (!(value > 0.0)) {
        return std::nullopt;
    }
    // With a step of 0.1, 344.23 becomes 3442.3 steps, then 3442, then 344.2.
    return std::round(value / step) * step;
}

} // namespace

QSize DeviceSize(const QWidget& window) {
    return (QSizeF(window.size()) * window.devicePixelRatioF()).toSize();
}

ScreenPlacement PlacementOnScreen(const QWidget& window, QPoint designOrigin) {
    ScreenPlacement placement;
    const QScreen* s = window.screen();
    const QPoint screenTopLeft = s != nullptr ? s->geometry().topLeft() : QPoint();
    placement.screenLeft = screenTopLeft.x();
    placement.screenTop = screenTopLeft.y();
    placement.devicePixelRatio = s != nullptr ? s->devicePixelRatio() : 1.0;
    // Global coordinates span all screens, so the screen's corner is taken off: global (2000, 50)
    // on a screen starting at (1920, 0) gives (80, 50).
    const QPoint area = window.mapToGlobal(designOrigin) - screenTopLeft;
    placement.areaLeft = area.x();
    placement.areaTop = area.y();
    placement.scale = DesignScale(&window);
    return placement;
}

ScreenRecord ScreenRecordOf(const QWidget& window) {
    ScreenRecord record;
    const QScreen* s = window.screen();
    if (s == nullptr) {
        return record;
    }
    const double ratio = s->devicePixelRatio();
    record.logicalWidthPx = s->geometry().width();
    record.logicalHeightPx = s->geometry().height();
    record.deviceWidthPx = static_cast<int>(std::lround(record.logicalWidthPx * ratio));
    record.deviceHeightPx = static_cast<int>(std::lround(record.logicalHeightPx * ratio));
    record.devicePixelRatio = ratio;
    const QSizeF mm = s->physicalSize();
    // Width and height are kept together or not at all: one zero leaves both unset, and then no
    // digit height is computed below either.
    if (mm.width() > 0 && mm.height() > 0) {
        record.physicalWidthMm = PositiveRoundedTo(mm.width(), 0.1);
        record.physicalHeightMm = PositiveRoundedTo(mm.height(), 0.1);
    }
    record.refreshHz = PositiveRoundedTo(s->refreshRate(), 0.01);
    record.areaScale = DesignScale(&window);
    if (record.physicalHeightMm) {
        // The drawn height of the digits as the exposure shows them.
        QFont stimulus = DesignFont(Face::Arial, 90, true);
        stimulus.setPixelSize(ScaleFontPixels(stimulus.pixelSize(), record.areaScale));
        const double digitPx =
            QFontMetricsF(stimulus).tightBoundingRect(QStringLiteral("0123456789")).height();
        record.digitHeightMm = PositiveRoundedTo(
            DevicePixelsToMm(digitPx * ratio, record.deviceHeightPx, *record.physicalHeightMm), 0.01);
    }
    return record;
}

} // namespace telvor
