#pragma once
// A screen of the main window: it fills the client area, and its controls keep
// their pixel places of the designed 1028 x 749 client area, which stands
// centred when the window is larger and is scaled to fit when it is smaller.
// A docked control follows the bottom edge.

#include <QRect>
#include <QSize>
#include <QWidget>

namespace telvor {

inline constexpr QSize kDesignClientSize{1028, 749};

class ScreenPanel : public QWidget {
    Q_OBJECT

public:
    explicit ScreenPanel(QWidget* parent);

    // Makes `child` a child of this screen at `design` (designed client coordinates).
    void Place(QWidget* child, const QRect& design);
    // Makes `child` a child docked along the bottom edge at the full width, `height` designed.
    void DockBottom(QWidget* child, int height);

    // Where the designed area's top-left corner lies in this screen.
    QPoint DesignOrigin() const;
    // The designed geometry of a control placed with Place(), else an empty rect.
    static QRect DesignGeometry(const QWidget* child);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace telvor
