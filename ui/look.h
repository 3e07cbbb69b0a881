#pragma once
// Fonts and colours of the screens as the method gives them: faces with their
// stand-ins, sizes in points at 96 dpi, colours as 0x00BBGGRR values.

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>

namespace telvor {

enum class Face { Arial, CourierNew, MsSansSerif };

// The face itself where installed, else its metric-compatible stand-in.
QString FamilyFor(Face face);

// Character height in pixels of a size in points at 96 dpi (8 pt gives 11 px).
int PointsToPixels(int points);

// A font of the given face and size; full hinting keeps whole-pixel advances,
// so the fixed-pitch instruction lines fit the box as they were laid out.
QFont DesignFont(Face face, int points, bool bold = false);

// A colour as the method writes it: red 255, maroon 128, blue 0xFF0000.
using ColorValue = std::uint32_t;
inline constexpr ColorValue kBlack = 0x000000;
inline constexpr ColorValue kMaroon = 0x000080;
inline constexpr ColorValue kRed = 0x0000FF;
inline constexpr ColorValue kBlue = 0xFF0000;

QColor ToQColor(ColorValue value);
ColorValue FromQColor(const QColor& color);

} // namespace telvor
