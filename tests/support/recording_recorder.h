/*
 * Stores the arguments of each examination event in order, and answers the state queries from
 * public fields that a test sets beforehand. The event overrides all go through Note(), which
 * appends a RecorderCall and then runs the optional onCall hook. The queries are not noted, so the
 * list holds events only.
 */
#pragma once
// An examination recorder that keeps a copy of every call it receives.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "results/exam_recorder.h"

namespace telvor::testing {

// One noted event; the parts that an event does not carry keep their defaults, so `set` is 0
// except for Clicked.
struct RecorderCall {
    std::string name;
    ExaminationData data;
    ReportLines report;
    int set = 0;
    ClickEvent click;
};

class RecordingRecorder final : public ExamRecorder {
public:
    std::optional<FolderFault> ReadyForRegistration() override { return notReady; }
    StartupState Startup() override { return startup; }
    std::optional<RecoveryReport> Recovery() override { return recovery; }
    std::optional<RecorderFault> LastError() override { return lastError; }

    // The braces fill RecorderCall by position (name, data, report, set, click), so reordering its
    // fields means changing each of these calls.
    void Registered(const ExaminationData& data) override { Note({"Registered", data, {}, 0, {}}); }
    void TestStarted(const ExaminationData& data) override { Note({"TestStarted", data, {}, 0, {}}); }
    void Clicked(int set, const ClickEvent& click) override { Note({"Clicked", {}, {}, set, click}); }
    void SetFinished(const ExaminationData& data) override { Note({"SetFinished", data, {}, 0, {}}); }
    void TestFinished(const ExaminationData& data, const ReportLines& report) override {
        Note({"TestFinished", data, report, 0, {}});
    }
    void Closing(const ExaminationData& data, const ReportLines& report) override {
        Note({"Closing", data, report, 0, {}});
    }

    // Each call as it is made: a test may have it fail here.
    void Note(RecorderCall call) {
        // Stored before the hook runs, so a call that the hook makes fail by throwing is still in
        // the list.
        calls.push_back(std::move(call));
        if (onCall) {
            onCall(calls.back().name);
        }
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const RecorderCall& call : calls) {
            names.push_back(call.name);
        }
        return names;
    }

    std::optional<FolderFault> notReady;
    StartupState startup;
    std::optional<RecoveryReport> recovery;
    std::optional<RecorderFault> lastError;
    std::vector<RecorderCall> calls;
    std::function<void(const std::string&)> onCall;
};

} // namespace telvor::testing
