/*
 * Draws a push button in two passes: the style paints the empty button, then the picture and
 * caption are laid over it as one centred group. The picture and its gap follow the design scale,
 * while the caption is measured in the button's own font.
 */
#include "ui/glyph_button.h"

#include "ui/design_area.h"
#include "ui/designed_layout.h"

#include <QFontMetrics>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace telvor {

GlyphButton::GlyphButton(const QString& caption, const QString& glyphPath, const QString& disabledGlyphPath,
                         int spacing, QWidget* parent)
    : QPushButton(caption, parent), glyph_(glyphPath), disabledGlyph_(disabledGlyphPath), spacing_(spacing) {}

void GlyphButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Left in, the caption and icon would be drawn by the style as well, beneath the ones placed
    // here.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);

    // Without a disabled picture, a disabled button keeps the normal one.
    const QPixmap& picture = isEnabled() || disabledGlyph_.isNull() ? glyph_ : disabledGlyph_;
    const double scale = DesignScale(this);
    const QSize pictureSize(ScaleCoordinate(picture.width(), scale),
                            ScaleCoordinate(picture.height(), scale));
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    // The gap counts only with a picture, so a caption alone is still centred.
    const int pictureWidth = picture.isNull() ? 0 : pictureSize.width() + ScaleCoordinate(spacing_, scale);
    // In a width of 100, a 16-pixel picture, a gap of 4 and a 40-pixel caption start at 20, the
    // caption at 40.
    int x = (width() - pictureWidth - textWidth) / 2;
    if (isDown()) {
        // Pressed buttons draw their content one pixel down and right.
        painter.translate(1, 1);
    }
    if (!picture.isNull()) {
        const QRect target(QPoint(x, (height() - pictureSize.height()) / 2), pictureSize);
        if (scale == 1.0) {
            painter.drawPixmap(target.topLeft(), picture);
        } else {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(target, picture);
        }
        x += pictureWidth;
    }
    const QRect textRect(x, 0, textWidth, height());
    style()->drawItemText(&painter, textRect, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                          text(), QPalette::ButtonText);
}

} // namespace telvor
