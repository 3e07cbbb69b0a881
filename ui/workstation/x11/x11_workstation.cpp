/*
 * Carries out the workstation's operations on an X11 desktop, with separate paths for a native
 * server and for XWayland. The constructor turns what session_ found into bits of missing_, while
 * a layout that cannot be selected later sets a bit in failed_. AttachMainWindow has to come
 * before Presenter, HideTaskbar and ShowTaskbar can act, since they work on the window it was
 * given. A layout choice becomes a group number, locked once on a native server and held by a
 * GroupKeeper under XWayland.
 */
#include "ui/workstation/x11/x11_workstation.h"

#include "results/examination_data.h"
#include "ui/operator_messages.h"
#include "ui/workstation/full_screen_keeper.h"
#include "ui/workstation/keyboard_layouts.h"
#include "ui/workstation/own_window_menu.h"
#include "ui/workstation/unavailable_operations.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <iostream>
#include <utility>

namespace telvor {

namespace {

// The key Qt gives a key of that text: its digit, or its capital.
int QtKeyOfText(const QString& text) {
    // The text must not be empty, which Retype checks before. "7" gives Key_0 + 7, and "ф" gives
    // U+0424, the code of "Ф"; toUcs4 joins a surrogate pair into one code.
    if (text.front().isDigit()) {
        return Qt::Key_0 + text.front().digitValue();
    }
    return static_cast<int>(text.toUpper().toUcs4().front());
}

} // namespace

// Under XWayland the compositor keeps the keymap's state: each modifier it sees (a Shift)
// gives the X server the desktop's group again. While a group is wanted, each key event of
// the program locks it again, and a key press that reached a text field in another group,
// as a letter typed at once with its Shift does, is delivered with the wanted group's text.
class X11Workstation::GroupKeeper final : public QObject {
public:
    explicit GroupKeeper(X11Session& session) : session_(session) {
        if (QCoreApplication::instance() != nullptr) {
            QCoreApplication::instance()->installEventFilter(this);
        }
    }
    ~GroupKeeper() override {
        if (QCoreApplication::instance() != nullptr) {
            QCoreApplication::instance()->removeEventFilter(this);
        }
    }
    void Want(int group) {
        wanted_ = group;
        // The desktop's layouts may have changed since the last field.
        session_.ReadKeymap();
        session_.LockGroup(group);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        // wanted_ is -1 until Want is called, and until then events pass untouched.
        if (wanted_ < 0 || (type != QEvent::KeyPress && type != QEvent::KeyRelease)) {
            return false;
        }
        // Retype judges the press by the state the event carries, not by the group locked now. The
        // event it sends passes through this filter too, before the call returns.
        const bool retyped = type == QEvent::KeyPress && Retype(watched, static_cast<QKeyEvent*>(event));
        if (session_.CurrentGroup() != wanted_) {
            session_.LockGroup(wanted_);
        }
        // True ends the delivery of the original press, which would otherwise type a second
        // letter.
        return retyped;
    }

private:
    // Delivers the key press again with the wanted group's text; false: the press is its own.
    bool Retype(QObject* watched, QKeyEvent* key) {
        if (!watched->isWidgetType() ||
            !static_cast<QWidget*>(watched)->testAttribute(Qt::WA_InputMethodEnabled)) {
            return false;
        }
        const bool command =
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
        // Held in a local of its own because the string_view below points into its bytes.
        const QByteArray typed = key->text().toUtf8();
        if (!TakesTextOfWantedGroup(wanted_, key->nativeModifiers(),
                                    std::string_view(typed.constData(), typed.size()), command)) {
            return false;
        }
        // On X11 Qt's native scan code is the X keycode and its native modifiers are the X event
        // state, so both fit TranslateKey as they are.
        const X11Session::KeyText wanted =
            session_.TranslateKey(key->nativeScanCode(), key->nativeModifiers(), wanted_);
        const QString text = QString::fromStdString(wanted.utf8);
        // Empty means that the keysym types nothing or that no keymap was read; the same text
        // needs no second delivery. Past this point QtKeyOfText has a first character to work on.
        // For example, Shift with a key that typed "A" may give "Ф" in a Russian group, and is
        // sent again.
        if (text.isEmpty() || text == key->text()) {
            return false;
        }
        // In the wanted group's state: the filter, seeing it in turn, leaves it as it is.
        QKeyEvent again(key->type(), QtKeyOfText(text), key->modifiers(), key->nativeScanCode(),
                        static_cast<quint32>(wanted.keysym), KeyStateInGroup(key->nativeModifiers(), wanted_),
                        text, key->isAutoRepeat(), static_cast<quint16>(key->count()), key->device());
        again.setTimestamp(key->timestamp());
        QCoreApplication::sendEvent(watched, &again);
        // Qt offers a key press left unaccepted to the parent widget next, so the original is
        // accepted although the filter stops it.
        key->accept();
        return true;
    }

