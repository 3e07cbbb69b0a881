#pragma once
// A small text cell: sizes itself to its text (keeping Left and Top), draws the
// text right-justified on its parent's background, and reports a click: the left
// button pressed and released over the cell. Its font colour is its state.

#include <QLabel>

#include "ui/look.h"

namespace telvor {

class StaticText : public QLabel {
    Q_OBJECT

public:
    explicit StaticText(QWidget* parent);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);

    ColorValue FontColor() const { return fontColor_; }
    void SetFontColor(ColorValue color);

    int Tag = 0;

signals:
    void Click(StaticText* sender);

protected:
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void AdjustBounds();

    ColorValue fontColor_ = kBlack;
    bool pressed_ = false;
};

} // namespace telvor
