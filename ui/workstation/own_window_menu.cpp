/*
 * Builds one QMenu for a window and leads shortcuts and right clicks to it. They end in Open,
 * which takes the point in both window and screen coordinates and uses the former for the menu
 * drawn inside the window, the latter for a popup. Right clicks arrive through event filters;
 * mayOpen_ can refuse them and the context-menu keys, but not Alt+Space. OwnWindowMenuSlot keeps
 * that rule and the window, so that a newly installed menu follows the same rule as the one it
 * replaces.
 */
#include "ui/workstation/own_window_menu.h"

#include "ui/workstation/in_window_menu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QShortcut>
#include <QWidget>

namespace telvor {

OwnWindowMenu::OwnWindowMenu(QWidget* window, std::function<void()> onAbout, WindowMenuShown shown)
    : QObject(window), window_(window), onAbout_(std::move(onAbout)) {
    menu_ = new QMenu(window);
    menu_->setObjectName(QStringLiteral("WindowMenu"));
    menu_->addAction(QString::fromUtf8("Свернуть"), window, [window] { window->showMinimized(); });
    menu_->addAction(QString::fromUtf8("Закрыть"), window, [window] { window->close(); });
    menu_->addSeparator();
    menu_->addAction(QString::fromUtf8("О программе"), this, [this] {
        if (onAbout_) {
            onAbout_();
        }
    });
    if (shown == WindowMenuShown::InsideWindow) {
        inWindow_ = new InWindowMenu(window, menu_);
    }
    altSpace_ = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), window);
    connect(altSpace_, &QShortcut::activated, this, [this] { PopUpAtCorner(); });
    // Desktops that keep Alt+Space for themselves (GNOME's window menu, Plasma's KRunner):
    // the keyboard's own context-menu keys, where a right click would open the menu.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        auto* shortcut = new QShortcut(keys, window);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (!mayOpen_ || mayOpen_()) {
                PopUpAtCorner();
            }
        });
        menuKeys_.push_back(shortcut);
    }
    // The window sees a right click that none of its controls took for itself.
    window->installEventFilter(this);
    if (inWindow_ && qApp != nullptr) {
        // The controls' own menus (a field's) would open out of sight too: the window's answers.
        qApp->installEventFilter(this);
    }
}

OwnWindowMenu::~OwnWindowMenu() {
    if (window_) {
        window_->removeEventFilter(this);
    }
    if (qApp != nullptr) {
        qApp->removeEventFilter(this);
    }
    // The shortcuts and menus are children of the window, not of this object, so they would
    // outlive a menu replaced while the window stays. A pointer reads null where the window has
    // deleted its child already.
    delete altSpace_.data();
    for (const QPointer<QShortcut>& shortcut : menuKeys_) {
        delete shortcut.data();
    }
    delete inWindow_.data();
    delete menu_.data();
}

void OwnWindowMenu::PopUpAtCorner() {
    if (window_) {
        Open(QPoint(0, 0), window_->mapToGlobal(QPoint(0, 0)));
    }
}

void OwnWindowMenu::Open(const QPoint& inWindow, const QPoint& global) {
    if (window_ && inWindow_) {
        // From the window's own coordinates: under XWayland the window's place on the screen,
        // which a global point would go through, is the compositor's.
        inWindow_->Open(inWindow);
    } else if (window_ && menu_) {
        menu_->popup(global);
    }
}

bool OwnWindowMenu::eventFilter(QObject* watched, QEvent* event) {
    if (inWindow_ && window_ && event->type() == QEvent::ContextMenu && watched != window_ &&
        watched->isWidgetType()) {
        auto* control = static_cast<QWidget*>(watched);
        // isAncestorOf is false across windows, so dialogs keep their own context menus; the drawn
        // menu and its children are passed over too.
        if (window_->isAncestorOf(control) && control != inWindow_ && !inWindow_->isAncestorOf(control)) {
            // Swallowed even when mayOpen_ refuses, so that the control's own menu does not open
            // either.
            event->accept();
            if (!mayOpen_ || mayOpen_()) {
                const auto* click = static_cast<QContextMenuEvent*>(event);
                // A click at (5, 5) in a control placed at (40, 30) in the window opens the menu
                // at (45, 35).
                Open(control->mapTo(window_, click->pos()), click->globalPos());
            }
            return true;
        }
    }
    if (watched == window_ && event->type() == QEvent::ContextMenu && menu_ != nullptr) {
        // Unlike for a control above, a refusal here leaves the event to the window's normal
        // handling.
        if (mayOpen_ && !mayOpen_()) {
            return false;
        }
        const auto* click = static_cast<QContextMenuEvent*>(event);
        Open(click->pos(), click->globalPos());
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

OwnWindowMenuSlot::~OwnWindowMenuSlot() {
    delete menu_.data();
}

void OwnWindowMenuSlot::Attach(QWidget* window) {
    // A menu already installed stays on its former window until the next Install.
    window_ = window;
}

void OwnWindowMenuSlot::Install(std::function<void()> onAbout, WindowMenuShown shown) {
    // The old menu goes first: two Alt+Space shortcuts on one window would be ambiguous, and Qt
    // then emits activatedAmbiguously instead of activated.
    delete menu_.data();
    if (window_) {
        menu_ = new OwnWindowMenu(window_, std::move(onAbout), shown);
        menu_->SetRightClickOpens(mayOpen_);
    }
}

void OwnWindowMenuSlot::SetRightClickOpens(std::function<bool()> mayOpen) {
    mayOpen_ = std::move(mayOpen);
    if (menu_) {
        menu_->SetRightClickOpens(mayOpen_);
    }
}

} // namespace telvor
