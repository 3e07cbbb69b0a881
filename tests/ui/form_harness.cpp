/*
 * Builds the main form on test doubles, joins the About box to it and turns a test's steps into
 * key and mouse events on the form's window. Order counts in the constructor: the recorder is
 * filled before the form receives it, and the form exists before the box that refers to it.
 * Register builds on OpenAboutAndConfirm, Type and Key, while EndExposure moves the scripted clock
 * and calls the tick handler itself, so no real time passes.
 */
#include "form_harness.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "results/regional_formats.h"

namespace telvor::testing {

FormHarness::FormHarness(std::unique_ptr<OperatorGate> operatorGate, bool show, StartupState startup,
                         std::optional<RecoveryReport> recovery)
    : gate(std::move(operatorGate)) {
    recorder.startup = std::move(startup);
    recorder.recovery = std::move(recovery);
    form = std::make_unique<TForm1>(
        TForm1Deps{clock, random, RegionalFormats::Russian(), workstation, *gate, recorder});
    about = std::make_unique<TAboutBox>(*form);
    form->SetAboutBox(about.get());
    // A message box would wait for a click no test gives; the tests that want one turn it on.
    form->SetDialogsEnabled(false);
    if (show) {
        form->show();
        WaitUntil([this] { return form->isActiveWindow(); });
    }
}

FormHarness::~FormHarness() {
    // The box was built on a reference to the form, so it goes first; the form goes while the
    // clock, gate and recorder it refers to still live.
    about.reset();
    form.reset();
}

QWindow* FormHarness::Window() {
    return form->windowHandle();
}

void FormHarness::Key(Qt::Key key) {
    QTest::keyClick(Window(), key);
}

void FormHarness::HoldKey(Qt::Key key, int repeats) {
    QTest::keyPress(Window(), key);
    for (int i = 0; i < repeats; ++i) {
        // The last argument marks the press as auto-repeat. With repeats = 3 the window gets four
        // presses and a single release.
        qt_handleKeyEvent(Window(), QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
    }
    QTest::keyRelease(Window(), key);
}

void FormHarness::Type(const QString& text) {
    for (const QChar c : text) {
        // The character travels as the event's text under an unknown key code, so Cyrillic letters
        // need no key of their own.
        QTest::sendKeyEvent(QTest::Click, Window(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void FormHarness::ClickCell(int p) {
    // The answer cells must exist already: AnswerCell gives null on the blank start screen.
    StaticText* cell = AnswerCell(*form, p);
    QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier,
                      cell->mapTo(form.get(), cell->rect().center()));
}

void FormHarness::DoubleClickCell(int p) {
    StaticText* cell = AnswerCell(*form, p);
    QTest::mouseDClick(Window(), Qt::LeftButton, Qt::NoModifier,
                       cell->mapTo(form.get(), cell->rect().center()));
}

void FormHarness::ClickButton(QWidget* button) {
    QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier,
                      button->mapTo(form.get(), button->rect().center()));
}

int FormHarness::CellShowing(int number) const {
    for (int p = 1; p <= kPanelCells; ++p) {
        if (AnswerCell(*form, p)->Caption() == QString::number(number)) {
            return p;
        }
    }
    return 0;
}

void FormHarness::OpenAboutAndConfirm() {
    workstation.chooseAbout();
    WaitUntil([this] { return about->isVisible(); });
    QTest::mouseClick(about->OKButton, Qt::LeftButton);
    WaitUntil([this] { return form->isActiveWindow(); });
}

void FormHarness::Register(const QString& code, const QString& name) {
    OpenAboutAndConfirm();
    // The OK has left the focus in EditUser, so the code lands there.
    Type(code);
    Named<QLineEdit>(*form, "EditPassword")->setFocus();
    Type(name);
    Key(Qt::Key_Return);
}

void FormHarness::EndExposure() {
    // The clock moves first, so the handler sees the exposure's full time as passed.
    clock.Advance(kExposure);
    form->TimerTimer();
}

QString FocusName(const TForm1& form) {
    const QWidget* focus = form.focusWidget();
    return focus != nullptr ? focus->objectName() : QString();
}

} // namespace telvor::testing
