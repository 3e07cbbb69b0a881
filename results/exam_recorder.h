#pragma once
// Where an examination goes while it runs and when it ends. The window calls
// these at the points of the flow; an implementation keeps them on disk.
// None of them throws: a failure is kept and told to the operator, never to the subject.

#include <optional>
#include <string>
#include <vector>

#include "base/problem.h"
#include "results/examination_data.h"
#include "results/report.h"

namespace telvor {

// A journal the start-up recovery could not turn into results, and why.
struct UnrecoveredJournal {
    enum class Why { Unreadable, NotSaved, NotParsed };
    Why why = Why::NotParsed;
    Problem problem; // Unreadable, NotSaved: the failed file operation
};

// What the start-up recovery did, by count and folder only: the entry screen is read by the
// next subject.
struct RecoveryReport {
    std::string folder;
    int recovered = 0;
    int complete = 0; // of them, all five sets done
    int damaged = 0;  // journals left aside with ".journal.damaged"
    std::vector<UnrecoveredJournal> unrecovered;
    std::vector<Problem> unprinted; // recovered without their report for print
};

// Why no examination can be kept in the results folder now: registration waits while it lasts.
struct FolderFault {
    enum class Kind {
        NotGiven,    // no results folder is given
        CannotMake,  // the folder cannot be made, or a regular file has its name
        CannotWrite, // the folder is there, but no file can be written in it
    };
    Kind kind = Kind::NotGiven;
    std::string folder;
    Problem problem; // the failed folder or file operation
    friend bool operator==(const FolderFault&, const FolderFault&) = default;
};

// What the entry screen tells at start-up besides the recovery.
struct StartupState {
    // Values of the settings the recorder does not know, as written there: the reports are then
    // saved in UTF-8, the results kept private.
    std::optional<std::string> unknownEncoding;
    std::optional<std::string> unknownAccess;
    std::optional<FolderFault> folder; // the results folder as it is now
    bool Empty() const { return !unknownEncoding && !unknownAccess && !folder; }
    friend bool operator==(const StartupState&, const StartupState&) = default;
};

// The journal of the examination in progress, when a failure held it back.
struct JournalFault {
    enum class Kind {
        NotCreated, // no journal could be made in the results folder
        Resumed,    // written with a break, now holding every event
        Behind,     // only the first events are on the disk
        SavedAnyway // not written on, but the results were saved whole
    };
    Kind kind = Kind::NotCreated;
    Problem problem;
    friend bool operator==(const JournalFault&, const JournalFault&) = default;
};

// The last save's failure, or what it had to do otherwise than asked.
struct SaveFault {
    enum class Kind {
        Warned,     // saved, with the warnings below
        NotSaved,   // nothing saved in the results folder: `problem`
        NotWritten, // the examination could not be made into files
    };
    Kind kind = Kind::Warned;
    Problem problem = {};
    bool utf8Fallback = false;             // the report holds signs cp1251 lacks: saved in UTF-8
    std::optional<Problem> unprinted = {}; // the report for print was not saved
    std::string printedName = {};          // its file name
    friend bool operator==(const SaveFault&, const SaveFault&) = default;
};

// What the next start can recover of an examination that was not saved.
enum class NextStart {
    Whole,       // the journal holds every event
    FirstEvents, // the journal holds the first events only
    Lost,        // no journal holds any
};

// What the operator must know of keeping the examination after a failure.
struct RecorderFault {
    std::string folder;  // the results folder
    std::string stem;    // the examination's name in it
    std::string journal; // the journal's path, when there is one
    int journaled = 0;   // events on the journal's disk
    int events = 0;      // events of the examination
    std::optional<JournalFault> journalFault;
    std::optional<SaveFault> saveFault;
    std::optional<NextStart> next; // when nothing was saved
    friend bool operator==(const RecorderFault&, const RecorderFault&) = default;
};

class ExamRecorder {
public:
    virtual ~ExamRecorder() = default;

    // Why no examination could be saved now (the results folder missing or not writable);
    // registration waits while set.
    virtual std::optional<FolderFault> ReadyForRegistration() { return std::nullopt; }
    // What the entry screen tells at start-up (the settings, the folder).
    virtual StartupState Startup() { return {}; }
    // What the start-up recovery did, when it recovered or met anything.
    virtual std::optional<RecoveryReport> Recovery() { return std::nullopt; }
    // The last failure to keep the examination, for the operator.
    virtual std::optional<RecorderFault> LastError() { return std::nullopt; }

    virtual void Registered(const ExaminationData& data) { (void)data; }
    virtual void TestStarted(const ExaminationData& data) { (void)data; }
    // An answer-phase click of set `set` (1..5).
    virtual void Clicked(int set, const ClickEvent& click) { (void)set, (void)click; }
    // data.sets.back() has just been finished.
    virtual void SetFinished(const ExaminationData& data) { (void)data; }
    // Set 5 done: data.complete is true, report holds every line.
    virtual void TestFinished(const ExaminationData& data, const ReportLines& report) {
        (void)data, (void)report;
    }
    // The window closes: an examination not finished is saved as incomplete.
    virtual void Closing(const ExaminationData& data, const ReportLines& report) { (void)data, (void)report; }
};

} // namespace telvor
