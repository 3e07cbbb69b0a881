/*
 * Turns the design's faces, point sizes and packed colours into Qt fonts and colours. Sizes are
 * set in pixels, so text height does not depend on the screen's reported resolution.
 */
#include "ui/look.h"

#include <QFontDatabase>

namespace telvor {

QString FamilyFor(Face face) {
    struct Choice {
        const char* wanted;
        const char* standIn;
    };
    Choice choice{"Arial", "Liberation Sans"};
    switch (face) {
    case Face::Arial:
        break;
    case Face::CourierNew:
        choice = {"Courier New", "Liberation Mono"};
        break;
    case Face::MsSansSerif:
        choice = {"MS Sans Serif", "Liberation Sans"};
        break;
    }
    for (const char* family : {choice.wanted, choice.standIn}) {
        if (QFontDatabase::hasFamily(QString::fromLatin1(family))) {
            return QString::fromLatin1(family);
        }
    }
    // Let the font matcher find the nearest face of that kind.
    return QString::fromLatin1(choice.wanted);
}

int PointsToPixels(int points) {
    // Adding 36, half the divisor, rounds to the nearest pixel: 10 points give 996 / 72, so 13.
    return (points * 96 + 36) / 72;
}

QFont DesignFont(Face face, int points, bool bold) {
    QFont font(FamilyFor(face));
    font.setStyleHint(face == Face::CourierNew ? QFont::TypeWriter : QFont::SansSerif);
    font.setPixelSize(PointsToPixels(points));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

QColor ToQColor(ColorValue value) {
    // Red sits in the lowest byte: 0x000080 becomes (128, 0, 0).
    return QColor(static_cast<int>(value & 0xFFu), static_cast<int>((value >> 8) & 0xFFu),
                  static_cast<int>((value >> 16) & 0xFFu));
}

ColorValue FromQColor(const QColor& color) {
    // Alpha is dropped, as the packed value has no place for it.
    return static_cast<ColorValue>(color.red()) | (static_cast<ColorValue>(color.green()) << 8) |
           (static_cast<ColorValue>(color.blue()) << 16);
}

} // namespace telvor
