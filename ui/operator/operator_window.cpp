/*
 * Shows the results folder as a filtered table and starts new examinations in a separate process.
 * Folder and file notices, a poll timer, shortcuts and saved settings all lead to Rescan, which
 * hands the folder to scan_; its batches come back on the window's thread and update model_ and
 * unreadableFiles_. A path belongs to one of those two at a time, and their stamps together tell
 * the next scan what it may skip. Table rows are rows of filter_, so each is mapped to its source
 * before model_ is asked for it.
 */
#include "ui/operator/operator_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "app/settings.h"
#include "ui/operator/examination_view.h"

namespace telvor {

namespace {

// A folder on a lab's shared drive tells this workstation nothing of what another one writes:
// it is listed again now and then.
constexpr int kPollMs = 5000;
// Changes come in bursts (a temporary file, then its rename): one reading after the last.
constexpr int kSettleMs = 150;

// Enter on a row opens it.
class EnterOpens final : public QObject {
public:
    EnterOpens(QObject* parent, std::function<void()> open) : QObject(parent), open_(std::move(open)) {}

protected:
    // Returning true keeps the key from the table itself; other keys and events go on as usual.
    // Return and the keypad's Enter are separate keys in Qt, hence both.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                open_();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> open_;
};

} // namespace

// The models come first because the page's table and filter fields use them. The scan's
// connections come before ReloadSettings, which starts the first scan.
OperatorWindow::OperatorWindow(QString configFile, QWidget* parent)
    : QMainWindow(parent), configFile_(std::move(configFile)) {
    setObjectName(QStringLiteral("operatorWindow"));
    setWindowTitle(tr("TELVOR-Quent — результаты"));
    // An examination is by default this same program started again, with the same settings file if
    // one was given.
    examProgram_ = QCoreApplication::applicationFilePath();
    if (!configFile_.isEmpty()) {
        examArguments_ = {QStringLiteral("--config"), configFile_};
    }

    model_ = new ExaminationsModel(this);
    filter_ = new ExaminationsFilter(this);
    filter_->setSourceModel(model_);

    pages_ = new QTabWidget;
    pages_->setObjectName(QStringLiteral("pages"));
    pages_->addTab(BuildExaminationsPage(), tr("Обследования"));
    setCentralWidget(pages_);

    watcher_ = new QFileSystemWatcher(this);
    rescanSoon_ = new QTimer(this);
    rescanSoon_->setSingleShot(true);
    rescanSoon_->setInterval(kSettleMs);
    connect(rescanSoon_, &QTimer::timeout, this, &OperatorWindow::Rescan);
    // Starting a running timer begins its wait again: notices at 0, 100 and 200 ms give one
    // Rescan, at about 350 ms.
    connect(watcher_, &QFileSystemWatcher::directoryChanged, rescanSoon_, qOverload<>(&QTimer::start));
    // A file that did not read is often one still being written in place: it is watched itself.
    connect(watcher_, &QFileSystemWatcher::fileChanged, rescanSoon_, qOverload<>(&QTimer::start));
    poll_ = new QTimer(this);
    poll_->setInterval(kPollMs);
    // Starting a scan during another would queue one more, so on a slow folder the polls would
    // keep it reading without a pause.
    connect(poll_, &QTimer::timeout, this, [this] {
        if (!scan_.Running()) {
            Rescan();
        }
    });
    poll_->start();

    // FolderScan asks for this on the window's thread just before a scan's thread starts, so the
    // model is read without a lock.
    scan_.SetKnown([this] {
        QHash<QString, FileStamp> known;
        for (const ExaminationRow& row : model_->Rows()) {
            known.insert(row.path, row.stamp);
        }
        // Unreadable files count as known too; otherwise each poll would read them again. They get
        // another try when their time or size changes.
        for (const auto& [path, file] : unreadableFiles_) {
            known.insert(path, file.stamp);
        }
        return known;
    });
    connect(&scan_, &FolderScan::Begun, this, [this](int files) {
        // A range of 0 to 0 would turn the bar into Qt's endless busy indicator, so an empty
        // folder counts as one.
        progress_->setRange(0, std::max(files, 1));
        progress_->setValue(0);
    });
    connect(&scan_, &FolderScan::Read, this,
            [this](const std::vector<ExaminationRow>& rows, const std::vector<UnreadableFile>& unreadable,
                   int done) {
                // A file that reads now leaves the unreadable ones, and further down one that no
                // longer reads leaves the table. A scan reads a path at most once, so the two
                // lists of a batch do not overlap.
                for (const ExaminationRow& row : rows) {
                    unreadableFiles_.erase(row.path);
                }
                model_->Put(rows);
                // Enter opens a row from the start; nothing is selected, so that what acts on
                // the selection still takes every row shown.
                if (!table_->currentIndex().isValid() && filter_->rowCount() > 0) {
                    table_->selectionModel()->setCurrentIndex(filter_->index(0, 0),
                                                              QItemSelectionModel::NoUpdate);
                }
                for (const UnreadableFile& file : unreadable) {
                    model_->Remove(file.path);
                    unreadableFiles_[file.path] = file;
                }
                if (!unreadable.empty() || !rows.empty()) {
                    ShowUnreadable();
                }
                // Unchanged files are counted in `done` as well: with 3 new files among 1000 the
                // bar still runs to 1000. The last batch of a scan may be empty and only brings
                // the count up to date.
                progress_->setValue(done);
                // Shown while there is something to read, not for a look that finds nothing new.
                if (!rows.empty() || !unreadable.empty()) {
                    progress_->show();
                }
            });
    connect(&scan_, &FolderScan::Finished, this,
            [this](const QSet<QString>& present, const QString& problem) {
                progress_->hide();
                model_->RemoveAllBut(present);
                // When the folder could not be listed, `present` is empty and every entry goes.
                // The loop steps on from what erase returns, since the erased iterator is no
                // longer valid.
                for (auto it = unreadableFiles_.begin(); it != unreadableFiles_.end();) {
                    it = present.contains(it->first) ? std::next(it) : unreadableFiles_.erase(it);
                }
                ShowUnreadable();
                folderLabel_->setText(problem.isEmpty()
                                          ? tr("Папка результатов: %1").arg(QDir::toNativeSeparators(folder_))
                                          : problem);
                // A folder made since, or made again, is watched from now on.
                if (!problem.isEmpty()) {
                    if (!watcher_->directories().isEmpty()) {
                        watcher_->removePaths(watcher_->directories());
                    }
                } else if (!watcher_->directories().contains(folder_)) {
                    watcher_->addPath(folder_);
                }
                // Emitted last, so that a listener finds the table, the list and the watched paths
                // already settled.
                emit FolderRead();
            });

    // folder_ is still empty here, so this takes the full path: it sets the label, watches the
    // folder if it exists and starts the first scan.
    ReloadSettings();
    resize(1280, 720);
    table_->setFocus();
}

OperatorWindow::~OperatorWindow() {
    // Joins the reading thread and voids what it has queued, before the widgets and maps those
    // deliveries touch are destroyed.
    scan_.Stop();
    if (exam_ != nullptr) {
        // An examination is never cut short by this window: its process would be killed with it.
        exam_->disconnect(this);
        // Waits without a time limit, so closing this window lasts as long as the examination
        // does. The disconnect before it keeps ExaminationEnded from running on a window being
        // destroyed.
        exam_->waitForFinished(-1);
    }
}

// Needs filter_ to exist already. The page is returned without a parent and the tab widget takes
// it; the widgets kept in members belong to the page through its layouts.
QWidget* OperatorWindow::BuildExaminationsPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("examinationsPage"));
    auto* layout = new QVBoxLayout(page);

    notice_ = new QLabel;
    notice_->setObjectName(QStringLiteral("notice"));
    notice_->setWordWrap(true);
    notice_->hide();
    layout->addWidget(notice_);
    folderLabel_ = new QLabel;
    folderLabel_->setObjectName(QStringLiteral("folder"));
    folderLabel_->setWordWrap(true);
    layout->addWidget(folderLabel_);

    auto* filters = new QHBoxLayout;
    code_ = new QLineEdit;
    code_->setObjectName(QStringLiteral("filterCode"));
    name_ = new QLineEdit;
    name_->setObjectName(QStringLiteral("filterName"));
    auto* codeLabel = new QLabel(tr("&Код:"));
    codeLabel->setBuddy(code_);
    auto* nameLabel = new QLabel(tr("&Фамилия:"));
    nameLabel->setBuddy(name_);
    fromOn_ = new QCheckBox(tr("&с"));
    fromOn_->setObjectName(QStringLiteral("filterFromOn"));
    // Only a starting value: it has no effect until its box is ticked. A month back from 31 March
    // is the last day of February, as Qt shortens the day to fit.
    from_ = new QDateEdit(QDate::currentDate().addMonths(-1));
    from_->setObjectName(QStringLiteral("filterFrom"));
    from_->setCalendarPopup(true);
    from_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    toOn_ = new QCheckBox(tr("п&о"));
    toOn_->setObjectName(QStringLiteral("filterToOn"));
    to_ = new QDateEdit(QDate::currentDate());
    to_->setObjectName(QStringLiteral("filterTo"));
    to_->setCalendarPopup(true);
    to_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    filters->addWidget(codeLabel);
    filters->addWidget(code_, 1);
    filters->addWidget(nameLabel);
    filters->addWidget(name_, 2);
    filters->addWidget(new QLabel(tr("Дата:")));
    filters->addWidget(fromOn_);
    filters->addWidget(from_);
    filters->addWidget(toOn_);
    filters->addWidget(to_);
    layout->addLayout(filters);
    // Connected once all six fields exist, because ApplyFilter reads every one of them whichever
    // has changed.
    for (QLineEdit* edit : {code_, name_}) {
        connect(edit, &QLineEdit::textChanged, this, &OperatorWindow::ApplyFilter);
    }
    for (QCheckBox* box : {fromOn_, toOn_}) {
        connect(box, &QCheckBox::toggled, this, &OperatorWindow::ApplyFilter);
    }
    for (QDateEdit* edit : {from_, to_}) {
        connect(edit, &QDateEdit::dateChanged, this, &OperatorWindow::ApplyFilter);
    }

    table_ = new QTableView;
    table_->setObjectName(QStringLiteral("examinations"));
    // Set before the widths and the sorting below: a width is kept only for a column that exists,
    // and the selection model comes with the model.
    table_->setModel(filter_);
    table_->setSortingEnabled(true);
    table_->sortByColumn(ExaminationsModel::Registered, Qt::DescendingOrder);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table instead of walking its cells, which the tab order at the end relies on.
    table_->setTabKeyNavigation(false);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->horizontalHeader()->setStretchLastSection(false);
    table_->setColumnWidth(ExaminationsModel::Code, 90);
    table_->setColumnWidth(ExaminationsModel::Name, 200);
    table_->setColumnWidth(ExaminationsModel::Registered, 150);
    table_->setColumnWidth(ExaminationsModel::Operator, 110);
    table_->setColumnWidth(ExaminationsModel::State, 170);
    for (int c = ExaminationsModel::NPlus1; c < ExaminationsModel::Count; ++c) {
        table_->setColumnWidth(c, 52);
    }
    // After the loop, so that the loop cannot set it back to 52.
    table_->setColumnWidth(ExaminationsModel::Scale, 76);
    table_->installEventFilter(new EnterOpens(table_, [this] { OpenCurrent(); }));
    connect(table_, &QTableView::doubleClicked, this, [this] { OpenCurrent(); });
    layout->addWidget(table_, 1);

    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->hide();
    layout->addWidget(progress_);

    unreadableLabel_ = new QLabel(tr("Файлы, которые не прочитаны:"));
    unreadable_ = new QListWidget;
    unreadable_->setObjectName(QStringLiteral("unreadable"));
    unreadable_->setMaximumHeight(110);
    unreadableLabel_->setBuddy(unreadable_);
    layout->addWidget(unreadableLabel_);
    layout->addWidget(unreadable_);
    unreadableLabel_->hide();
    unreadable_->hide();

    auto* buttons = new QHBoxLayout;
    auto* open = new QPushButton(tr("&Открыть"));
    open->setObjectName(QStringLiteral("open"));
    connect(open, &QPushButton::clicked, this, &OperatorWindow::OpenCurrent);
    newExam_ = new QPushButton(tr("&Новое обследование"));
    newExam_->setObjectName(QStringLiteral("newExamination"));
    newExam_->setShortcut(QKeySequence::New);
    connect(newExam_, &QPushButton::clicked, this, &OperatorWindow::StartExamination);
    buttons->addWidget(open);
    buttons->addStretch(1);
    buttons->addWidget(newExam_);
    layout->addLayout(buttons);

    auto* find = new QShortcut(QKeySequence::Find, page);
    connect(find, &QShortcut::activated, this, [this] {
        pages_->setCurrentIndex(0);
        code_->setFocus();
        code_->selectAll();
    });
    auto* refresh = new QShortcut(QKeySequence::Refresh, page);
    connect(refresh, &QShortcut::activated, this, &OperatorWindow::Rescan);

    // Setting the order needs the widgets in one window; adding the layouts to the page has
    // already made them its children.
    QWidget::setTabOrder(code_, name_);
    QWidget::setTabOrder(name_, fromOn_);
    QWidget::setTabOrder(fromOn_, from_);
    QWidget::setTabOrder(from_, toOn_);
    QWidget::setTabOrder(toOn_, to_);
    QWidget::setTabOrder(to_, table_);
    QWidget::setTabOrder(table_, open);
    QWidget::setTabOrder(open, newExam_);
    QWidget::setTabOrder(newExam_, unreadable_);
    return page;
}

