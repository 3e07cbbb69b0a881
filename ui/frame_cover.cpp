/*
 * Paints a ready-made image over its parent, copying only the part that each paint event asks for.
 */
#include "ui/frame_cover.h"

#include <QPaintEvent>
#include <QPainter>

namespace telvor {

FrameCover::FrameCover(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrameCover"));
    // The picture covers every pixel: nothing beneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FrameCover::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The event's rectangle is in logical pixels, the image in device pixels: at ratio 2, 100x50
    // at (10, 20) reads 200x100 at (20, 40).
    painter.drawImage(event->rect(), frame_,
                      QRectF(QPointF(event->rect().topLeft()) * frame_.devicePixelRatio(),
                             QSizeF(event->rect().size()) * frame_.devicePixelRatio()));
}

} // namespace telvor
