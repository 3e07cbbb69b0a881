#pragma once
// Reads the results folder on a thread of its own, so that a folder of thousands never holds
// the window up: what is new or changed since the last reading, in batches as they come.

#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "ui/operator/examinations_model.h"

namespace telvor {

// A file the table passes over, and why.
struct UnreadableFile {
    QString path;
    FileStamp stamp;
    QString reason; // worded as the summary words it
};

class FolderScan final : public QObject {
    Q_OBJECT
public:
    explicit FolderScan(QObject* parent = nullptr);
    ~FolderScan() override;

    // What the table holds already, asked for when a scan begins: files whose stamp is there
    // are not read again.
    void SetKnown(std::function<QHash<QString, FileStamp>()> known) { known_ = std::move(known); }
    // Reads `folder` again. A scan asked for while one runs follows it, once.
    void Start(const QString& folder);
    // Stops the running scan; nothing more is delivered from it.
    void Stop();
    bool Running() const { return running_; }

signals:
    // The files to look at this time; `done` of Read counts them.
    void Begun(int files);
    void Read(const std::vector<ExaminationRow>& rows, const std::vector<UnreadableFile>& unreadable,
              int done);
    // Every results file the folder holds now; `problem` when it could not be listed.
    void Finished(const QSet<QString>& present, const QString& problem);

private:
    struct Request {
        QString folder;
        QHash<QString, FileStamp> known;
    };
    void Run(Request request, unsigned generation);
    void Launch();

    std::function<QHash<QString, FileStamp>()> known_;
    std::thread thread_;
    std::atomic<unsigned> generation_{0};
    bool running_ = false;
    bool pending_ = false;
    QString folder_;
};

} // namespace telvor