void OperatorWindow::AddPage(QWidget* page, const QString& title) {
    pages_->addTab(page, title);
}

// The selected rows, or every row the filter lets through when none is selected. The result is
// empty only when the table shows nothing.
QStringList OperatorWindow::SelectedResultsFiles() const {
    QStringList files;
    const QModelIndexList selected = table_->selectionModel()->selectedRows();
    if (!selected.isEmpty()) {
        for (const QModelIndex& index : selected) {
            files << model_->Row(filter_->mapToSource(index).row()).path;
        }
    } else {
        for (int row = 0; row < filter_->rowCount(); ++row) {
            files << model_->Row(filter_->mapToSource(filter_->index(row, 0)).row()).path;
        }
    }
    return files;
}

void OperatorWindow::SetNotice(const QString& notice) {
    notice_->setText(notice);
    notice_->setVisible(!notice.isEmpty());
}

// Replaces the program and all of its arguments, the settings file included, from the next start
// on; a running examination is not touched.
void OperatorWindow::SetExamCommand(const QString& program, const QStringList& arguments) {
    examProgram_ = program;
    examArguments_ = arguments;
}

void OperatorWindow::ReloadSettings() {
    const SettingsFile settings(configFile_);
    // Made absolute and cleaned so that two spellings of one folder compare equal: from /home/lab,
    // "results/../data" becomes /home/lab/data.
    const QString folder = QFileInfo(QDir::cleanPath(settings.ResultsDir())).absoluteFilePath();
    // The same folder keeps its rows and is only looked at again; the table is emptied for a
    // different one.
    if (folder == folder_ && !folder_.isEmpty()) {
        Rescan();
        return;
    }
    // Before anything is cleared: a batch still queued from the old folder would otherwise land in
    // the emptied table. It waits for the file being read, and leaves the scan idle so that Rescan
    // below starts at once.
    scan_.Stop();
    // Qt warns when asked to remove an empty list of paths, so each list is checked first.
    for (const QStringList& watched : {watcher_->directories(), watcher_->files()}) {
        if (!watched.isEmpty()) {
            watcher_->removePaths(watched);
        }
    }
    folder_ = folder;
    model_->Clear();
    unreadableFiles_.clear();
    ShowUnreadable();
    folderLabel_->setText(tr("Папка результатов: %1").arg(QDir::toNativeSeparators(folder_)));
    if (QFileInfo(folder_).isDir()) {
        watcher_->addPath(folder_);
    }
    Rescan();
}

