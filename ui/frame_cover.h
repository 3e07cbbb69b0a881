#pragma once
// A finished frame laid over the whole window: putting it out costs one picture's
// paint, whatever the screen beneath it holds.

#include <QImage>
#include <QWidget>

namespace telvor {

class FrameCover final : public QWidget {
    Q_OBJECT

public:
    explicit FrameCover(QWidget* parent);
    void SetFrame(const QImage& frame) { frame_ = frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage frame_;
};

} // namespace telvor
