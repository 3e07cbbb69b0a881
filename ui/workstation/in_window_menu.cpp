#include "ui/workstation/in_window_menu.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace telvor {

InWindowMenu::InWindowMenu(QWidget* window, QMenu* menu) : QWidget(window), window_(window), menu_(menu) {
    setObjectName(QStringLiteral("InWindowMenu"));
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    hide();
    window->installEventFilter(this);
}

InWindowMenu::~InWindowMenu() {
    if (qApp != nullptr) {
        qApp->removeEventFilter(this);
    }
}

QRect InWindowMenu::MenuRect() const {
    if (!menu_) {
        return {};
    }
    const QSize size = menu_->size();
    const int x = std::max(0, std::min(at_.x(), width() - size.width()));
    const int y = std::max(0, std::min(at_.y(), height() - size.height()));
    return {QPoint(x, y), size};
}

void InWindowMenu::Open(const QPoint& inWindow) {
    if (!window_ || !menu_) {
        return;
    }
    menu_->ensurePolished();
    menu_->resize(menu_->sizeHint());
    menu_->setActiveAction(nullptr);
    at_ = inWindow;
    setGeometry(window_->rect());
    raise();
    if (!isVisible()) {
        QWidget* focused = QApplication::focusWidget();
        focusBefore_ = focused != nullptr && window_->isAncestorOf(focused) ? focused : nullptr;
        show();
        // Its keys are taken before the window's own handling sees them: installed last, this
        // filter runs first.
        qApp->installEventFilter(this);
    }
    setFocus(Qt::PopupFocusReason);
    update();
}

void InWindowMenu::Close() {
    if (!isVisible()) {
        return;
    }
    qApp->removeEventFilter(this);
    if (menu_) {
        menu_->setActiveAction(nullptr);
    }
    // Back before hiding, so that the focus does not pass through the window's other fields.
    if (focusBefore_) {
        focusBefore_->setFocus(Qt::PopupFocusReason);
    } else {
        clearFocus();
    }
    focusBefore_ = nullptr;
    hide();
}

QAction* InWindowMenu::ItemAt(const QPoint& inWindow) const {
    const QRect box = MenuRect();
    if (!menu_ || !box.contains(inWindow)) {
        return nullptr;
    }
    const QPoint inMenu = inWindow - box.topLeft();
    for (QAction* action : menu_->actions()) {
        if (action->isVisible() && menu_->actionGeometry(action).contains(inMenu)) {
            return action;
        }
    }
    return nullptr;
}

void InWindowMenu::Step(int direction) {
    std::vector<QAction*> items;
    for (QAction* action : menu_->actions()) {
        if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
            items.push_back(action);
        }
    }
    if (items.empty()) {
        return;
    }
    const auto current = std::find(items.begin(), items.end(), menu_->activeAction());
    const int count = static_cast<int>(items.size());
    int next = 0;
    if (current == items.end()) {
        next = direction > 0 ? 0 : count - 1;
    } else {
        next = (static_cast<int>(current - items.begin()) + direction + count) % count;
    }
    menu_->setActiveAction(items[static_cast<std::size_t>(next)]);
    update();
}

void InWindowMenu::Choose(QAction* action) {
    if (action == nullptr || action->isSeparator() || !action->isEnabled()) {
        return;
    }
    // Closed first, as a popup is: the item may open a modal box or close the window.
    const QPointer<QAction> chosen = action;
    Close();
    if (chosen) {
        chosen->trigger();
    }
}

void InWindowMenu::HandleKey(const QKeyEvent& key) {
    // Alt+Space and the like belong to no item.
    if ((key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != Qt::NoModifier) {
        return;
    }
    switch (key.key()) {
    case Qt::Key_Up:
    case Qt::Key_Backtab:
        Step(-1);
        break;
    case Qt::Key_Down:
    case Qt::Key_Tab:
        Step(1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
        Choose(menu_->activeAction());
        break;
    case Qt::Key_Escape:
    case Qt::Key_Menu:
        Close();
        break;
    default:
        break;
    }
}

bool InWindowMenu::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // No shortcut of the window acts while the menu is open.
        event->accept();
        return true;
    case QEvent::ContextMenu:
        // A right click on the menu is the menu's; one beside it, which closed it, goes on to
        // the window, which may open the menu there.
        if (IsOpen()) {
            event->accept();
            return true;
        }
        event->ignore();
        return false;
    default:
        return QWidget::event(event);
    }
}

bool InWindowMenu::eventFilter(QObject* watched, QEvent* event) {
    if (!window_) {
        return false;
    }
    const QEvent::Type type = event->type();
    if (watched == window_) {
        if (type == QEvent::Resize && isVisible()) {
            setGeometry(window_->rect());
        } else if (type == QEvent::Hide) {
            Close();
        }
        return false;
    }
    if (isVisible() && watched == window_->windowHandle() &&
        (type == QEvent::KeyPress || type == QEvent::KeyRelease)) {
        if (type == QEvent::KeyPress) {
            HandleKey(*static_cast<QKeyEvent*>(event));
        }
        return true;
    }
    return false;
}

void InWindowMenu::paintEvent(QPaintEvent* event) {
    (void)event;
    if (!menu_) {
        return;
    }
    QPainter painter(this);
    painter.drawPixmap(MenuRect().topLeft(), menu_->grab());
}

void InWindowMenu::mousePressEvent(QMouseEvent* event) {
    // A press beside the menu closes it and reaches nothing beneath, as a popup's does.
    if (!MenuRect().contains(event->position().toPoint())) {
        Close();
    }
    event->accept();
}

void InWindowMenu::mouseMoveEvent(QMouseEvent* event) {
    QAction* item = ItemAt(event->position().toPoint());
    if (item != nullptr && item->isSeparator()) {
        return;
    }
    if (menu_ && menu_->activeAction() != item) {
        menu_->setActiveAction(item);
        update();
    }
    event->accept();
}

void InWindowMenu::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // The release of the right press that opened the menu goes to the widget that took the
    // press, not here: only a press on the menu or beside it ends here.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        Choose(ItemAt(event->position().toPoint()));
    }
}

} // namespace telvor
