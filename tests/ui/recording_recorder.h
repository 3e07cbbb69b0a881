/*
 * Stands in for the real recorder in tests of the form: every event method appends one entry to a
 * public list, and the two query methods answer with what the test stored beforehand. Arguments
 * are copied into the entry, so a test can look at the examination as it was passed at that call,
 * after the form has moved on.
 */
#pragma once
// An examination recorder that keeps a copy of every call it receives.

#include <optional>
#include <string>
#include <vector>

#include "results/exam_recorder.h"

namespace telvor::testing {

struct RecorderCall {
    // The name of the method called. Fields that the call does not carry stay empty or zero:
    // Clicked has no data, and only Clicked fills set and click.
    std::string name;
    ExaminationData data;
    ReportLines report;
    int set = 0;
    ClickEvent click;
};

class RecordingRecorder final : public ExamRecorder {
public:
    std::optional<std::string> ReadyForRegistration() override { return notReady; }
    std::optional<std::string> StartupNotice() override { return startupNotice; }

    void Registered(const ExaminationData& data) override {
        calls.push_back({"Registered", data, {}, 0, {}});
    }
    void TestStarted(const ExaminationData& data) override {
        calls.push_back({"TestStarted", data, {}, 0, {}});
    }
    void Clicked(int set, const ClickEvent& click) override {
        calls.push_back({"Clicked", {}, {}, set, click});
    }
    void SetFinished(const ExaminationData& data) override {
        calls.push_back({"SetFinished", data, {}, 0, {}});
    }
    void TestFinished(const ExaminationData& data, const ReportLines& report) override {
        calls.push_back({"TestFinished", data, report, 0, {}});
    }
    void Closing(const ExaminationData& data, const ReportLines& report) override {
        calls.push_back({"Closing", data, report, 0, {}});
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const RecorderCall& call : calls) {
            names.push_back(call.name);
        }
        return names;
    }

    // Both answers are unset until a test assigns a text.
    std::optional<std::string> notReady;
    std::optional<std::string> startupNotice;
    std::vector<RecorderCall> calls;
};

} // namespace telvor::testing
