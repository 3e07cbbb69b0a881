#pragma once
// Keeps every examination on disk: a journal while it runs, then the results
// file and the report. A journal left by a run that died is turned into
// results at the next start.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "results/exam_recorder.h"
#include "results/regional_formats.h"
#include "results/report_file.h"
#include "results/storage/durable_file.h"
#include "results/storage/journal.h"
#include "results/storage/results_folder.h"

namespace telvor {

struct RecorderOptions {
    std::filesystem::path folder;
    ReportEncoding encoding = ReportEncoding::Utf8;
    RegionalFormats formats;                   // for reports rebuilt from a journal
    std::optional<std::string> settingsNotice; // Russian, shown first in StartupNotice()
    StorageFaults* faults = nullptr;           // tests: the disk failing on demand
    // When set, the report for print (a PDF) of each saved examination, saved beside its report.
    std::function<std::string(const ExaminationData&, const ReportLines&)> printedReport = nullptr;
    // Who may read the journals, results, reports and printed reports, and the folder made for them.
    ResultsAccess access = ResultsAccess::Private;
};

struct SavedFiles {
    std::filesystem::path json;
    std::filesystem::path report;
    std::optional<std::filesystem::path> printed =
        std::nullopt; // the ".pdf", when one was asked for and saved
};

// How a results file rebuilt from a journal was rebuilt.
struct FromJournal {
    // "finished_from_journal": true: the test's end was taken from the journal's last
    // event, the fifth set's end, because the run died before it.
    bool finished = false;
    // "journal_header_damaged": true: the journal's first line was damaged; what the
    // file holds came from the snapshots after it.
    bool headerDamaged = false;
};

// The results file of `data`. Clicks of a set the subject had not finished are
// kept under "unfinished_set" so that none is lost.
std::string ResultsFileText(const ExaminationData& data, int unfinishedSet,
                            const std::vector<ClickEvent>& unfinishedClicks,
                            const FromJournal& recovery = {});
// What a results file's text says of its recovery; nothing for a text that is no JSON object.
FromJournal RecoveryMarks(const std::string& resultsText);

class FileExamRecorder final : public ExamRecorder {
public:
    explicit FileExamRecorder(RecorderOptions options);
    ~FileExamRecorder() override;

    // At start-up: makes the results folder when missing, removes temporary files
    // of saves that died, then saves what journals of dead runs hold, as
    // "<stem>_incomplete", or as "<stem>" when all five sets had been done.
    // Journals of live runs are left alone. Returns how many were saved;
    // Recovery() tells what it did, StartupNotice() a folder problem.
    int RecoverAbandonedJournals();

    std::optional<std::string> ReadyForRegistration() override;
    std::optional<std::string> StartupNotice() override;
    std::optional<RecoveryReport> Recovery() override { return recovery_; }
    // What is and is not safe after a failure: the journal not written from some
    // event on, the results not saved; after Closing(), only what that call could not save.
    std::optional<std::string> LastError() override;

    void Registered(const ExaminationData& data) override;
    void TestStarted(const ExaminationData& data) override;
    void Clicked(int set, const ClickEvent& click) override;
    void SetFinished(const ExaminationData& data) override;
    void TestFinished(const ExaminationData& data, const ReportLines& report) override;
    void Closing(const ExaminationData& data, const ReportLines& report) override;

    // The files of the last examination saved by this recorder.
    std::optional<SavedFiles> LastSaved() const { return lastSaved_; }
    // The journal of the examination in progress.
    std::optional<std::filesystem::path> JournalPath() const;

private:
    int RecoverJournals();
    bool OpenJournal();
    void Journal(std::string line);
    void FlushJournal();
    void Snapshot(JournalEvent event, const ExaminationData& data);
    bool Save(const ExaminationData& data, const ReportLines& report);
    void SaveAbandoned();
    std::string JournalState() const;

    RecorderOptions options_;
    std::optional<RecoveryReport> recovery_;
    std::optional<std::string> folderProblem_;
    bool recoveryDone_ = false;

    // The examination in progress.
    bool open_ = false;
    std::string stem_;
    std::unique_ptr<AppendOnlyFile> journal_;
    // Lines not on the disk yet, oldest first: written before anything newer,
    // so the journal always holds the examination's events up to some point.
    std::vector<std::string> unwritten_;
    int events_ = 0;                         // events of this examination
    int eventsJournaled_ = 0;                // of them on the disk
    std::optional<Problem> journalProblem_;  // the failure that held the journal back
    std::optional<std::string> saveProblem_; // Russian: the last save's failure or its warning
    ExaminationData data_;
    int unfinishedSet_ = 0;
    std::vector<ClickEvent> unfinishedClicks_;
    std::optional<SavedFiles> lastSaved_;
};

} // namespace telvor
