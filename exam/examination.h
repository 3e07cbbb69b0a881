#pragma once
// One examination: the method's test record, its report and what is kept of it, changed
// together one step of the flow at a time. The window calls a step where its handler
// reaches it and shows what the step returns; a step that changes what is kept hands it
// to the recorder.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "method/test_record.h"
#include "results/exam_recorder.h"
#include "results/examination_data.h"
#include "results/regional_formats.h"
#include "results/report.h"
#include "stimuli/random_source.h"
#include "stimuli/set_preparation.h"

namespace telvor {

// Stages of the examination; Examination keeps the current one (Stage()).
enum ExamStageValue : int {
    kStageStart = 0,
    kStageRegistration = 1,
    kStageInstruction = 2,
    kStageTest = 3,
    kStageFinished = 4,
};

class Examination {
public:
    Examination(Clock& clock, RandomSource& random, RegionalFormats formats, ExamRecorder& recorder);

    int Stage() const { return stage_; }
    // The entry fields take the subject's code and name.
    bool Registering() const { return record_.RegistrationMode; }
    const TestRecord& Record() const { return record_; }
    const ExaminationData& Saved() const { return saved_; }
    const ReportLines& Report() const { return report_; }

    // The operator gate passed for `operatorUser` (empty where no operator settings protect
    // the results): registration of the subject, whose examination keeps that name.
    void GatePassed(const std::string& operatorUser = {});
    // The subject registered: the report's header, a fresh record and pool, set 1 laid
    // out as the example, `screen` kept with the examination. Returns the example's texts.
    SetTexts RegistrationAccepted(const std::string& code, const std::string& name,
                                  std::optional<ScreenRecord> screen = std::nullopt);
    // The instruction is on screen: the instruction time starts; the examination is kept.
    void InstructionShown();
    // F1: the instruction's time and example clicks into the report, a fresh pool, set 1
    // laid out. Returns its texts.
    SetTexts TestStarted();
    // How the exposures are timed and the priority they run at; kept with the next step.
    void SetTiming(const TimingRecord& timing) { saved_.timing = timing; }
    // The desktop and what it refused so far; kept with the next step, like the timing.
    void SetWorkstation(const WorkstationRecord& workstation) { saved_.workstation = workstation; }
    // The set's numbers reached the screen at `onset`, at the display's refresh `refresh`
    // where it reports one. What the step before changed (the test started, a set
    // finished) is kept now, while the subject looks.
    void ExposureBegan(ClockTime onset, std::optional<RefreshStamp> refresh = std::nullopt);
    // The answer panel is up: the answer time starts.
    void AnswerPhaseBegan();
    // The answer panel's frame reached the screen at `offset`; where the display reports
    // its refreshes, at `refresh` with refreshes `period` long. An exposure without both
    // refreshes was timed by the program's timer, for the reason `timerNote`, and from then
    // on the timing record says the exposures were not all on the display's refreshes.
    void AnswerFrameShown(ClockTime offset, std::optional<RefreshStamp> refresh = std::nullopt,
                          std::optional<std::chrono::nanoseconds> period = std::nullopt,
                          const std::string& timerNote = {});
    // A cell was clicked and is now `marked` or not; during the test the click is kept.
    void CellToggled(int cell, bool marked);
    // Enter: the set's clicks, time and answers, the answers read from the selection line;
    // `enterEventMs` is the input event's own time when known. Returns the next set's
    // texts, nothing after set 5.
    std::optional<SetTexts> SetFinished(const std::string& selectionLine,
                                        std::optional<std::chrono::milliseconds> enterEventMs);
    // After set 5: the end time and the duration into the report.
    void TestEnded();
    // The closing message is on screen: the sets scored, the results into the report, the
    // finished examination kept.
    void TestFinished();
    // The window closes: what is not finished is kept as incomplete, and the report goes.
    void Closing();

private:
    enum class Unsaved { Nothing, TestStarted, SetFinished };

    Clock& clock_;
    RandomSource& random_;
    RegionalFormats formats_;
    ExamRecorder& recorder_;

    int stage_ = kStageStart;
    TestRecord record_;
    ReportLines report_;
    ExaminationData saved_;
    std::string operatorUser_;
    Unsaved unsaved_ = Unsaved::Nothing;
    // The set in progress: its exposure and its answer-phase clicks.
    Exposure exposure_;
    std::vector<ClickEvent> clicks_;
};

} // namespace telvor
