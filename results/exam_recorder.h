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

class ExamRecorder {
public:
    virtual ~ExamRecorder() = default;

    // Russian one-line message when no examination could be saved now
    // (results folder missing or not writable); registration waits while set.
    virtual std::optional<std::string> ReadyForRegistration() { return std::nullopt; }
    // Russian one-line notice for the entry screen at start-up (the settings, the folder).
    virtual std::optional<std::string> StartupNotice() { return std::nullopt; }
    // What the start-up recovery did, when it recovered or met anything.
    virtual std::optional<RecoveryReport> Recovery() { return std::nullopt; }
    // Russian one-line message about the last failure to save, for the operator.
    virtual std::optional<std::string> LastError() { return std::nullopt; }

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
