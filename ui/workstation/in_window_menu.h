#pragma once
// A menu's items drawn inside the main window, above its other children, for desktops that
// stack every other window under a full-screen one (weston's XWayland puts override-redirect
// popups below its full-screen layer). It looks and reads as the menu's own popup would: the
// menu paints itself into the window; the keyboard and the mouse go to it alone while it is
// open, so no key reaches the screens' own handling and no click reaches a cell beneath it.

#include <QPointer>
#include <QWidget>

class QAction;
class QKeyEvent;
class QMenu;

namespace telvor {

class InWindowMenu final : public QWidget {
    Q_OBJECT

public:
    // A child of `window` covering it; `menu` holds the items and stays hidden.
    InWindowMenu(QWidget* window, QMenu* menu);
    ~InWindowMenu() override;

    // At `inWindow`, moved in so that the whole menu is on the window.
    void Open(const QPoint& inWindow);
    void Close();
    bool IsOpen() const { return isVisible(); }
    // Where the menu is drawn, in the window's coordinates.
    QRect MenuRect() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QAction* ItemAt(const QPoint& inWindow) const;
    void Step(int direction);
    void Choose(QAction* action);
    void HandleKey(const QKeyEvent& key);

    QPointer<QWidget> window_;
    QPointer<QMenu> menu_;
    QPointer<QWidget> focusBefore_;
    QPoint at_;
};

} // namespace telvor
