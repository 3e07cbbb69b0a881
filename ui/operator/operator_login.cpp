/*
 * Asks for an operator's name and password and closes with acceptance once the gate approves them.
 * TryOpen asks the gate directly when its check is quick; when it is slow, the check runs on a
 * thread of its own and its answer is queued back to the dialog. Both ways end in Checked, which
 * accepts the dialog or clears the password for another try. The joinable state of check_ doubles
 * as the sign that a check is under way, so Checked has to join the thread before another attempt
 * can start.
 */
#include "ui/operator/operator_login.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/operator_gate.h"

namespace telvor {

OperatorLogin::OperatorLogin(OperatorGate& gate, QWidget* parent) : QDialog(parent), gate_(gate) {
    setObjectName(QStringLiteral("operatorLogin"));
    setWindowTitle(tr("TELVOR-Quent — вход оператора"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    user_ = new QLineEdit;
    user_->setObjectName(QStringLiteral("user"));
    password_ = new QLineEdit;
    password_->setObjectName(QStringLiteral("password"));
    password_->setEchoMode(QLineEdit::Password);
    form->addRow(tr("&Имя оператора:"), user_);
    form->addRow(tr("&Пароль:"), password_);
    layout->addLayout(form);
    message_ = new QLabel;
    message_->setObjectName(QStringLiteral("message"));
    message_->setWordWrap(true);
    layout->addWidget(message_);
    auto* buttons = new QDialogButtonBox;
    open_ = buttons->addButton(tr("Войти"), QDialogButtonBox::AcceptRole);
    open_->setObjectName(QStringLiteral("open"));
    open_->setDefault(true);
    buttons->addButton(tr("Отмена"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &OperatorLogin::TryOpen);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    if (const std::optional<std::string> problem = gate_.Problem()) {
        // A settings file the program cannot believe opens nothing: said, never tried.
        message_->setText(QString::fromStdString(*problem));
        // With open_ disabled, TryOpen also returns at once, so Check is not reached; only
        // cancelling is left.
        user_->setEnabled(false);
        password_->setEnabled(false);
        open_->setEnabled(false);
    }
    user_->setFocus();
}

// The thread uses `this` and gate_, so it must end before either goes. An answer still queued by
// then is dropped by Qt along with its receiver.
OperatorLogin::~OperatorLogin() {
    if (check_.joinable()) {
        check_.join();
    }
}

void OperatorLogin::TryOpen() {
    if (check_.joinable() || !open_->isEnabled()) {
        return;
    }
    // Copied out here because widgets may be read only on the window's thread; the checking thread
    // works on its own strings.
    const std::string user = user_->text().toStdString();
    const std::string password = password_->text().toStdString();
    if (!gate_.CheckIsSlow()) {
        Checked(gate_.Check(user, password));
        return;
    }
    // A password hash takes a moment: the dialog keeps answering meanwhile.
    open_->setEnabled(false);
    message_->setText(tr("Пароль проверяется…"));
    check_ = std::thread([this, user, password] {
        const bool opened = gate_.Check(user, password);
        QMetaObject::invokeMethod(
            this, [this, opened] { Checked(opened); }, Qt::QueuedConnection);
    });
}

void OperatorLogin::Checked(bool opened) {
    // Nothing to join after a quick check. After a slow one the thread has already posted its
    // answer, so the wait is short.
    if (check_.joinable()) {
        check_.join();
    }
    open_->setEnabled(true);
    if (opened) {
        accept();
        return;
    }
    message_->setText(tr("Имя или пароль оператора неверны."));
    password_->clear();
    password_->setFocus();
}

} // namespace telvor