    X11Session& session_;
    int wanted_ = -1;
};

X11Workstation::X11Workstation(const char* displayName, bool underXwayland)
    : session_(displayName), xwayland_(underXwayland),
      displayName_(displayName != nullptr ? displayName : "") {
    unsigned missing = 0;
    if (!session_.IsOpen()) {
        missing = kFeatureCursor | kFeatureMotion | kFeatureWarp | kFeatureKeyboard;
    } else {
        missing |= session_.HasCursorHiding() ? 0u : unsigned{kFeatureCursor};
        missing |= session_.HasSynthesisedMotion() ? 0u : unsigned{kFeatureMotion};
        missing |= session_.HasKeyboardGroups() ? 0u : unsigned{kFeatureKeyboard};
    }
    if (xwayland_) {
        // The empty window cursor hides it wherever XFixes does not.
        missing &= ~unsigned{kFeatureCursor};
        // Set even if XTest is there, to match MoveMouseTo and SetCursorPos, which do nothing
        // under XWayland.
        missing |= kFeatureMotion | kFeatureWarp;
        if (session_.IsOpen() && session_.HasKeyboardGroups()) {
            // The keeper holds a reference to session_, which is declared before it and so
            // destroyed after it.
            groupKeeper_ = std::make_unique<GroupKeeper>(session_);
        }
    }
    missing_ = missing;
    if (missing != 0) {
        std::cerr << UnavailableOperationsNotice(xwayland_ ? "xwayland" : "xcb", missing) << std::endl;
    }
}

// Defined here, where GroupKeeper is a complete type: the unique_ptr to it could not be destroyed
// from the header.
X11Workstation::~X11Workstation() = default;

void X11Workstation::AttachMainWindow(const MainWindowRef& window) {
    // Both belong to the window attached before. Clearing presenterTried_ lets the next
    // Presenter() call open one for the new window, even if the last try failed.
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
    // One try per attached window: a failure is remembered, so later calls return null at once
    // instead of connecting again.
    if (!presenterTried_) {
        presenterTried_ = true;
        if (window_ == 0) {
            noPresenter_ = "no main window";
        } else {
            // An empty name stands for the nullptr given to the constructor, and so for $DISPLAY.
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
    // noPresenter_ may still hold the reason of an earlier window, so it counts only while there
    // is no presenter.
    return presenter_ ? std::string() : noPresenter_;
}

void X11Workstation::PresenterFailed(const std::string& reason) {
    // Marked as tried so that Presenter() returns null until another window is attached; pointers
    // it gave before are no longer valid after the reset.
    presenterTried_ = true;
    presenter_.reset();
    noPresenter_ = reason;
    WarnTimedByProgram();
}

std::string X11Workstation::PresenterFrames() const {
    return xwayland_ ? kFramesOnXwaylandPresent : kFramesOnRefresh;
}

std::string X11Workstation::PresenterNote() const {
    if (!xwayland_) {
        return {};
    }
    return "Present under XWayland: the X server's own ticks, not the compositor's repaints; a frame "
           "reaches the screen some milliseconds after its stamp";
}

void X11Workstation::WarnTimedByProgram() {
    // exchange sets the flag and returns its old value, so one notice is printed in the object's
    // life, whatever reasons come later.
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
    // weston's XWayland stacks override-redirect popups under a full-screen window.
    menu_.Install(std::move(onAbout), xwayland_ ? WindowMenuShown::InsideWindow : WindowMenuShown::AsPopup);
}

void X11Workstation::SetRightClickOpensMenu(std::function<bool()> mayOpen) {
    menu_.SetRightClickOpens(std::move(mayOpen));
}

void X11Workstation::PlayResourceSound(const std::string& name) {
    sounds_.Play(name);
}

void X11Workstation::SelectKeyboardLayout(const std::string& layoutId) {
    // The constructor has already put this into missing_, so failed_ stays as it is.
    if (!session_.IsOpen() || !session_.HasKeyboardGroups()) {
        return;
    }
    const std::string layout = XkbLayoutForLayoutId(layoutId);
    // Under XWayland the root property keeps what the X server started with, not the keymap
    // the compositor hands it.
    const int group = xwayland_ ? GroupOfLayoutName(session_.GroupNames(), layout)
                                : GroupOfLayout(session_.ConfiguredLayouts(), layout);
    if (group < 0) {
        // The bit is set at each failure, the message printed once per layoutId. No group is
        // locked here, and a GroupKeeper goes on holding the one it was last given.
        failed_ |= kFeatureKeyboard;
        if (warnedLayouts_.insert(layoutId).second) {
            const QString id = QString::fromStdString(layoutId);
            const QString message =
                layout.empty()
                    ? QCoreApplication::translate(
                          "Workstation", "TELVOR-Quent: раскладка %1 неизвестна; остаётся текущая раскладка.")
                          .arg(id)
                : xwayland_ ? LayoutNotOnDesktopMessage(QString::fromStdString(layout), id)
                            : QCoreApplication::translate("Workstation",
                                                          "TELVOR-Quent: раскладка «%1» (%2) не настроена, "
                                                          "остаётся текущая; настройте её, например: "
                                                          "setxkbmap -layout us,ru")
                                  .arg(QString::fromStdString(layout), id);
            std::cerr << message.toStdString() << std::endl;
        }
        return;
    }
    if (groupKeeper_) {
        groupKeeper_->Want(group);
    } else {
        session_.LockGroup(group);
    }
}

void X11Workstation::HideTaskbar() {
    // Null until a main window with a toolkit widget is attached; the call is ignored until then.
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
    // Without XFixes this has no effect, and under XWayland the empty cursor below still hides it.
    session_.SetCursorHidden(!show);
    if (xwayland_) {
        blankCursor_.SetHidden(!show);
    }
}

void X11Workstation::MoveMouseTo(std::uint16_t x, std::uint16_t y) {
    if (!xwayland_) {
        session_.FakeMotion(x, y);
    }
}

void X11Workstation::SetCursorPos(int x, int y) {
    if (!xwayland_) {
        session_.Warp(x, y);
    }
}

} // namespace telvor
