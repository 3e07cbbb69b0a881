/*
 * Fits the 1028 x 749 design into the client area and carries designed values on to logical
 * pixels, device pixels and millimetres. No state is kept, so calls may come in any order. The
 * scale the fit finds is the one the scaling functions expect.
 */
#include "ui/design_area.h"

#include <algorithm>
#include <cmath>

namespace telvor {

namespace {

int Round(double value) {
    return static_cast<int>(std::lround(value));
}

} // namespace

AreaFit FitDesignedArea(int clientWidth, int clientHeight) {
    AreaFit fit;
    if (clientWidth <= 0 || clientHeight <= 0) {
        return fit;
    }
    // The tighter side decides: a client of 800 x 700 gives 800 / 1028, about 0.778, hence an area
    // of 800 x 583 at top 58.
    fit.scale = std::min({1.0, static_cast<double>(clientWidth) / kDesignWidth,
                          static_cast<double>(clientHeight) / kDesignHeight});
    fit.width = std::min(clientWidth, ScaleCoordinate(kDesignWidth, fit.scale));
    fit.height = std::min(clientHeight, ScaleCoordinate(kDesignHeight, fit.scale));
    fit.left = std::max(0, (clientWidth - fit.width) / 2);
    fit.top = std::max(0, (clientHeight - fit.height) / 2);
    return fit;
}

int ScaleCoordinate(int designed, double scale) {
    return scale == 1.0 ? designed : Round(designed * scale);
}

// At 0.5, left 3 and width 3 give edges 2 and 3, so width 1; rounding the width alone would give 2
// and overlap a neighbour starting at 6.
DesignRect ScaleRect(const DesignRect& designed, double scale) {
    const int left = ScaleCoordinate(designed.left, scale);
    const int top = ScaleCoordinate(designed.top, scale);
    return {left, top, ScaleCoordinate(designed.left + designed.width, scale) - left,
            ScaleCoordinate(designed.top + designed.height, scale) - top};
}

int ScaleFontPixels(int designed, double scale) {
    return std::max(1, ScaleCoordinate(designed, scale));
}

DevicePoint DesignedPointOnScreen(const ScreenPlacement& placement, double x, double y) {
    const double logicalX = placement.areaLeft + x * placement.scale;
    const double logicalY = placement.areaTop + y * placement.scale;
    return {placement.screenLeft + Round(logicalX * placement.devicePixelRatio),
            placement.screenTop + Round(logicalY * placement.devicePixelRatio)};
}

double DevicePixelsToMm(double devicePixels, int deviceHeightPx, double heightMm) {
    return deviceHeightPx > 0 ? devicePixels * heightMm / deviceHeightPx : 0.0;
}

} // namespace telvor
