#include "ui/workstation/x11/x11_workstation.h"

#include "ui/workstation/keyboard_layouts.h"
#include "ui/workstation/own_window_menu.h"
#include "ui/workstation/unavailable_operations.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <iostream>
#include <utility>

namespace telvor {

// Keeps the main window full screen while the taskbar is to stay out of sight. The
// window is usually told to hide the taskbar before it is first shown, and showing it
// maximised would otherwise drop the full-screen state.
class X11Workstation::FullScreenKeeper final : public QObject {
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

X11Workstation::X11Workstation(const char* displayName)
    : session_(displayName), displayName_(displayName != nullptr ? displayName : "") {
    unsigned missing = 0;
    if (!session_.IsOpen()) {
        missing = kFeatureCursor | kFeatureMotion | kFeatureWarp | kFeatureKeyboard;
    } else {
        missing |= session_.HasCursorHiding() ? 0u : unsigned{kFeatureCursor};
        missing |= session_.HasSynthesisedMotion() ? 0u : unsigned{kFeatureMotion};
        missing |= session_.HasKeyboardGroups() ? 0u : unsigned{kFeatureKeyboard};
    }
    if (missing != 0) {
        std::cerr << UnavailableOperationsNotice("xcb", missing) << std::endl;
    }
}

X11Workstation::~X11Workstation() = default;

void X11Workstation::AttachMainWindow(const MainWindowRef& window) {
    keeper_.reset();
    presenter_.reset();
    presenterTried_ = false;
    window_ = window.nativeId;
    if (auto* widget = static_cast<QWidget*>(window.toolkitWindow)) {
        menu_.Attach(widget->window());
        keeper_ = std::make_unique<FullScreenKeeper>(widget->window());
    }
}

FramePresenter* X11Workstation::Presenter() {
    if (!presenterTried_) {
        presenterTried_ = true;
        if (window_ == 0) {
            noPresenter_ = "no main window";
        } else {
            Result<std::unique_ptr<X11Presenter>> opened = X11Presenter::Open(
                displayName_.empty() ? nullptr : displayName_.c_str(), static_cast<std::uint32_t>(window_));
            if (opened) {
                presenter_ = std::move(*opened);
            } else {
                noPresenter_ = opened.problem().detail;
            }
        }
        if (!presenter_) {
            WarnTimedByProgram();
        }
    }
    return presenter_.get();
}

std::string X11Workstation::NoPresenterReason() const {
    return presenter_ ? std::string() : noPresenter_;
}

void X11Workstation::PresenterFailed(const std::string& reason) {
    presenterTried_ = true;
    presenter_.reset();
    noPresenter_ = reason;
    WarnTimedByProgram();
}

void X11Workstation::WarnTimedByProgram() {
    if (std::exchange(warnedTimer_, true)) {
        return;
    }
    std::cerr << QCoreApplication::translate("Workstation",
                                             "TELVOR-Quent: кадры показываются по таймеру программы, а не "
                                             "по обновлениям экрана: %1")
                     .arg(QString::fromStdString(noPresenter_))
                     .toStdString()
              << std::endl;
}

void X11Workstation::InstallWindowMenu(std::function<void()> onAbout) {
    menu_.Install(std::move(onAbout));
}

void X11Workstation::SetRightClickOpensMenu(std::function<bool()> mayOpen) {
    menu_.SetRightClickOpens(std::move(mayOpen));
}

void X11Workstation::PlayResourceSound(const std::string& name) {
    sounds_.Play(name);
}

void X11Workstation::SelectKeyboardLayout(const std::string& layoutId) {
    if (!session_.IsOpen() || !session_.HasKeyboardGroups()) {
        return;
    }
    const std::string layout = XkbLayoutForLayoutId(layoutId);
    const int group = GroupOfLayout(session_.ConfiguredLayouts(), layout);
    if (group < 0) {
        if (warnedLayouts_.insert(layoutId).second) {
            const QString id = QString::fromStdString(layoutId);
            const QString message =
                layout.empty()
                    ? QCoreApplication::translate(
                          "Workstation", "TELVOR-Quent: раскладка %1 неизвестна; остаётся текущая раскладка.")
                          .arg(id)
                    : QCoreApplication::translate("Workstation",
                                                  "TELVOR-Quent: раскладка «%1» (%2) не настроена, "
                                                  "остаётся текущая; настройте её, например: "
                                                  "setxkbmap -layout us,ru")
                          .arg(QString::fromStdString(layout), id);
            std::cerr << message.toStdString() << std::endl;
        }
        return;
    }
    session_.LockGroup(group);
}

void X11Workstation::HideTaskbar() {
    if (keeper_) {
        keeper_->SetWanted(true);
    }
}

void X11Workstation::ShowTaskbar() {
    if (keeper_) {
        keeper_->SetWanted(false);
    }
}

void X11Workstation::SetCursorShown(bool show) {
    session_.SetCursorHidden(!show);
}

void X11Workstation::MoveMouseTo(std::uint16_t x, std::uint16_t y) {
    session_.FakeMotion(x, y);
}

void X11Workstation::SetCursorPos(int x, int y) {
    session_.Warp(x, y);
}

} // namespace telvor
