/*
 * Keeps a label's size in step with its caption and font, and turns a left press and release into
 * one Click. SetCaption() and a font change both end in AdjustBounds(), while the press is
 * remembered in pressed_ until the left button comes up.
 */
#include "ui/static_text.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>

namespace telvor {

namespace {
// The text's extent plus four border widths, as the platform's static text sizes itself.
constexpr int kBorderAllowance = 4;
} // namespace

StaticText::StaticText(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignTop);
    setMargin(0);
    setIndent(0);
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(false);
    SetFontColor(kBlack);
    AdjustBounds();
}

void StaticText::SetCaption(const QString& caption) {
    setText(caption);
    AdjustBounds();
}

// Only the WindowText role changes; the colour is also stored, so that FontColor() returns exactly
// the value given.
void StaticText::SetFontColor(ColorValue color) {
    fontColor_ = color;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, ToQColor(color));
    setPalette(p);
}

void StaticText::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        AdjustBounds();
    }
}

void StaticText::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressed_ = true;
    event->accept();
}

void StaticText::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click comes as this event instead of a press.
    mousePressEvent(event);
}

void StaticText::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Only the release point counts: leaving the cell and coming back with the button held still
    // clicks.
    const bool over = rect().contains(event->position().toPoint());
    const bool clicked = pressed_ && over;
    pressed_ = false;
    event->accept();
    if (clicked) {
        // Emitted last, after pressed_ is cleared, so a slot that leads to further events finds
        // the cell at rest.
        emit Click(this);
    }
}

void StaticText::AdjustBounds() {
    const QFontMetrics metrics(font());
    resize(metrics.horizontalAdvance(text()) + kBorderAllowance, metrics.height() + kBorderAllowance);
}

} // namespace telvor
