/*
 * Carries one examination from the gate to closing, as a sequence of calls that each move the
 * stage or the current set on. Three results grow side by side: record_ holds the working state
 * and tables, report_ the text, and saved_ the data handed to recorder_. After registration,
 * instruction and TestStarted, each set runs through ExposureBegan, AnswerPhaseBegan, the clicks
 * and SetFinished. TestEnded, TestFinished and Closing then follow in that order.
 */
#include "exam/examination.h"

#include <utility>

#include "method/scoring.h"
#include "method/selection.h"
#include "stimuli/number_pool.h"

namespace telvor {

Examination::Examination(Clock& clock, RandomSource& random, RegionalFormats formats, ExamRecorder& recorder)
    : clock_(clock), random_(random), formats_(std::move(formats)), recorder_(recorder) {}

// The operator's name is kept apart from saved_, which RegistrationAccepted replaces as a whole.
void Examination::GatePassed(const std::string& operatorUser) {
    operatorUser_ = operatorUser;
    record_.RegistrationMode = true;
    stage_ = kStageRegistration;
}

SetTexts Examination::RegistrationAccepted(const std::string& code, const std::string& name,
                                           std::optional<ScreenRecord> screen) {
    const LocalDateTime now = clock_.LocalNow();
    AppendReportHeader(report_, code, name, now, formats_);
    record_.Reset();
    FillNumberPool(record_, random_, clock_);
    SetTexts example = PrepareSet(record_, random_, record_.CurrentSet);
    stage_ = kStageInstruction;
    saved_ = ExaminationData{};
    saved_.code = code;
    saved_.name = name;
    if (!operatorUser_.empty()) {
        saved_.operatorName = operatorUser_;
    }
    saved_.registeredAt = now;
    saved_.formats = formats_;
    saved_.screen = std::move(screen);
    return example;
}

void Examination::InstructionShown() {
    // One reading starts both the instruction phase and the whole examination, so the total
    // duration includes the instruction.
    record_.PhaseStartMs = ClockNow(clock_);
    record_.ExamStartMs = record_.PhaseStartMs;
    recorder_.Registered(saved_);
}

SetTexts Examination::TestStarted() {
    FillNumberPool(record_, random_, clock_);
    record_.LastClockMs = ClockNow(clock_);
    AppendInstructionSummary(report_, SecondsBetween(record_.PhaseStartMs, record_.LastClockMs),
                             record_.ClickCount, formats_);
    saved_.instructionMs = record_.LastClockMs - record_.PhaseStartMs;
    saved_.exampleClicks = record_.ClickCount;
    // Clicks on the example are already in the summary and saved_; the count restarts so that set
    // 1 does not include them.
    record_.ClickCount = 0;
    stage_ = kStageTest;
    record_.CurrentSet = 1;
    clicks_.clear();
    // Only noted here; ExposureBegan makes the recorder call once the first set is on view.
    unsaved_ = Unsaved::TestStarted;
    return PrepareSet(record_, random_, 1);
}

void Examination::ExposureBegan(ClockTime onset, std::optional<RefreshStamp> refresh) {
    exposure_ = Exposure{onset, ClockTime{}};
    exposure_.onsetRefresh = refresh;
    // Taking the mark and clearing it makes each pending save run once. The onset is already
    // stored, so the time spent saving does not alter it. Set 2's exposure, for example, saves the
    // data that ends with set 1.
    const Unsaved unsaved = std::exchange(unsaved_, Unsaved::Nothing);
    if (unsaved == Unsaved::TestStarted) {
        recorder_.TestStarted(saved_);
    } else if (unsaved == Unsaved::SetFinished) {
        recorder_.SetFinished(saved_);
    }
}

void Examination::AnswerPhaseBegan() {
    // Click times and the set's answer time are both measured from this reading.
    record_.PhaseStartMs = ClockNow(clock_);
}

void Examination::AnswerFrameShown(ClockTime offset, std::optional<RefreshStamp> refresh,
                                   std::optional<std::chrono::nanoseconds> period,
                                   const std::string& timerNote) {
    exposure_.offsetMs = offset;
    // Both frames on refreshes, or the exposure is not counted in them.
    if (refresh && exposure_.onsetRefresh) {
        exposure_.offsetRefresh = refresh;
        if (period) {
            exposure_.refreshPeriodNs = period;
        }
        // Refreshes of another clock than the display's (XWayland's Present) keep their name and note.
        const bool otherClock = saved_.timing && !saved_.timing->frames.empty() &&
                                saved_.timing->frames != kFramesOnTimer &&
                                saved_.timing->frames != kFramesOnRefresh;
        exposure_.frames = otherClock ? saved_.timing->frames : kFramesOnRefresh;
        exposure_.framesNote = otherClock ? saved_.timing->framesNote : std::string();
        return;
    }
    // A lone onset stamp is dropped, so an exposure holds both refresh stamps or neither.
    exposure_.onsetRefresh.reset();
    exposure_.frames = kFramesOnTimer;
    exposure_.framesNote = timerNote;
    // One exposure on the timer marks the timing of the whole examination as such. Later ones skip
    // this block, so the note of the first is kept.
    if (saved_.timing && saved_.timing->frames != kFramesOnTimer) {
        saved_.timing->frames = kFramesOnTimer;
        saved_.timing->framesNote = timerNote;
        if (saved_.workstation) {
            saved_.workstation->frames = kFramesOnTimer;
        }
    }
}

// Marking and unmarking count alike, so setting and clearing one cell adds 2. Clicks before the
// test are only counted; during it they are also stored and passed to the recorder at once.
void Examination::CellToggled(int cell, bool marked) {
    record_.ClickCount += 1;
    if (stage_ == kStageTest) {
        const ClickEvent click{ClockNow(clock_) - record_.PhaseStartMs, cell, marked};
        clicks_.push_back(click);
        recorder_.Clicked(record_.CurrentSet, click);
    }
}

// Closes the current set and returns the texts of the next one, or nothing after the last.
std::optional<SetTexts> Examination::SetFinished(const std::string& selectionLine,
                                                 std::optional<std::chrono::milliseconds> enterEventMs) {
    const int set = record_.CurrentSet;
    record_.SetClicks[set] = record_.ClickCount;
    record_.ClickCount = 0;
    // Read before the answers are captured, so that work is not counted as answer time. A phase
    // started at 12000 and ended at 15250 gives 3.25 s here and 3250 ms in the saved set.
    record_.LastClockMs = ClockNow(clock_);
    record_.SetTimes[set] = SecondsBetween(record_.PhaseStartMs, record_.LastClockMs);
    CaptureAnswers(record_, selectionLine);

    SetRecord finished;
    finished.set = set;
    // The tables count from 1 and the saved arrays from 0, hence k - 1 and p - 1.
    for (int k = 1; k <= kTargets; ++k) {
        finished.keys[static_cast<std::size_t>(k - 1)] = record_.AnswerSheet[k][set].Key;
    }
    for (int p = 1; p <= kPanelCells; ++p) {
        finished.panel[static_cast<std::size_t>(p - 1)] = record_.PanelNumber(set, p);
    }
    for (int row = 1; row <= kPanelCells; ++row) {
        // Zero marks a row without an answer. Such rows are skipped, so 17, 0, 42 is saved as 17,
        // 42.
        if (record_.AnswerSheet[row][set].Answer != 0) {
            finished.answers.push_back(record_.AnswerSheet[row][set].Answer);
        }
    }
    finished.clicks = record_.SetClicks[set];
    finished.timeMs = record_.LastClockMs - record_.PhaseStartMs;
    // Moves the clicks out and leaves the list empty for the next set.
    finished.events = std::exchange(clicks_, {});
    finished.exposure = exposure_;
    finished.enterEventMs = enterEventMs;
    finished.enterHandlerMs = record_.LastClockMs;
    saved_.sets.push_back(std::move(finished));

    // After the last set no save is left pending, as no further exposure would run it;
    // TestFinished saves that set.
    if (record_.CurrentSet >= kSets) {
        return std::nullopt;
    }
    record_.CurrentSet = static_cast<std::uint8_t>(record_.CurrentSet + 1);
    unsaved_ = Unsaved::SetFinished;
    return PrepareSet(record_, random_, record_.CurrentSet);
}

void Examination::TestEnded() {
    stage_ = kStageFinished;
    const LocalDateTime now = clock_.LocalNow();
    record_.LastClockMs = ClockNow(clock_);
    AppendTestEnd(report_, now, SecondsBetween(record_.ExamStartMs, record_.LastClockMs), formats_);
    saved_.finishedAt = now;
    // Taken from the monotonic clock, so a change of the wall clock during the test does not
    // affect the duration.
    saved_.durationMs = record_.LastClockMs - record_.ExamStartMs;
}

void Examination::TestFinished() {
    const ExaminationScore score = ScoreExamination(record_);
    AppendResults(report_, record_, score, formats_);
    // The last set is saved before complete is set; the second call then hands over the finished
    // examination with its full report.
    recorder_.SetFinished(saved_);
    saved_.complete = true;
    recorder_.TestFinished(saved_, report_);
}

void Examination::Closing() {
    recorder_.Closing(saved_, report_);
    // The report goes with its control.
    report_.clear();
}

} // namespace telvor
