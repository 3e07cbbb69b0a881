#pragma once
// Keeps the main window full screen while the taskbar is to stay out of sight. The
// window is usually told to hide the taskbar before it is first shown, and showing it
// maximised would otherwise drop the full-screen state.

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace telvor {

class FullScreenKeeper final : public QObject {
public:
    explicit FullScreenKeeper(QWidget* window) : window_(window) { window->installEventFilter(this); }
    ~FullScreenKeeper() override {
        if (window_) {
            window_->removeEventFilter(this);
        }
    }

    void SetWanted(bool wanted) {
        wanted_ = wanted;
        if (!window_) {
            return;
        }
        const Qt::WindowStates state = window_->windowState();
        if (wanted) {
            Enforce();
        } else if (state.testFlag(Qt::WindowFullScreen)) {
            window_->setWindowState(state & ~Qt::WindowFullScreen);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && wanted_ &&
            (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Show)) {
            // Not from inside the state change itself.
            QMetaObject::invokeMethod(
                this, [this] { Enforce(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void Enforce() {
        if (!wanted_ || !window_) {
            return;
        }
        const Qt::WindowStates state = window_->windowState();
        // A minimised window stays minimised; it goes full screen again when restored.
        if (!state.testFlag(Qt::WindowFullScreen) && !state.testFlag(Qt::WindowMinimized)) {
            window_->setWindowState(state | Qt::WindowFullScreen);
        }
    }

    QPointer<QWidget> window_;
    bool wanted_ = false;
};

} // namespace telvor
