/*
 * Exports the chosen examinations as a CSV summary, an xlsx workbook or a BIDS dataset without
 * blocking the window. Choose asks for a target, Start checks it and launches a worker thread, and
 * the worker reads the files one after another before writing the export in one step. Progress and
 * the end of the work come back to the panel's thread through queued calls, so the worker touches
 * no widget. The two sides share the cancel flag and a Result, which the worker fills and the
 * handler of the thread's finish reads. Each run that gets past the busy check ends with Finished,
 * whose argument tells whether anything was written.
 */
#include "ui/operator/export_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <filesystem>
#include <vector>

#include "results/storage/bids_export.h"
#include "results/storage/durable_file.h"
#include "results/storage/summary.h"
#include "results/text_encoding.h"
#include "ui/operator_messages.h"
#ifdef TELVOR_HAVE_XLSX
#include "results/storage/summary_xlsx.h"
#endif

namespace telvor {

// The page's texts, in a context of their own whatever the class is named.
struct OperatorExport {
    Q_DECLARE_TR_FUNCTIONS(OperatorExport)
};

namespace fs = std::filesystem;

// What the worker hands to the finish handler. `written` has meaning only when both flags are
// false, as the worker sets either flag just before it returns without writing.
struct ExportPanel::Result {
    bool cancelled = false;
    bool noExaminations = false;
    Status written;
    std::vector<SkippedFile> skipped;
    std::size_t examinations = 0;
};

namespace {

bool IsSummary(ExportPanel::Kind kind) {
    return kind != ExportPanel::Kind::Bids;
}

// Runs on the worker thread, so it reports a problem through the returned Status and leaves
// showing it to the panel. `withNames` matters to the BIDS dataset alone.
Status WriteExport(ExportPanel::Kind kind, const fs::path& target,
                   const std::vector<FolderExamination>& examinations, bool withNames) {
    switch (kind) {
    case ExportPanel::Kind::ExcelCsv:
    case ExportPanel::Kind::Rfc4180Csv: {
        // An earlier summary under the name is replaced; any other file (a results file) is kept.
        std::error_code ec;
        // The suffix is compared without regard to case, so an existing Summary.CSV may be
        // replaced, while an existing pilot.json is kept.
        const bool replaceable =
            !fs::exists(target, ec) || QString::fromStdString(PathToUtf8(target.extension()))
                                               .compare(QStringLiteral(".csv"), Qt::CaseInsensitive) == 0;
        const CsvDialect dialect =
            kind == ExportPanel::Kind::ExcelCsv ? CsvDialect::Excel : CsvDialect::Rfc4180;
        return NamingMissingFolder(
            WriteFileAtomically(target, SummaryCsv(examinations, dialect),
                                replaceable ? ExistingFile::Replace : ExistingFile::Keep),
            target);
    }
    case ExportPanel::Kind::Workbook:
#ifdef TELVOR_HAVE_XLSX
        return WriteSummaryXlsx(target, examinations);
#else
        break;
#endif
    case ExportPanel::Kind::Bids:
        return WriteBidsDataset(target, BidsDataset(examinations, {withNames}));
    }
    // Reached by Workbook in a build without the xlsx writer; the list of kinds does not offer it
    // there either.
    return Problem{ProblemCode::BadUsage, PathToUtf8(target), "no workbook in this build"};
}

} // namespace

ExportPanel::ExportPanel(QWidget* parent) : QWidget(parent) {
    kind_ = new QComboBox(this);
    // The kind is stored as item data and read back from there, not from the item's position,
    // which shifts when the xlsx entry is absent.
    kind_->addItem(OperatorExport::tr("сводка CSV для Excel (;)"), int(Kind::ExcelCsv));
    kind_->addItem(OperatorExport::tr("сводка CSV для R, Python (RFC 4180)"), int(Kind::Rfc4180Csv));
#ifdef TELVOR_HAVE_XLSX
    kind_->addItem(OperatorExport::tr("сводка xlsx"), int(Kind::Workbook));
#endif
    kind_->addItem(OperatorExport::tr("набор данных BIDS"), int(Kind::Bids));
    withNames_ = new QCheckBox(OperatorExport::tr("с &именами испытуемых (participants.tsv)"), this);
    start_ = new QPushButton(OperatorExport::tr("&Записать…"), this);
    cancel_ = new QPushButton(OperatorExport::tr("&Отменить"), this);
    cancel_->setEnabled(false);
    progress_ = new QProgressBar(this);
    // A range of 0 to 0 would make the bar show an endless busy animation.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    progress_->setFormat(OperatorExport::tr("%v из %m"));
    // Shown from the first export on.
    progress_->hide();
    kind_->setObjectName(QStringLiteral("kind"));
    withNames_->setObjectName(QStringLiteral("withNames"));
    start_->setObjectName(QStringLiteral("start"));
    cancel_->setObjectName(QStringLiteral("cancel"));
    progress_->setObjectName(QStringLiteral("progress"));
    outcome_ = new QLabel(this);
    outcome_->setWordWrap(true);
    // The messages contain paths and file names, which must not be interpreted as markup.
    outcome_->setTextFormat(Qt::PlainText);
    outcome_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    outcome_->setFocusPolicy(Qt::StrongFocus);

    auto* form = new QFormLayout;
    auto* kindLabel = new QLabel(OperatorExport::tr("&Что записать:"), this);
    kindLabel->setBuddy(kind_);
    form->addRow(kindLabel, kind_);
    form->addRow(QString(), withNames_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(start_);
    buttons->addWidget(cancel_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(progress_);
    layout->addWidget(outcome_);
    layout->addStretch();

    // The names option applies to BIDS only, so it is enabled for that kind alone and never during
    // an export. It is called once below to set the state for the kind selected first.
    const auto showNames = [this] {
        withNames_->setEnabled(!Busy() && Kind(kind_->currentData().toInt()) == Kind::Bids);
    };
    connect(kind_, &QComboBox::currentIndexChanged, this, showNames);
    showNames();
    connect(start_, &QPushButton::clicked, this, &ExportPanel::Choose);
    connect(cancel_, &QPushButton::clicked, this, &ExportPanel::Cancel);
}

// The worker uses this panel's members, so the panel must not go before the thread ends. The flag
// shortens the wait to the file being read, but a write already begun runs to its end first.
ExportPanel::~ExportPanel() {
    if (worker_) {
        cancelled_ = true;
        worker_->wait();
    }
}

void ExportPanel::SetFiles(std::function<QStringList()> files) {
    files_ = std::move(files);
}

QString ExportPanel::Outcome() const {
    return outcome_->text();
}

// Opens the dialog without blocking and returns; the export starts later, from fileSelected.
// Closing the dialog without a choice starts nothing.
void ExportPanel::Choose() {
    if (Busy()) {
        return;
    }
    // Read once and passed on to Start, so the export has the kind the dialog's filter and suffix
    // were set for.
    const Kind kind = Kind(kind_->currentData().toInt());
    auto* dialog = new QFileDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Set before the other properties, because it decides which dialog implementation they apply
    // to.
    dialog->setOption(QFileDialog::DontUseNativeDialog, !nativeDialogs_);
    if (kind == Kind::Bids) {
        dialog->setWindowTitle(OperatorExport::tr("Папка для набора данных BIDS (новая или пустая)"));
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
    } else {
        const bool workbook = kind == Kind::Workbook;
        dialog->setWindowTitle(OperatorExport::tr("Файл сводки"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setNameFilter(workbook ? OperatorExport::tr("Книга Excel (*.xlsx)")
                                       : OperatorExport::tr("Текст CSV (*.csv)"));
        // Added when the operator types a name without a suffix: "pilot" becomes pilot.csv or
        // pilot.xlsx.
        dialog->setDefaultSuffix(workbook ? QStringLiteral("xlsx") : QStringLiteral("csv"));
    }
    connect(dialog, &QFileDialog::fileSelected, this,
            [this, kind](const QString& target) { Start(kind, target); });
    dialog->open();
}

// Everything the worker needs is gathered here, on the panel's thread, before the thread starts.
// The early exits come before any control is disabled, so they have nothing to restore.
void ExportPanel::Start(Kind kind, const QString& target) {
    if (Busy()) {
        return;
    }
    // The list is asked for at this moment, so the export covers the files as they stand now and
    // not when the dialog opened. An unset function counts as an empty list, since calling it
    // would throw.
    const QStringList files = files_ ? files_() : QStringList();
    if (files.isEmpty()) {
        outcome_->setText(OperatorExport::tr("Нет обследований для записи."));
        emit Finished(false);
        return;
    }
    const fs::path place = PathFromUtf8(QDir::cleanPath(QFileInfo(target).absoluteFilePath()).toStdString());
    if (kind == Kind::Bids) {
        // Checked before the reading, so an unusable folder is reported at once and not after all
        // files have been read.
        if (const Status usable = BidsFolderUsable(place); !usable) {
            outcome_->setText(OperatorMessage(usable.problem()));
            emit Finished(false);
            return;
        }
    }
    std::vector<fs::path> paths;
    paths.reserve(static_cast<std::size_t>(files.size()));
    for (const QString& file : files) {
        paths.push_back(PathFromUtf8(file.toStdString()));
    }
    // Cleared for each run; a flag left from an earlier cancel would stop this one as well.
    cancelled_ = false;
    progress_->setRange(0, int(files.size()));
    progress_->setValue(0);
    progress_->show();
    outcome_->setText(OperatorExport::tr("Идёт запись в «%1»…").arg(QDir::toNativeSeparators(target)));
    start_->setEnabled(false);
    kind_->setEnabled(false);
    withNames_->setEnabled(false);
    cancel_->setEnabled(true);

    // Owned by both lambdas, so it lives until the later of them is gone, whichever that is.
    auto result = std::make_shared<Result>();
    // Taken from the checkbox here because the worker must not read widgets.
    const bool withNames = withNames_->isChecked();
    // The lambda is mutable so that the paths can be moved out of its capture. `afterEach` is a
    // copy, which spares the worker from reading the member while the panel could change it.
    worker_ = QThread::create(
        [this, kind, paths = std::move(paths), place, withNames, afterEach = afterEach_, result]() mutable {
            FolderReading reading = ReadResultsFiles(std::move(paths), [&](std::size_t done) {
                // Queued to the panel's thread, the only one that may move the progress bar.
                // `done` is copied into the call, as the callback has returned by the time it
                // runs.
                QMetaObject::invokeMethod(
                    this, [this, done] { Progressed(int(done)); }, Qt::QueuedConnection);
                if (afterEach) {
                    afterEach(int(done));
                }
                return !cancelled_.load();
            });
            result->skipped = std::move(reading.skipped);
            result->examinations = reading.examinations.size();
            // The last look at the flag: a cancel before this point leaves the target unwritten, a
            // later one has no effect and the export is reported as written.
            if (cancelled_) {
                result->cancelled = true;
                return;
            }
            // Only a BIDS dataset is refused when no file could be used; a summary is still
            // written, with no examinations in it.
            if (kind == Kind::Bids && reading.examinations.empty()) {
                result->noExaminations = true;
                return;
            }
            result->written = WriteExport(kind, place, reading.examinations, withNames);
        });
    // Having `this` as context makes the handler run on the panel's thread, after the worker has
    // finished with the Result, so no lock is needed. It is connected before start(), so even a
    // very short run is not missed.
    connect(worker_, &QThread::finished, this, [this, kind, target, result] {
        worker_->deleteLater();
        // Cleared before Finished is emitted, so a listener finds the panel without a worker and
        // its controls restored.
        worker_ = nullptr;
        QStringList lines;
        bool written = false;
        // The flags come before `written`, which still has its initial value in those cases.
        if (result->cancelled) {
            lines << OperatorExport::tr("Запись отменена, под именем «%1» ничего не записано.")
                         .arg(QDir::toNativeSeparators(target));
        } else if (result->noExaminations) {
            lines << OperatorExport::tr(
                "Среди выбранных файлов нет файлов результатов, набор данных BIDS не записан.");
        } else if (!result->written) {
            lines << OperatorMessage(result->written.problem());
        } else {
            written = true;
            lines << (IsSummary(kind)
                          ? OperatorExport::tr("Обследований: %1, сводка записана в «%2».")
                          : OperatorExport::tr("Обследований: %1, набор данных BIDS записан в «%2»."))
                         .arg(result->examinations)
                         .arg(QDir::toNativeSeparators(target));
        }
        // Skipped files are listed whatever the outcome, after the line that states it.
        for (const SkippedFile& file : result->skipped) {
            lines << SkippedFileMessage(file);
        }
        outcome_->setText(lines.join(QLatin1Char('\n')));
        start_->setEnabled(true);
        kind_->setEnabled(true);
        cancel_->setEnabled(false);
        withNames_->setEnabled(Kind(kind_->currentData().toInt()) == Kind::Bids);
        emit Finished(written);
    });
    worker_->start();
}

// Only raises the flag. The worker notices it after the current file, and the controls come back
// when the thread has finished.
void ExportPanel::Cancel() {
    cancelled_ = true;
}

void ExportPanel::Progressed(int done) {
    progress_->setValue(done);
}

} // namespace telvor
