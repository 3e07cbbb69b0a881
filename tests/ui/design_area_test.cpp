// The designed area's arithmetic: its scale and place in a client area, scaled
// rectangles, and where a designed point lies on a screen in device pixels.

#include <gtest/gtest.h>

#include <ostream>

#include "support/case_name.h"
#include "ui/design_area.h"

namespace telvor {

// Checks the designed area's arithmetic, mostly from tables of worked cases, with no window
// involved. The fit table gives FitDesignedArea a client size and compares the scale, place and
// size it returns, and the point table sends designed points through a whole placement to device
// pixels. Scaled rectangles, font sizes and the conversion to millimetres are checked directly.
// The PrintTo overloads stand in the namespace of the types they print, where GoogleTest finds
// them by argument lookup and uses them in failure messages.
void PrintTo(const AreaFit& f, std::ostream* out) {
    *out << "scale " << f.scale << " at " << f.left << "," << f.top << " size " << f.width << "x" << f.height;
}
void PrintTo(const DevicePoint& p, std::ostream* out) {
    *out << "(" << p.x << ", " << p.y << ")";
}

namespace {

struct FitCase {
    const char* name;
    int width;
    int height;
    // Written in the table as a quotient such as 720.0 / 749, so that it is as exact as a double
    // allows.
    double scale;
    int left;
    int top;
    // The size after scaling, in whole pixels.
    int areaWidth;
    int areaHeight;
};

void PrintTo(const FitCase& c, std::ostream* out) {
    *out << c.name;
}

class Fit : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fit, CentresTheAreaAndScalesItOnlyWhereItDoesNotFit) {
    const FitCase& c = GetParam();
    const AreaFit fit = FitDesignedArea(c.width, c.height);
    EXPECT_DOUBLE_EQ(fit.scale, c.scale);
    EXPECT_EQ(fit.left, c.left);
    EXPECT_EQ(fit.top, c.top);
    EXPECT_EQ(fit.width, c.areaWidth);
    EXPECT_EQ(fit.height, c.areaHeight);
    // A client area of 0 x 0 still gets the full design at scale 1, which cannot lie inside it, so
    // the bounds are checked only for a real size.
    if (c.width > 0) {
        EXPECT_LE(fit.left + fit.width, c.width);
        EXPECT_LE(fit.top + fit.height, c.height);
    }
}

// The smaller of the two ratios sets the scale, and never more than 1. For netbook 600 / 749 is
// below 1024 / 1028, so the width is 1028 * 600 / 749 = 823.5 less a trace, giving 823. The left
// margin (1024 - 823) / 2 = 100.5 drops to 100: an odd pixel left over goes to the right or the
// bottom.
INSTANTIATE_TEST_SUITE_P(ClientAreas, Fit,
                         ::testing::Values(FitCase{"exactly_the_design", 1028, 749, 1.0, 0, 0, 1028, 749},
                                           FitCase{"larger", 1280, 1001, 1.0, 126, 126, 1028, 749},
                                           FitCase{"full_hd", 1920, 1080, 1.0, 446, 165, 1028, 749},
                                           FitCase{"hd_720", 1280, 720, 720.0 / 749, 146, 0, 988, 720},
                                           FitCase{"laptop_at_175", 1097, 617, 617.0 / 749, 125, 0, 847, 617},
                                           FitCase{"full_hd_at_200", 960, 540, 540.0 / 749, 109, 0, 741, 540},
                                           FitCase{"netbook", 1024, 600, 600.0 / 749, 100, 0, 823, 600},
                                           FitCase{"one_pixel_narrow", 1027, 900, 1027.0 / 1028, 0, 76, 1027,
                                                   748},
                                           FitCase{"portrait", 800, 1280, 800.0 / 1028, 0, 348, 800, 583},
                                           FitCase{"not_laid_out", 0, 0, 1.0, 0, 0, 1028, 749}),
                         testing::CaseName());

TEST(ScaleRect, AtOneIsTheDesignAndNeighboursStayNeighbours) {
    const DesignRect panel{8, 472, 1025, 273};
    EXPECT_EQ(ScaleRect(panel, 1.0), panel);
    // Two cells that touch in the design touch at any scale.
    for (const double scale : {0.5, 617.0 / 749, 600.0 / 749, 0.96}) {
        // This cell ends at 40 + 75 = 115, where the next begins. At 0.5 both edges come to 57.5
        // and must land on the same pixel, 58, or a gap or an overlap would show.
        const DesignRect left = ScaleRect({40, 40, 75, 52}, scale);
        const DesignRect right = ScaleRect({115, 40, 75, 52}, scale);
        EXPECT_EQ(left.left + left.width, right.left) << scale;
        EXPECT_EQ(left.top, right.top) << scale;
    }
    // Edges 408 and 492.5, 117.5 and 132.5: halves round up.
    EXPECT_EQ(ScaleRect({816, 235, 169, 30}, 0.5), (DesignRect{408, 118, 85, 15}));
    EXPECT_EQ(ScaleFontPixels(120, 617.0 / 749), 99);
    EXPECT_EQ(ScaleFontPixels(11, 0.01), 1);
}

struct PointCase {
    const char* name;
    // In order: the screen's origin, device pixels per logical pixel, the area's place in logical
    // pixels and its scale. The screen's origin is added last and not multiplied: for
    // second_screen, 1920 + 100 * 1.5 = 2070.
    ScreenPlacement placement;
    double x;
    double y;
    DevicePoint expected;
};

void PrintTo(const PointCase& c, std::ostream* out) {
    *out << c.name;
}

class PointOnScreen : public ::testing::TestWithParam<PointCase> {};

TEST_P(PointOnScreen, InDevicePixels) {
    const PointCase& c = GetParam();
    EXPECT_EQ(DesignedPointOnScreen(c.placement, c.x, c.y), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Placements, PointOnScreen,
                         ::testing::Values(
                             // A screen the size of the design: the method's own points.
                             PointCase{"design_sized_screen", {0, 0, 1.0, 0, 0, 1.0}, 505, 672, {505, 672}},
                             PointCase{"full_hd_centred", {0, 0, 1.0, 446, 165, 1.0}, 505, 672, {951, 837}},
                             // 1920 x 1080 at 175 %: the area at (125, 0) logical, scale 617/749.
                             // x = (125 + 505 * 0.82377) * 1.75 = 946.75; y = 672 * 0.82377 * 1.75 = 968.75.
                             PointCase{
                                 "laptop_at_175", {0, 0, 1.75, 125, 0, 617.0 / 749}, 505, 672, {947, 969}},
                             // A second screen to the right of a 1920 wide one, at 150 %.
                             PointCase{"second_screen", {1920, 0, 1.5, 0, 0, 1.0}, 100, 200, {2070, 300}},
                             PointCase{"origin_at_scale_2", {0, 0, 2.0, 10, 20, 0.5}, 0, 0, {20, 40}}),
                         testing::CaseName());

TEST(DevicePixelsToMm, FollowsThePhysicalHeight) {
    // 108 of 1080 pixels is a tenth of a height of 300 mm. A height of 0 pixels gives 0 instead of
    // a division by zero.
    EXPECT_DOUBLE_EQ(DevicePixelsToMm(108, 1080, 300), 30.0);
    EXPECT_DOUBLE_EQ(DevicePixelsToMm(108, 0, 300), 0.0);
}

} // namespace
} // namespace telvor
