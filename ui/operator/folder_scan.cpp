#include "ui/operator/folder_scan.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMetaObject>
#include <QSet>

#include <chrono>

#include "results/storage/durable_file.h"
#include "ui/operator_messages.h"

namespace telvor {

namespace fs = std::filesystem;

namespace {

// The first row goes out at once; later ones gather for this long, so that the table is not
// redrawn for every file of thousands.
constexpr auto kBatchTime = std::chrono::milliseconds(100);

FileStamp StampOf(const QFileInfo& info) {
    return {info.lastModified().toMSecsSinceEpoch(), info.size()};
}

} // namespace

FolderScan::FolderScan(QObject* parent) : QObject(parent) {}

FolderScan::~FolderScan() {
    Stop();
}

void FolderScan::Stop() {
    ++generation_;
    pending_ = false;
    if (thread_.joinable()) {
        thread_.join();
    }
    running_ = false;
}

void FolderScan::Start(const QString& folder) {
    folder_ = folder;
    pending_ = true;
    if (!running_) {
        Launch();
    }
}

void FolderScan::Launch() {
    if (thread_.joinable()) {
        thread_.join();
    }
    pending_ = false;
    running_ = true;
    const unsigned generation = ++generation_;
    // Taken now, not when asked for: what the scan before this one read is not read again.
    Request request{folder_, known_ ? known_() : QHash<QString, FileStamp>()};
    thread_ = std::thread(
        [this, request = std::move(request), generation]() mutable { Run(std::move(request), generation); });
}

void FolderScan::Run(Request request, unsigned generation) {
    const auto current = [this, generation] { return generation_ == generation; };
    const auto deliver = [this, current](auto call) {
        QMetaObject::invokeMethod(
            this,
            [this, current, call = std::move(call)]() mutable {
                if (current()) {
                    call();
                }
            },
            Qt::QueuedConnection);
    };
    const auto finish = [this, deliver](QSet<QString> present, QString problem) {
        deliver([this, present = std::move(present), problem = std::move(problem)] {
            running_ = false;
            emit Finished(present, problem);
            if (pending_) {
                Launch();
            }
        });
    };

    const fs::path folder = PathFromUtf8(request.folder.toStdString());
    Result<std::vector<fs::path>> files = ListResultsFiles(folder);
    if (!files) {
        finish({}, UnreadableFolderMessage(files.problem()));
        return;
    }
    deliver([this, n = static_cast<int>(files->size())] { emit Begun(n); });

    QSet<QString> present;
    std::vector<ExaminationRow> rows;
    std::vector<UnreadableFile> unreadable;
    auto last = std::chrono::steady_clock::now() - kBatchTime;
    int done = 0;
    const auto flush = [&] {
        deliver([this, rows = std::move(rows), unreadable = std::move(unreadable), done] {
            emit Read(rows, unreadable, done);
        });
        rows.clear();
        unreadable.clear();
        last = std::chrono::steady_clock::now();
    };
    // Each file is looked at and, when new or changed, read in one go: the first row comes as
    // soon as the first file is read, not once thousands have been looked at.
    for (const fs::path& file : *files) {
        if (!current()) {
            return;
        }
        const QString path = QString::fromStdString(PathToUtf8(file));
        present.insert(path);
        const FileStamp stamp = StampOf(QFileInfo(path));
        const auto known = request.known.constFind(path);
        ++done;
        if (known != request.known.constEnd() && *known == stamp) {
            continue;
        }
        std::variant<FolderExamination, SkippedFile> read = ReadFolderFile(file);
        if (const auto* skipped = std::get_if<SkippedFile>(&read)) {
            unreadable.push_back({path, stamp, SkippedFileMessage(*skipped)});
        } else {
            rows.push_back(RowOf(path, stamp, std::get<FolderExamination>(read)));
        }
        if (std::chrono::steady_clock::now() - last >= kBatchTime) {
            flush();
        }
    }
    flush();
    finish(std::move(present), {});
}

} // namespace telvor
