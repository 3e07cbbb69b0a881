#pragma once
// A label whose text has a one-pixel shadow to the lower right: the text is
// drawn first in the button-highlight colour, moved one pixel right and down,
// then in its font colour in its place. Fixed size, centred, word wrap.

#include <QString>
#include <QWidget>

namespace telvor {

class ShadowLabel : public QWidget {
    Q_OBJECT

public:
    ShadowLabel(const QString& text, QWidget* parent);

    QString Text() const { return text_; }
    QColor ShadowColor() const;
    static constexpr int kShadowSize = 1;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

} // namespace telvor
