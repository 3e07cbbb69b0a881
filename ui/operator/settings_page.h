#pragma once
// The operator's settings as a page: the results folder, the reports' encoding, the PDF saved
// beside each report, and the operator's name and password. Every change goes through the
// settings writer the command line uses; a file the program cannot believe is shown with its
// reason and can be written anew.

#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QThread;

namespace telvor {

class SettingsPage final : public QWidget {
    Q_OBJECT
public:
    // `settingsPath`: the settings file, empty for the platform's.
    explicit SettingsPage(const QString& settingsPath = {}, QWidget* parent = nullptr);
    ~SettingsPage() override;

    // Qt's own folder dialog instead of the desktop's, which a test can drive.
    void SetNativeDialogs(bool native) { nativeDialogs_ = native; }
    bool Busy() const { return worker_ != nullptr; }
    // What the last change ended with, as shown.
    QString Outcome() const;

public slots:
    // Shows what the settings file holds now.
    void Reload();
    void ChooseResultsDir();
    void SaveGeneral();
    void SaveOperator();
    void DropOperator();
    void WriteAnew();

signals:
    // After every save that reached the file.
    void Saved();

private:
    void ChangeOperator(bool remove);
    void Show(const QString& outcome);
    void SetBusy(bool busy);
    void ClearPasswords();

    QString path_;
    bool nativeDialogs_ = true;
    QThread* worker_ = nullptr;

    QGroupBox* problemBox_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* writeAnew_ = nullptr;

    QGroupBox* general_ = nullptr;
    QLineEdit* resultsDir_ = nullptr;
    QPushButton* chooseDir_ = nullptr;
    QComboBox* encoding_ = nullptr;
    QCheckBox* savePdf_ = nullptr;
    QLineEdit* labName_ = nullptr;
    QPushButton* saveGeneral_ = nullptr;

    QGroupBox* operator_ = nullptr;
    QLabel* operatorState_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* current_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* repeat_ = nullptr;
    QPushButton* saveOperator_ = nullptr;
    QPushButton* removeOperator_ = nullptr;

    QLabel* outcome_ = nullptr;
    bool passwordSet_ = false; // the current password is asked before a change
    bool operatorSet_ = false;
};

// The page alone in a dialog, for a settings file the gate does not believe and so never opens
// on: true once the file has been written so that it is believed.
bool RepairSettings(const QString& settingsPath = {}, QWidget* parent = nullptr);

} // namespace telvor
