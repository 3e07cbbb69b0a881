#include "ui/glyph_button.h"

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
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);

    const QPixmap& picture = isEnabled() || disabledGlyph_.isNull() ? glyph_ : disabledGlyph_;
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const int pictureWidth = picture.isNull() ? 0 : picture.width() + spacing_;
    int x = (width() - pictureWidth - textWidth) / 2;
    if (isDown()) {
        // Pressed buttons draw their content one pixel down and right.
        painter.translate(1, 1);
    }
    if (!picture.isNull()) {
        painter.drawPixmap(x, (height() - picture.height()) / 2, picture);
        x += pictureWidth;
    }
    const QRect textRect(x, 0, textWidth, height());
    style()->drawItemText(&painter, textRect, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                          text(), QPalette::ButtonText);
}

} // namespace telvor
