/*
 * Shows the settings file as a form and writes back what the operator changes in it. Reload is the
 * one place where the controls and the two operator flags are derived from the file. A save opens
 * the file afresh, edits and saves it, and only then reloads the page, shows the outcome and emits
 * Saved. Changes to the operator run on a worker thread, and a non-null worker_ is the busy state
 * that turns other saves away. A file that is not believed leaves only the problem box and its
 * button in view, and RepairSettings puts the same page into a modal dialog.
 */
#include "ui/operator/settings_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/cli/password_input.h"
#include "app/settings.h"
#include "results/storage/results_folder.h"
#include "results/text_encoding.h"
#include "ui/operator_messages.h"

namespace telvor {

// The page's texts, in a context of their own whatever the class is named.
struct OperatorSettings {
    // Gives the struct a static tr() without making it a QObject. Translations are looked up under
    // this struct's name, so renaming it would lose the ones already made.
    Q_DECLARE_TR_FUNCTIONS(OperatorSettings)
};

namespace {

// The field shows dots instead of the typed characters; text() still returns what was typed.
QLineEdit* PasswordEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// Plain text is forced because these labels show paths and values taken from the settings file: a
// name with "<b>" in it must appear as written, not as formatting. The text can be selected, so a
// message can be copied.
QLabel* Notice(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

// The field must already have its parent, since the label is created under the same one. The buddy
// makes the "&" letter of the label move the focus to the field.
void AddRow(QFormLayout* form, const QString& text, QWidget* field) {
    auto* label = new QLabel(text, field->parentWidget());
    label->setBuddy(field);
    form->addRow(label, field);
}

} // namespace

// The path is resolved once here, so an empty argument becomes the platform's file and every later
// read, save and message names the same one.
SettingsPage::SettingsPage(const QString& settingsPath, QWidget* parent)
    : QWidget(parent), path_(SettingsFile(settingsPath).Path()) {
    problemBox_ = new QGroupBox(OperatorSettings::tr("Файл настроек"), this);
    problem_ = Notice(problemBox_);
    writeAnew_ = new QPushButton(OperatorSettings::tr("&Записать настройки заново"), problemBox_);
    auto* problemLayout = new QVBoxLayout(problemBox_);
    problemLayout->addWidget(problem_);
    problemLayout->addWidget(writeAnew_, 0, Qt::AlignLeft);

    general_ = new QGroupBox(OperatorSettings::tr("Результаты и отчёты"), this);
    resultsDir_ = new QLineEdit(general_);
    // An empty field stands for the default folder, which the placeholder shows. Reload,
    // SaveGeneral and ChooseResultsDir all keep to this convention.
    resultsDir_->setPlaceholderText(QDir::toNativeSeparators(SettingsFile::DefaultResultsDir()));
    chooseDir_ = new QPushButton(OperatorSettings::tr("&Выбрать…"), general_);
    auto* dirRow = new QWidget(general_);
    auto* dirLayout = new QHBoxLayout(dirRow);
    dirLayout->setContentsMargins(0, 0, 0, 0);
    dirLayout->addWidget(resultsDir_);
    dirLayout->addWidget(chooseDir_);
    encoding_ = new QComboBox(general_);
    // Each item carries its enum value as data. Reload finds the row by that value and SaveGeneral
    // casts it back, so the order of the items is free to change.
    encoding_->addItem(OperatorSettings::tr("UTF-8"), int(ReportEncoding::Utf8));
    encoding_->addItem(OperatorSettings::tr("Windows-1251 (cp1251)"), int(ReportEncoding::Cp1251));
    savePdf_ = new QCheckBox(OperatorSettings::tr("Со&хранять PDF каждого отчёта рядом с ним"), general_);
    labName_ = new QLineEdit(general_);
    saveGeneral_ = new QPushButton(OperatorSettings::tr("&Сохранить"), general_);
    auto* generalForm = new QFormLayout(general_);
    // AddRow would make the whole row widget the buddy; here the shortcut has to reach the line
    // edit inside it.
    auto* dirLabel = new QLabel(OperatorSettings::tr("&Папка результатов:"), general_);
    dirLabel->setBuddy(resultsDir_);
    generalForm->addRow(dirLabel, dirRow);
    AddRow(generalForm, OperatorSettings::tr("&Кодировка отчётов:"), encoding_);
    generalForm->addRow(QString(), savePdf_);
    AddRow(generalForm, OperatorSettings::tr("&Лаборатория (в заголовке отчёта для печати):"), labName_);
    auto* saveRow = new QHBoxLayout;
    saveRow->addWidget(saveGeneral_);
    saveRow->addStretch();
    generalForm->addRow(QString(), saveRow);

    operator_ = new QGroupBox(OperatorSettings::tr("Оператор"), this);
    operatorState_ = Notice(operator_);
    user_ = new QLineEdit(operator_);
    current_ = PasswordEdit(operator_);
    password_ = PasswordEdit(operator_);
    repeat_ = PasswordEdit(operator_);
    saveOperator_ = new QPushButton(OperatorSettings::tr("Записать &оператора"), operator_);
    removeOperator_ = new QPushButton(OperatorSettings::tr("&Убрать оператора"), operator_);
    auto* operatorForm = new QFormLayout(operator_);
    operatorForm->addRow(operatorState_);
    AddRow(operatorForm, OperatorSettings::tr("&Имя оператора:"), user_);
    AddRow(operatorForm, OperatorSettings::tr("&Текущий пароль:"), current_);
    AddRow(operatorForm, OperatorSettings::tr("&Новый пароль:"), password_);
    AddRow(operatorForm, OperatorSettings::tr("Повто&рите пароль:"), repeat_);
    auto* operatorButtons = new QHBoxLayout;
    operatorButtons->addWidget(saveOperator_);
    operatorButtons->addWidget(removeOperator_);
    operatorButtons->addStretch();
    operatorForm->addRow(operatorButtons);

    outcome_ = Notice(this);
    const std::pair<QWidget*, const char*> names[] = {{problemBox_, "problemBox"},
                                                      {problem_, "problem"},
                                                      {writeAnew_, "writeAnew"},
                                                      {general_, "general"},
                                                      {resultsDir_, "resultsDir"},
                                                      {chooseDir_, "chooseDir"},
                                                      {encoding_, "encoding"},
                                                      {savePdf_, "savePdf"},
                                                      {labName_, "labName"},
                                                      {saveGeneral_, "saveGeneral"},
                                                      {operator_, "operator"},
                                                      {operatorState_, "operatorState"},
                                                      {user_, "user"},
                                                      {current_, "current"},
                                                      {password_, "password"},
                                                      {repeat_, "repeat"},
                                                      {saveOperator_, "saveOperator"},
                                                      {removeOperator_, "removeOperator"},
                                                      {outcome_, "outcome"}};
    // Object names let a widget be found with findChild or addressed in a style sheet, so they are
    // to be kept when a member is renamed.
    for (const auto& [widget, name] : names) {
        widget->setObjectName(QLatin1String(name));
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(problemBox_);
    layout->addWidget(general_);
    layout->addWidget(operator_);
    layout->addWidget(outcome_);
    layout->addStretch();

    connect(chooseDir_, &QPushButton::clicked, this, &SettingsPage::ChooseResultsDir);
    connect(saveGeneral_, &QPushButton::clicked, this, &SettingsPage::SaveGeneral);
    connect(saveOperator_, &QPushButton::clicked, this, &SettingsPage::SaveOperator);
    connect(removeOperator_, &QPushButton::clicked, this, &SettingsPage::DropOperator);
    connect(writeAnew_, &QPushButton::clicked, this, &SettingsPage::WriteAnew);
    // Enter in a password field writes the operator, as the button would.
    for (QLineEdit* edit : {user_, current_, password_, repeat_}) {
        connect(edit, &QLineEdit::returnPressed, this, &SettingsPage::SaveOperator);
    }
    // Has to come last, as it writes to nearly every widget built above.
    Reload();
}

// A write under way is waited for, because a running thread must not be left behind while the page
// goes. The worker's function captures no pointer to the page, so waiting here cannot deadlock on
// it.
SettingsPage::~SettingsPage() {
    if (worker_) {
        worker_->wait();
    }
}

QString SettingsPage::Outcome() const {
    return outcome_->text();
}

// Replaces the whole line. Reload calls this too, so an outcome meant to stay has to be shown
// after Reload, not before.
void SettingsPage::Show(const QString& outcome) {
    outcome_->setText(outcome);
}

void SettingsPage::ClearPasswords() {
    current_->clear();
    password_->clear();
    repeat_->clear();
}

// Reads the file again and resets every control from it, dropping unsaved input. The flags
// operatorSet_ and passwordSet_ set here decide later what ChangeOperator asks for.
void SettingsPage::Reload() {
    const SettingsFile settings(path_);
    const OperatorCredentials credentials = settings.Credentials();
    const bool believed = !credentials.settingsProblem;
    problemBox_->setVisible(!believed);
    if (!believed) {
        problem_->setText(GateFaultMessage({GateFault::Kind::Settings, *credentials.settingsProblem}));
    }
    // Values the program does not believe are not shown as if they were the settings.
    general_->setVisible(believed);
    operator_->setVisible(believed);
    // Reload is a public slot and may arrive while the worker runs; the groups then stay disabled
    // until the worker's end enables them.
    general_->setEnabled(believed && !Busy());
    operator_->setEnabled(believed && !Busy());
    writeAnew_->setEnabled(!Busy());

    // A folder equal to the default is shown as an empty field, leaving the placeholder to name
    // it.
    resultsDir_->setText(believed && settings.ResultsDir() != SettingsFile::DefaultResultsDir()
                             ? QDir::toNativeSeparators(settings.ResultsDir())
                             : QString());
    const std::optional<ReportEncoding> encoding = settings.Encoding();
    // An unrecognised encoding selects UTF-8 here, so the next general save writes UTF-8 in its
    // place; the notice below quotes the old value.
    encoding_->setCurrentIndex(encoding_->findData(int(encoding.value_or(ReportEncoding::Utf8))));
    savePdf_->setChecked(believed && settings.SavePdf());
    labName_->setText(believed ? settings.LabName() : QString());

    // Either half of the pair counts as an operator, so a lone name or a lone hash can still be
    // removed with the button.
    operatorSet_ = believed && (credentials.user || credentials.passwordHash);
    // A missing hash and an empty one both mean that there is no password.
    passwordSet_ = operatorSet_ && !credentials.passwordHash.value_or(std::string()).empty();
    // This gate is made only for its verdict on the stored pair. ChangeOperator makes another when
    // there is a password to check.
    const std::optional<std::string> fault =
        believed ? CreateSettingsGate(settings)->Problem() : std::nullopt;
    if (fault) {
        // A pair the gate cannot use proves nothing to check a password against.
        operatorState_->setText(QString::fromStdString(*fault));
        // With the flag down the current password field is disabled below and ChangeOperator makes
        // no gate, which leaves the operator a way to replace the unusable pair.
        passwordSet_ = false;
    } else if (!operatorSet_) {
        operatorState_->setText(OperatorSettings::tr("Оператор не задан: результаты не защищены паролем."));
    } else if (passwordSet_) {
        operatorState_->setText(OperatorSettings::tr("Оператор «%1», вход по паролю.")
                                    .arg(QString::fromStdString(credentials.user.value_or(""))));
    } else {
        operatorState_->setText(OperatorSettings::tr("Оператор «%1», без пароля.")
                                    .arg(QString::fromStdString(credentials.user.value_or(""))));
    }
    // What the recorder will fall back on, said before the operator saves over it.
    const std::optional<QString> unknownEncoding =
        believed && !encoding ? std::optional<QString>(settings.EncodingText()) : std::nullopt;
    const std::optional<QString> unknownAccess =
        believed && !settings.Access() ? std::optional<QString>(settings.AccessText()) : std::nullopt;
    // With both values known the notice is empty, so a plain Reload also wipes the previous
    // outcome.
    Show(UnknownSettingValuesNotice(unknownEncoding, unknownAccess));
    user_->setText(QString::fromStdString(credentials.user.value_or("")));
    current_->setEnabled(passwordSet_);
    removeOperator_->setEnabled(operatorSet_);
    ClearPasswords();
}

// Opens the dialog without blocking. The choice only fills the field, and nothing is written until
// SaveGeneral; the dialog deletes itself when closed.
void SettingsPage::ChooseResultsDir() {
    auto* dialog = new QFileDialog(this, OperatorSettings::tr("Папка результатов"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog, !nativeDialogs_);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    const QString shown =
        resultsDir_->text().isEmpty() ? resultsDir_->placeholderText() : resultsDir_->text();
    // A folder that does not exist yet is not handed to the dialog, which then starts where it
    // would by itself.
    if (QFileInfo(shown).isDir()) {
        dialog->setDirectory(shown);
    }
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& dir) { resultsDir_->setText(QDir::toNativeSeparators(dir)); });
    dialog->open();
}

void SettingsPage::SaveGeneral() {
    if (Busy()) {
        return;
    }
    SettingsFile settings(path_);
    // The file may have changed since it was shown. If it is no longer believed, Reload brings up
    // the problem box instead of saving over it.
    if (settings.Problem()) {
        Reload();
        return;
    }
    const QString dir = QDir::fromNativeSeparators(resultsDir_->text().trimmed());
    // A folder the examination could not save in is refused now, not at the end of one.
    const QString folder = dir.isEmpty() ? SettingsFile::DefaultResultsDir() : dir;
    // The check gets an absolute, cleaned path, while SetResultsDir below gets the text as
    // entered, empty for the default. An unknown access value counts as Private, as the notice
    // about it tells the operator.
    if (const Status usable = PrepareResultsFolder(
            PathFromUtf8(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()).toStdString()),
            settings.Access().value_or(ResultsAccess::Private));
        !usable) {
        Show(OperatorMessage(usable.problem()));
        return;
    }
    SetResultsDir(settings, dir);
    SetReportEncoding(settings, ReportEncoding(encoding_->currentData().toInt()));
    SetSavePdf(settings, savePdf_->isChecked());
    SetLabName(settings, labName_->text());
    if (const Status saved = settings.Save(); !saved) {
        Show(SettingsSaveMessage(saved.problem(), path_));
        return;
    }
    Reload();
    Show(OperatorSettings::tr("Настройки записаны в «%1».").arg(QDir::toNativeSeparators(path_)));
    // Emitted last, when the page already shows the new state, because a receiver may close the
    // dialog around it.
    emit Saved();
}

void SettingsPage::SaveOperator() {
    ChangeOperator(false);
}

void SettingsPage::DropOperator() {
    ChangeOperator(true);
}

// Checks the input on the page's thread, proves, hashes and saves on the worker, then reports back
// on the page's thread. For a removal the name and the new password fields are not checked.
void SettingsPage::ChangeOperator(bool remove) {
    if (Busy()) {
        return;
    }
    const QString user = user_->text().trimmed();
    if (!remove) {
        if (user.isEmpty()) {
            Show(OperatorSettings::tr("Введите имя оператора."));
            user_->setFocus();
            return;
        }
        // Two empty fields match, so an empty new password passes on to SetOperator.
        if (password_->text() != repeat_->text()) {
            // All three fields are emptied, so the focus goes to the first one to be filled again:
            // the current password if one is set, otherwise the new one.
            ClearPasswords();
            Show(OperatorSettings::tr("Пароли не совпадают, настройки не изменены."));
            (passwordSet_ ? current_ : password_)->setFocus();
            return;
        }
    }
    auto settings = std::make_shared<SettingsFile>(path_);
    if (settings->Problem()) {
        Reload();
        return;
    }
    // The one who set a password proves it before it is changed or removed.
    std::shared_ptr<OperatorGate> gate;
    if (passwordSet_) {
        gate = CreateSettingsGate(*settings);
    }
    // The check uses the name stored in the file, as the field may already hold a new one.
    std::string storedUser = settings->OperatorUser().toStdString();
    // Held by pointer so that the worker wipes the string itself; a string captured by value would
    // be const inside the lambda.
    auto current = std::make_shared<std::string>(current_->text().toStdString());
    auto password = std::make_shared<std::string>(password_->text().toStdString());
    ClearPasswords();

    // Filled by the worker and read only after it has finished, so it needs no lock. On a removal
    // hashed keeps its default, which has to count as success for the handler below.
    struct Outcome {
        bool refused = false;
        Status hashed;
        Status saved;
    };
    auto outcome = std::make_shared<Outcome>();
    SetBusy(true);
    // Argon2id takes a noticeable while, both to check and to make.
    worker_ = QThread::create([settings, gate, storedUser, current, password, user, remove, outcome] {
        // Without a gate there is no password to prove, and the change goes ahead.
        const bool proven = !gate || gate->Check(storedUser, *current);
        cli::Wipe(*current);
        if (!proven) {
            cli::Wipe(*password);
            outcome->refused = true;
            return;
        }
        if (remove) {
            telvor::RemoveOperator(*settings);
        } else if (outcome->hashed = SetOperator(*settings, user, *password); !outcome->hashed) {
            // Leaves before Save, so the file keeps its old content when hashing fails.
            return;
        }
        outcome->saved = settings->Save();
    });
    // With the page as context the handler runs on the page's thread, where widgets may be
    // touched, and is dropped if the page is gone.
    connect(worker_, &QThread::finished, this, [this, outcome, user, remove] {
        worker_->deleteLater();
        // Must be null before Reload below, which would otherwise see Busy() and disable the
        // groups again.
        worker_ = nullptr;
        // Comes before any setFocus, since a disabled field cannot take the focus.
        SetBusy(false);
        if (outcome->refused) {
            Show(OperatorSettings::tr("Текущий пароль неверен, настройки не изменены."));
            current_->setFocus();
            return;
        }
        // The tests follow the worker's exits in order: a later status means something only if the
        // earlier step succeeded.
        if (!outcome->hashed) {
            Show(OperatorSettings::tr("Пароль не удалось преобразовать, настройки не изменены."));
            return;
        }
        if (!outcome->saved) {
            Show(SettingsSaveMessage(outcome->saved.problem(), path_));
            return;
        }
        Reload();
        Show(remove ? OperatorSettings::tr("Оператор убран из настроек: результаты не защищены паролем.")
                    : OperatorSettings::tr("Оператор «%1» записан в настройки.").arg(user));
        emit Saved();
    });
    // Started after the connection is made, so that a quick finish is not missed.
    worker_->start();
}

// Unlike the other saves this one does not stop at a settings problem, since replacing such a file
// is its purpose. Clearing drops the operator along with the other values.
void SettingsPage::WriteAnew() {
    if (Busy()) {
        return;
    }
    SettingsFile settings(path_);
    settings.Clear();
    if (const Status saved = settings.Save(); !saved) {
        Show(SettingsSaveMessage(saved.problem(), path_));
        return;
    }
    Reload();
    // The file is new, but what was wrong around it (a folder others may change) may remain.
    if (const std::optional<SettingsProblem> problem = GateSettingsProblem(path_)) {
        Show(GateFaultMessage({GateFault::Kind::Settings, *problem}));
    } else {
        Show(OperatorSettings::tr(
                 "Настройки записаны заново в «%1»: значения по умолчанию, оператор не задан.")
                 .arg(QDir::toNativeSeparators(path_)));
    }
    // Emitted even if a problem remains, because the file was written; RepairSettings makes its
    // own check before closing.
    emit Saved();
}

// Changes only whether the controls can be used; which of them are visible is left to Reload.
void SettingsPage::SetBusy(bool busy) {
    general_->setEnabled(!busy);
    operator_->setEnabled(!busy);
    writeAnew_->setEnabled(!busy);
}

// Blocks until the dialog closes. It accepts itself only after a save that leaves no settings
// problem; closing it by hand rejects it and gives false, even if something was saved before.
bool RepairSettings(const QString& settingsPath, QWidget* parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle(OperatorSettings::tr("TELVOR-Quent — настройки"));
    auto* page = new SettingsPage(settingsPath, &dialog);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    buttons->button(QDialogButtonBox::Close)->setText(OperatorSettings::tr("Закрыть"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(page);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    const QString path = SettingsFile(settingsPath).Path();
    QObject::connect(page, &SettingsPage::Saved, &dialog, [&dialog, path] {
        if (!GateSettingsProblem(path)) {
            dialog.accept();
        }
    });
    return dialog.exec() == QDialog::Accepted;
}

} // namespace telvor
