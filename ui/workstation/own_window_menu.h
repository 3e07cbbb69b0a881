#pragma once
// A window menu of the main window's own, where the system's window menu takes no items
// (X11 window managers, Wayland, offscreen): "Свернуть", "Закрыть", a separator and
// "О программе", opened by a right click anywhere on the window that no control takes
// for itself, or by Alt+Space; where the right click may open it, by the Menu key and
// Shift+F10 too. Where the desktop would stack a popup under the full-screen window, the
// menu is drawn inside the window instead.

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QMenu;
class QShortcut;
class QWidget;

namespace telvor {

class InWindowMenu;

enum class WindowMenuShown { AsPopup, InsideWindow };

class OwnWindowMenu final : public QObject {
public:
    // A child of `window`: it goes when the window goes.
    OwnWindowMenu(QWidget* window, std::function<void()> onAbout,
                  WindowMenuShown shown = WindowMenuShown::AsPopup);
    ~OwnWindowMenu() override;

    void SetRightClickOpens(std::function<bool()> mayOpen) { mayOpen_ = std::move(mayOpen); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PopUpAtCorner();
    void Open(const QPoint& inWindow, const QPoint& global);

    QPointer<QWidget> window_;
    QPointer<QMenu> menu_;
    QPointer<InWindowMenu> inWindow_;
    QPointer<QShortcut> altSpace_;
    std::vector<QPointer<QShortcut>> menuKeys_;
    std::function<void()> onAbout_;
    std::function<bool()> mayOpen_;
};

// What a backend keeps for the menu: the window it goes on, the menu once installed, and
// the right-click rule, which may come before the menu does.
class OwnWindowMenuSlot {
public:
    OwnWindowMenuSlot() = default;
    OwnWindowMenuSlot(const OwnWindowMenuSlot&) = delete;
    OwnWindowMenuSlot& operator=(const OwnWindowMenuSlot&) = delete;
    ~OwnWindowMenuSlot();

    void Attach(QWidget* window);
    void Install(std::function<void()> onAbout, WindowMenuShown shown = WindowMenuShown::AsPopup);
    void SetRightClickOpens(std::function<bool()> mayOpen);

private:
    QPointer<QWidget> window_;
    QPointer<OwnWindowMenu> menu_;
    std::function<bool()> mayOpen_;
};

} // namespace telvor
