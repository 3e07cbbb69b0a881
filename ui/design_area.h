#pragma once
// The designed client area of 1028 x 749 pixels as one coordinate system: where it
// stands in the window, at what scale, and where one of its points lies on the screen
// in device pixels. Plain arithmetic, free of the toolkit.

namespace telvor {

inline constexpr int kDesignWidth = 1028;
inline constexpr int kDesignHeight = 749;

struct AreaFit {
    double scale = 1.0; // 1 where the area fits; else the largest that fits
    int left = 0;       // the scaled area's top-left in the client area, logical pixels
    int top = 0;
    int width = kDesignWidth; // the scaled area's size
    int height = kDesignHeight;
    friend bool operator==(const AreaFit&, const AreaFit&) = default;
};

// The area in a client area of the given logical size: 1:1 and centred where it fits,
// else scaled uniformly to fit and centred. A client area not laid out yet (no size)
// leaves the scale at 1.
AreaFit FitDesignedArea(int clientWidth, int clientHeight);

// A designed coordinate or length at `scale`, rounded; itself at 1.
int ScaleCoordinate(int designed, double scale);

struct DesignRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const DesignRect&, const DesignRect&) = default;
};

// Scaled by its edges, so that rectangles that touch in the design still touch.
DesignRect ScaleRect(const DesignRect& designed, double scale);

// A font's pixel size at `scale`, at least 1.
int ScaleFontPixels(int designed, double scale);

struct DevicePoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const DevicePoint&, const DevicePoint&) = default;
};

// How the designed area lies on one screen. The toolkit gives a screen's logical
// geometry the same top-left as its device geometry, and scales from there.
struct ScreenPlacement {
    int screenLeft = 0; // the screen's top-left on the desktop
    int screenTop = 0;
    double devicePixelRatio = 1.0;
    double areaLeft = 0; // the designed area's top-left, logical pixels from the screen's top-left
    double areaTop = 0;
    double scale = 1.0; // the area's scale
};

// Device pixel of the designed point (x, y): what the pointer calls take.
DevicePoint DesignedPointOnScreen(const ScreenPlacement& placement, double x, double y);

// The drawn height of `devicePixels` on a screen `deviceHeightPx` high and `heightMm` tall.
double DevicePixelsToMm(double devicePixels, int deviceHeightPx, double heightMm);

} // namespace telvor
