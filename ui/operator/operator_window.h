#pragma once
// The operator's window: every examination of the results folder, each one's report, and the
// next subject's examination started from here. Further pages (export, settings) plug in.

#include <QHash>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <map>

#include "ui/operator/examinations_model.h"
#include "ui/operator/folder_scan.h"

class QCheckBox;
class QDateEdit;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QListWidget;
class QProcess;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;

namespace telvor {

class ExaminationView;

class OperatorWindow final : public QMainWindow {
    Q_OBJECT
public:
    // `configFile`: the settings file, empty for the platform's.
    explicit OperatorWindow(QString configFile, QWidget* parent = nullptr);
    ~OperatorWindow() override;

    void AddPage(QWidget* page, const QString& title);
    // The results files of the selected rows, or of every row shown when none is selected.
    QStringList SelectedResultsFiles() const;
    QString ResultsFolder() const { return folder_; }
    const QString& ConfigFile() const { return configFile_; }

    // A line above the table the operator should know of (that no password protects the results).
    void SetNotice(const QString& notice);
    // What "Новое обследование" starts; by default this program with the same settings file.
    void SetExamCommand(const QString& program, const QStringList& arguments);

    // The shown row's examination, opened in a window of its own.
    ExaminationView* OpenExamination(int shownRow);
    void StartExamination();

    const ExaminationsModel& Model() const { return *model_; }
    ExaminationsFilter& Filter() const { return *filter_; }
    // The files passed over, each "name: why" as the summary says it.
    QStringList UnreadableTexts() const;
    bool Reading() const { return scan_.Running(); }
    bool ExaminationRunning() const { return exam_ != nullptr; }
    // The examination window's process, 0 when none runs.
    qint64 ExaminationProcessId() const;

public slots:
    // The settings read again (the results folder may have changed) and the table with them.
    void ReloadSettings();
    // The folder read again for what is new or changed.
    void Rescan();

signals:
    // A reading of the folder has come to its end.
    void FolderRead();

private:
    QWidget* BuildExaminationsPage();
    void ApplyFilter();
    void OpenCurrent();
    void ExaminationEnded();
    void ShowUnreadable();

    QString configFile_;
    QString folder_;
    QString examProgram_;
    QStringList examArguments_;

    QTabWidget* pages_ = nullptr;
    QLabel* notice_ = nullptr;
    QLabel* folderLabel_ = nullptr;
    QLineEdit* code_ = nullptr;
    QLineEdit* name_ = nullptr;
    QCheckBox* fromOn_ = nullptr;
    QDateEdit* from_ = nullptr;
    QCheckBox* toOn_ = nullptr;
    QDateEdit* to_ = nullptr;
    QTableView* table_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* unreadableLabel_ = nullptr;
    QListWidget* unreadable_ = nullptr;
    QPushButton* newExam_ = nullptr;

    ExaminationsModel* model_ = nullptr;
    ExaminationsFilter* filter_ = nullptr;
    FolderScan scan_;
    std::map<QString, UnreadableFile> unreadableFiles_;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* rescanSoon_ = nullptr;
    QTimer* poll_ = nullptr;
    QProcess* exam_ = nullptr;
};

} // namespace telvor
