#pragma once
// A push button with a small picture left of its caption and a set gap between
// them, the pair centred; a second picture stands for the disabled state.
// A missing picture is simply left out.

#include <QPixmap>
#include <QPushButton>

namespace telvor {

class GlyphButton : public QPushButton {
    Q_OBJECT

public:
    GlyphButton(const QString& caption, const QString& glyphPath, const QString& disabledGlyphPath,
                int spacing, QWidget* parent);

    const QPixmap& Glyph() const { return glyph_; }
    const QPixmap& DisabledGlyph() const { return disabledGlyph_; }
    int Spacing() const { return spacing_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap glyph_;
    QPixmap disabledGlyph_;
    int spacing_;
};

} // namespace telvor
