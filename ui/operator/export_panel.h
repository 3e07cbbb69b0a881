#pragma once
// The export of chosen results files: the summary as CSV in either dialect or as a workbook,
// or the BIDS dataset, each written as the command line writes it. The files are read off the
// window's thread; a cancelled or failed export leaves nothing under the chosen name.

#include <QStringList>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QThread;

namespace telvor {

class ExportPanel final : public QWidget {
    Q_OBJECT
public:
    enum class Kind { ExcelCsv, Rfc4180Csv, Workbook, Bids };

    explicit ExportPanel(QWidget* parent = nullptr);
    ~ExportPanel() override;

    // The results files an export takes, asked when it starts: absolute paths.
    void SetFiles(std::function<QStringList()> files);
    // Qt's own file dialogs instead of the desktop's, which a test can drive.
    void SetNativeDialogs(bool native) { nativeDialogs_ = native; }
    // Called on the export's thread after each results file read, with how many are read:
    // a test holds the export there to cancel it at a known point.
    void SetAfterEachFile(std::function<void(int done)> afterEach) { afterEach_ = std::move(afterEach); }

    bool Busy() const { return worker_ != nullptr; }
    // What the last export ended with, as shown.
    QString Outcome() const;

public slots:
    // Asks for the file or folder and starts the export of the kind chosen.
    void Choose();
    // Starts the export into `target` without asking.
    void Start(Kind kind, const QString& target);
    void Cancel();

signals:
    // After every export: `written` when the whole of it is in place.
    void Finished(bool written);

private:
    struct Result;
    void Progressed(int done);

    QComboBox* kind_ = nullptr;
    QCheckBox* withNames_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* outcome_ = nullptr;

    std::function<QStringList()> files_;
    std::function<void(int)> afterEach_;
    bool nativeDialogs_ = true;
    std::atomic<bool> cancelled_{false};
    QThread* worker_ = nullptr;
};

} // namespace telvor