// May be called at any time. During a scan it only asks for one to follow: three calls then still
// give one more scan.
void OperatorWindow::Rescan() {
    scan_.Start(folder_);
}

void OperatorWindow::ApplyFilter() {
    filter_->SetCode(code_->text());
    filter_->SetName(name_->text());
    // An unticked box sends a null date whatever its field holds, so changing a date beside an
    // unticked box leaves the filter as it was.
    filter_->SetDates(fromOn_->isChecked() ? from_->date() : QDate(),
                      toOn_->isChecked() ? to_->date() : QDate());
}

QStringList OperatorWindow::UnreadableTexts() const {
    QStringList texts;
    for (const auto& [path, file] : unreadableFiles_) {
        texts << file.reason;
    }
    return texts;
}

// Brings the list and the watched files in line with unreadableFiles_, so it has to follow every
// change to that map. If A and B are watched and B and C are unreadable, A is dropped, C is added
// and B is left alone. Qt stops watching a file that is removed or renamed; if it is still
// unreadable, the next call adds it again.
void OperatorWindow::ShowUnreadable() {
    const QStringList texts = UnreadableTexts();
    const QStringList watched = watcher_->files();
    for (const QString& file : watched) {
        if (unreadableFiles_.count(file) == 0) {
            watcher_->removePath(file);
        }
    }
    for (const auto& [path, file] : unreadableFiles_) {
        if (!watched.contains(path)) {
            watcher_->addPath(path);
        }
    }
    unreadable_->clear();
    unreadable_->addItems(texts);
    unreadable_->setVisible(!texts.isEmpty());
    unreadableLabel_->setVisible(!texts.isEmpty());
}

