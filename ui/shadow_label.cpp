/*
 * Paints its text twice in one pass, with the same flags and a rectangle of the same size, so that
 * both copies wrap at the same words. Colours come from the palette at each painting, so a palette
 * change needs no other step.
 */
#include "ui/shadow_label.h"

#include <QPainter>

namespace telvor {

ShadowLabel::ShadowLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {}

QColor ShadowLabel::ShadowColor() const {
    return palette().color(QPalette::Light);
}

void ShadowLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    painter.setPen(ShadowColor());
    painter.drawText(rect().translated(kShadowSize, kShadowSize), flags, text_);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), flags, text_);
}

} // namespace telvor