// The current row need not be selected. Without one the first row shown is opened, and an empty
// table opens nothing.
void OperatorWindow::OpenCurrent() {
    const QModelIndex current = table_->currentIndex();
    if (current.isValid()) {
        OpenExamination(current.row());
    } else if (filter_->rowCount() > 0) {
        OpenExamination(0);
    }
}

// Takes a row as the table shows it, after sorting and filtering, and returns null outside that
// range. The view deletes itself when closed, so the pointer is good only until then.
ExaminationView* OperatorWindow::OpenExamination(int shownRow) {
    if (shownRow < 0 || shownRow >= filter_->rowCount()) {
        return nullptr;
    }
    // A reference into the model: the model must not change before the view has been built from
    // it.
    const ExaminationRow& row = model_->Row(filter_->mapToSource(filter_->index(shownRow, 0)).row());
    std::vector<ExaminationRow> history;
    // Goes through the whole model, so the filter does not shorten the history. The opened row is
    // part of it: with codes 7, 9, 7, opening the first gives two entries.
    for (const ExaminationRow& other : model_->Rows()) {
        if (other.code == row.code) {
            history.push_back(other);
        }
    }
    auto* view = new ExaminationView(row, std::move(history), this);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->show();
    return view;
}

// One examination at a time: exam_ is set from here until ExaminationEnded, and the button is
// disabled for as long. The signals are connected before the start so that neither a start nor its
// failure is missed.
void OperatorWindow::StartExamination() {
    if (exam_ != nullptr) {
        return;
    }
    exam_ = new QProcess(this);
    exam_->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(exam_, &QProcess::finished, this, &OperatorWindow::ExaminationEnded);
    connect(exam_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A crash also ends in QProcess::finished, which ExaminationEnded handles; a failed start
        // sends no such signal and is dealt with here.
        if (error != QProcess::FailedToStart || exam_ == nullptr) {
            return;
        }
        // Taken first, because ExaminationEnded clears exam_. The warning comes last, as it runs
        // an event loop of its own and the window should be back by then.
        const QString why = exam_->errorString();
        ExaminationEnded();
        QMessageBox::warning(this, windowTitle(), tr("Окно обследования не открылось: %1").arg(why));
    });
    // The examination's window takes the whole screen: this one steps aside until it is closed.
    connect(exam_, &QProcess::started, this, [this] { hide(); });
    newExam_->setEnabled(false);
    exam_->start(examProgram_, examArguments_);
}

qint64 OperatorWindow::ExaminationProcessId() const {
    return exam_ != nullptr ? exam_->processId() : 0;
}

// Reached from a finished process and from a failed start; the null check makes a second call do
// nothing.
void OperatorWindow::ExaminationEnded() {
    if (exam_ == nullptr) {
        return;
    }
    // This runs inside a signal of that same process, so deleting it directly would destroy the
    // sender while it is still emitting.
    exam_->deleteLater();
    exam_ = nullptr;
    newExam_->setEnabled(true);
    show();
    raise();
    activateWindow();
    // Picks up what the examination wrote without waiting for the next poll.
    Rescan();
}

} // namespace telvor
