// One examination taken through the steps of the flow with a scripted clock, a seeded
// generator and a recorder that keeps what it is handed: the record, the report and what
// is kept agree at every step, and each step is kept when the flow says so.

#include "exam/examination.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "method/selection.h"
#include "results/examination_data.h"
#include "support/recording_recorder.h"
#include "support/scripted_clock.h"

namespace telvor {
namespace {

using testing::RecorderCall;
using testing::RecordingRecorder;
using testing::ScriptedClock;
using namespace std::chrono_literals;

constexpr const char* kCode = "A-17";
constexpr const char* kName = "Иванов И.И.";

// The selection line with the answer cells `marked` (1-based panel positions) marked.
std::string SelectionLine(const SetTexts& texts, const std::vector<int>& marked) {
    // The braces clear every cell, so positions missing from `marked` stay unmarked. Panel
    // positions count from 1 and the array from 0: cell 36 sets index 35. A position of 0 would
    // turn into a huge index once cast, so `marked` must hold positions from 1 to kPanelCells.
    std::array<bool, kPanelCells> on{};
    for (int p : marked) {
        on[static_cast<std::size_t>(p - 1)] = true;
    }
    return RebuildSelectionLine(on, texts.answer);
}

// Drives one Examination by hand: a test moves the clock itself and then calls the step the flow
// would call at that moment, so every recorded time can be worked out exactly. The helpers cover
// the two stretches that repeat, registration and the answering of a set.
class ExaminationTest : public ::testing::Test {
protected:
    // The fixed seed makes each test draw the same numbers in every run. It is set after the
    // members are built and before the test body takes its first step.
    ExaminationTest() { random.Seed(20241221); }

    // Registration to the instruction screen, with `exampleClicks` clicks on the example.
    SetTexts Register(int exampleClicks = 0) {
        exam.GatePassed();
        SetTexts example = exam.RegistrationAccepted(kCode, kName);
        exam.InstructionShown();
        for (int i = 0; i < exampleClicks; ++i) {
            // Clicks go through the panel from cell 1, wrapping round past kPanelCells, and
            // alternate between marking and clearing: three clicks are 1 on, 2 off, 3 on. The
            // clock stands still meanwhile, so registration adds nothing to the measured times.
            exam.CellToggled(1 + i % kPanelCells, i % 2 == 0);
        }
        return example;
    }

    // The exposure of the set in progress, its answer phase of `answerMs` with the given
    // cells clicked once each, and its Enter.
    std::optional<SetTexts> AnswerSet(const SetTexts& texts, std::chrono::milliseconds answerMs,
                                      const std::vector<int>& cells) {
        // Call ExposureBegan first: this starts at the onset and moves the clock to the moment the
        // exposure ends. The answer phase and its frame then share one reading.
        clock.Advance(kExposure);
        exam.AnswerPhaseBegan();
        exam.AnswerFrameShown(clock.monotonic);
        // The clicks split the answer time into equal steps, with one step more than there are
        // clicks so that Enter comes after the last click. With no cells the divisor is 1 and the
        // whole time passes before Enter.
        const std::chrono::milliseconds step = answerMs / static_cast<std::int64_t>(cells.size() + 1);
        for (int cell : cells) {
            clock.Advance(step);
            exam.CellToggled(cell, true);
        }
        // Integer division drops the remainder, so the last wait takes what is left and the total
        // is exactly `answerMs`. For 5111 ms and three clicks the step is 1277 ms and the last
        // wait 1280 ms.
        clock.Advance(answerMs - step * static_cast<std::int64_t>(cells.size()));
        return exam.SetFinished(SelectionLine(texts, cells), std::nullopt);
    }

    ScriptedClock clock;
    Mt19937Source random;
    RecordingRecorder recorder;
    // Declared last because it is built from the clock, the generator and the recorder: members
    // are initialized in order of declaration and destroyed in reverse, so all three outlive it.
    Examination exam{clock, random, RegionalFormats::Russian(), recorder};
};

TEST_F(ExaminationTest, TheOperatorWhoOpenedTheGateIsKeptWithTheExamination) {
    exam.GatePassed("Иванова");
    exam.RegistrationAccepted(kCode, kName);
    exam.InstructionShown();
    EXPECT_EQ(exam.Saved().operatorName, "Иванова");
    // The gate and the accepted registration hand nothing to the recorder; the one call comes when
    // the instruction is shown.
    ASSERT_EQ(recorder.Names(), std::vector<std::string>{"Registered"});
    EXPECT_EQ(recorder.calls.back().data.operatorName, "Иванова");
    // Without operator settings the gate opens for an empty name: nobody to name.
    exam.GatePassed();
    // A second registration on the same object must not inherit the operator of the first.
    exam.RegistrationAccepted(kCode, kName);
    EXPECT_EQ(exam.Saved().operatorName, std::nullopt);
}

TEST_F(ExaminationTest, TheRegionalFormsOfTheReportAreKeptWithTheExamination) {
    // Shares the recorder with the fixture's own examination, which takes no step here, so the
    // single call below comes from this one.
    Examination english{clock, random, RegionalFormats::English(), recorder};
    english.GatePassed();
    english.RegistrationAccepted(kCode, kName);
    english.InstructionShown();
    EXPECT_EQ(english.Saved().formats, RegionalFormats::English());
    ASSERT_EQ(recorder.Names(), std::vector<std::string>{"Registered"});
    EXPECT_EQ(recorder.calls.back().data.formats, RegionalFormats::English());
}

TEST_F(ExaminationTest, StagesFollowTheSteps) {
    EXPECT_EQ(exam.Stage(), kStageStart);
    EXPECT_FALSE(exam.Registering());
    exam.GatePassed();
    EXPECT_EQ(exam.Stage(), kStageRegistration);
    EXPECT_TRUE(exam.Registering());
    exam.RegistrationAccepted(kCode, kName);
    EXPECT_EQ(exam.Stage(), kStageInstruction);
    exam.InstructionShown();
    SetTexts texts = exam.TestStarted();
    EXPECT_EQ(exam.Stage(), kStageTest);
    for (int n = 1; n <= kSets; ++n) {
        EXPECT_EQ(exam.Record().CurrentSet, n);
        exam.ExposureBegan(clock.monotonic);
        const std::optional<SetTexts> next = AnswerSet(texts, 3000ms, {});
        // Finishing a set returns the texts of the next one, and nothing after the last. The stage
        // stays at the test even then, until TestEnded moves it on.
        EXPECT_EQ(next.has_value(), n < kSets) << "set " << n;
        EXPECT_EQ(exam.Stage(), kStageTest);
        if (next) {
            texts = *next;
        }
    }
    exam.TestEnded();
    EXPECT_EQ(exam.Stage(), kStageFinished);
}

TEST_F(ExaminationTest, AWholeExaminationKeepsWhatTheRecordAndTheReportSay) {
    // Taken before registration, since the duration checked at the end includes the time spent on
    // the instruction.
    const ClockTime examStart = clock.monotonic;
    Register(3);
    // The time between showing the instruction and starting the test is what instructionMs must
    // hold.
    clock.Advance(42'250ms);
    SetTexts texts = exam.TestStarted();
    EXPECT_EQ(exam.Saved().instructionMs, 42'250ms);
    EXPECT_EQ(exam.Saved().exampleClicks, 3);
    EXPECT_EQ(exam.Report().size(), 6u);

    // One row per set, taken as row n - 1. The positions ascend within each row, so the order of
    // the clicks and the order on the panel give the same list of answers. The empty row covers a
    // set finished without a click.
    const std::vector<std::vector<int>> marked = {{1, 2, 3}, {}, {36}, {5, 17, 29, 30}, {12}};
    for (int n = 1; n <= kSets; ++n) {
        const ClockTime onset = clock.monotonic;
        exam.ExposureBegan(onset);
        // Each set gets its own answer time, from 5111 ms for the first to 9555 ms for the fifth,
        // so a time stored under the wrong set would show.
        const std::chrono::milliseconds answerMs{4000 + 1111 * n};
        const std::optional<SetTexts> next =
            AnswerSet(texts, answerMs, marked[static_cast<std::size_t>(n - 1)]);

        const SetRecord& set = exam.Saved().sets.back();
        const TestRecord& record = exam.Record();
        EXPECT_EQ(set.set, n);
        EXPECT_EQ(set.timeMs, answerMs);
        // The record keeps seconds under the set's own number, while the saved set keeps whole
        // milliseconds: 5111 ms is 5.111 here.
        EXPECT_DOUBLE_EQ(record.SetTimes[n], static_cast<double>(answerMs.count()) / 1000.0);
        EXPECT_EQ(set.clicks, static_cast<std::int64_t>(marked[static_cast<std::size_t>(n - 1)].size()));
        EXPECT_EQ(set.events.size(), marked[static_cast<std::size_t>(n - 1)].size());
        ASSERT_TRUE(set.exposure.has_value());
        EXPECT_EQ(set.exposure->onsetMs, onset);
        EXPECT_EQ(set.exposure->offsetMs, onset + kExposure);
        EXPECT_EQ(set.enterHandlerMs, clock.monotonic);
        for (int k = 1; k <= kTargets; ++k) {
            // Target numbers count from 1 in the record, while the saved keys are an array from 0.
            EXPECT_EQ(set.keys[static_cast<std::size_t>(k - 1)], record.Target(n, k));
        }
        std::vector<int> shown;
        for (int p : marked[static_cast<std::size_t>(n - 1)]) {
            // The expected answers are the numbers printed in the clicked cells, so `texts` must
            // still belong to the set just finished. It is replaced by the next set's texts only
            // after these checks.
            shown.push_back(std::stoi(texts.answer[static_cast<std::size_t>(p - 1)]));
            EXPECT_EQ(set.panel[static_cast<std::size_t>(p - 1)], shown.back());
        }
        EXPECT_EQ(set.answers, shown);
        if (next) {
            texts = *next;
        }
    }
    // These 5 ms fall between the last Enter and the end of the test, and still count towards the
    // duration. The clock does not move again before the comparison.
    clock.Advance(5ms);
    exam.TestEnded();
    // Two entries more than at the start of the test: they are in the report once the test has
    // ended.
    EXPECT_EQ(exam.Report().size(), 8u);
    exam.TestFinished();

    const ExaminationData& saved = exam.Saved();
    EXPECT_TRUE(saved.complete);
    EXPECT_EQ(saved.code, kCode);
    EXPECT_EQ(saved.name, kName);
    EXPECT_EQ(saved.sets.size(), static_cast<std::size_t>(kSets));
    EXPECT_EQ(saved.durationMs, clock.monotonic - examStart);
    // The report written as the examination went equals the one made again from what was kept.
    EXPECT_EQ(RenderReport(saved, RegionalFormats::Russian()), exam.Report());
    ASSERT_FALSE(recorder.calls.empty());
    // The last call must carry the finished data and the same report as the examination itself
    // holds, not an earlier state of either.
    EXPECT_EQ(recorder.calls.back().name, "TestFinished");
    EXPECT_EQ(recorder.calls.back().data, saved);
    EXPECT_EQ(recorder.calls.back().report, exam.Report());
}

TEST_F(ExaminationTest, EachStepIsKeptWhenTheFlowReachesItsPoint) {
    struct Step {
        const char* what;
        std::function<void()> run;
        std::vector<std::string> kept; // recorder calls the step makes
    };
    SetTexts texts;
    // The order matters: the lambdas share `texts` by reference, and the set finished below uses
    // those stored by the start of the test. Starting the test and finishing a set record nothing
    // themselves; both are kept when the next exposure begins. A click in the answer phase is kept
    // at once, one on the example is not.
    const std::vector<Step> steps = {
        {"gate passed", [&] { exam.GatePassed(); }, {}},
        {"registration accepted", [&] { texts = exam.RegistrationAccepted(kCode, kName); }, {}},
        {"instruction shown", [&] { exam.InstructionShown(); }, {"Registered"}},
        {"example clicked", [&] { exam.CellToggled(4, true); }, {}},
        {"test started", [&] { texts = exam.TestStarted(); }, {}},
        {"exposure began", [&] { exam.ExposureBegan(clock.monotonic); }, {"TestStarted"}},
        {"answer phase began", [&] { exam.AnswerPhaseBegan(); }, {}},
        {"answer frame shown", [&] { exam.AnswerFrameShown(clock.monotonic); }, {}},
        {"cell clicked", [&] { exam.CellToggled(7, true); }, {"Clicked"}},
        {"set finished", [&] { texts = *exam.SetFinished(SelectionLine(texts, {7}), 1234ms); }, {}},
        {"next exposure began", [&] { exam.ExposureBegan(clock.monotonic); }, {"SetFinished"}},
        {"closing", [&] { exam.Closing(); }, {"Closing"}},
    };
    for (const Step& step : steps) {
        // Remembering the number of calls made so far separates this step's calls from the earlier
        // ones, so a call made one step too early or too late is reported under the step that made
        // it.
        const std::size_t before = recorder.calls.size();
        clock.Advance(100ms);
        step.run();
        std::vector<std::string> made;
        for (std::size_t i = before; i < recorder.calls.size(); ++i) {
            made.push_back(recorder.calls[i].name);
        }
        EXPECT_EQ(made, step.kept) << step.what;
    }
    // Calls so far are Registered, TestStarted, Clicked, SetFinished and Closing, hence the
    // indexes 2 and 3. The references are taken after the loop because a growing vector could move
    // its elements.
    const RecorderCall& clicked = recorder.calls[2];
    EXPECT_EQ(clicked.set, 1);
    // Click times count from the start of the answer phase, not from its frame: two steps of 100
    // ms lie between that start and the click, one of them before the frame is shown.
    EXPECT_EQ(clicked.click, (ClickEvent{200ms, 7, true}));
    const RecorderCall& setFinished = recorder.calls[3];
    ASSERT_EQ(setFinished.data.sets.size(), 1u);
    EXPECT_EQ(setFinished.data.sets[0].enterEventMs, 1234ms);
    EXPECT_EQ(setFinished.data.sets[0].events, std::vector<ClickEvent>({ClickEvent{200ms, 7, true}}));
    const RecorderCall& closing = recorder.calls.back();
    EXPECT_FALSE(closing.data.complete);
    // The second exposure had begun when the window closed, but a set enters the data when it is
    // finished, so one set is kept.
    EXPECT_EQ(closing.data.sets.size(), 1u);
    EXPECT_EQ(closing.report.size(), 6u);
    // The report goes with the window.
    EXPECT_TRUE(exam.Report().empty());
}

TEST_F(ExaminationTest, TheScreenIsKeptFromRegistrationToTheEnd) {
    ScreenRecord screen;
    screen.logicalWidthPx = 1024;
    screen.logicalHeightPx = 600;
    screen.deviceWidthPx = 1024;
    screen.deviceHeightPx = 600;
    // The floating-point literal matters: in integers 600 / 749 would be 0 instead of about 0.801.
    screen.areaScale = 600.0 / 749;
    exam.GatePassed();
    exam.RegistrationAccepted(kCode, kName, screen);
    exam.InstructionShown();
    ASSERT_FALSE(recorder.calls.empty());
    ASSERT_EQ(recorder.calls.back().name, "Registered");
    EXPECT_EQ(recorder.calls.back().data.screen, screen);
    exam.TestStarted();
    EXPECT_EQ(exam.Saved().screen, screen);
    // A new registration takes its own screen, none where none is known.
    exam.GatePassed();
    // Without a screen argument the earlier screen must be cleared, not carried over to the next
    // person.
    exam.RegistrationAccepted(kCode, kName);
    EXPECT_FALSE(exam.Saved().screen.has_value());
}

// Where the display reports its refreshes, each set keeps the refreshes of both frames
// and the period; an exposure whose answer frame came without one keeps none.
TEST_F(ExaminationTest, TheRefreshesOfBothFramesAreKeptOnlyTogether) {
    using std::chrono::microseconds;
    Register();
    SetTexts texts = exam.TestStarted();
    // Set before the first exposure, since each exposure takes its own frames and note from the
    // timing in force.
    exam.SetTiming(TimingRecord{kFramesOnRefresh, "", "realtime", "SCHED_FIFO 1"});
    exam.ExposureBegan(clock.monotonic, RefreshStamp{100, microseconds(5'000'000)});
    clock.Advance(kExposure);
    exam.AnswerPhaseBegan();
    // The stamps agree with the period: 900 refreshes from 100 to 1000 over 15 s make about
    // 16,666,667 ns each.
    exam.AnswerFrameShown(clock.monotonic, RefreshStamp{1000, microseconds(20'000'000)},
                          std::chrono::nanoseconds(16'666'667));
    texts = *exam.SetFinished(SelectionLine(texts, {}), std::nullopt);
    exam.ExposureBegan(clock.monotonic, RefreshStamp{2000, microseconds(40'000'000)});
    clock.Advance(kExposure);
    // The onset had a refresh but the answer frame has none, so the pair is incomplete. The
    // onset's stamp and the period are dropped as well, though both were supplied.
    exam.AnswerFrameShown(clock.monotonic, std::nullopt, std::chrono::nanoseconds(16'666'667), "resized");
    exam.SetFinished(SelectionLine(texts, {}), std::nullopt);

    const std::vector<SetRecord>& sets = exam.Saved().sets;
    ASSERT_EQ(sets.size(), 2u);
    ASSERT_TRUE(sets[0].exposure.has_value());
    EXPECT_EQ(sets[0].exposure->onsetRefresh, (RefreshStamp{100, microseconds(5'000'000)}));
    EXPECT_EQ(sets[0].exposure->offsetRefresh, (RefreshStamp{1000, microseconds(20'000'000)}));
    EXPECT_EQ(sets[0].exposure->refreshPeriodNs, std::chrono::nanoseconds(16'666'667));
    EXPECT_FALSE(sets[1].exposure->onsetRefresh.has_value());
    EXPECT_FALSE(sets[1].exposure->offsetRefresh.has_value());
    EXPECT_FALSE(sets[1].exposure->refreshPeriodNs.has_value());
    // Each exposure says how it was timed; the examination's timing, from the first on the
    // timer on, that not all of them were on the refreshes, and why.
    EXPECT_EQ(sets[0].exposure->frames, kFramesOnRefresh);
    EXPECT_EQ(sets[0].exposure->framesNote, "");
    EXPECT_EQ(sets[1].exposure->frames, kFramesOnTimer);
    EXPECT_EQ(sets[1].exposure->framesNote, "resized");
    ASSERT_TRUE(exam.Saved().timing.has_value());
    // One exposure on the timer is enough to change the timing of the whole examination. The first
    // set keeps its own entry, and the priority detail is left as it was.
    EXPECT_EQ(exam.Saved().timing->frames, kFramesOnTimer);
    EXPECT_EQ(exam.Saved().timing->framesNote, "resized");
    EXPECT_EQ(exam.Saved().timing->priorityDetail, "SCHED_FIFO 1");
}

TEST_F(ExaminationTest, ClicksOnTheExampleAreCountedButNotKept) {
    Register(5);
    // Marking and clearing both count, so five alternating clicks give 5. Starting the test moves
    // that number to exampleClicks and sets the counter back to zero for the first set.
    EXPECT_EQ(exam.Record().ClickCount, 5);
    EXPECT_TRUE(recorder.calls.size() == 1 && recorder.calls[0].name == "Registered");
    exam.TestStarted();
    EXPECT_EQ(exam.Record().ClickCount, 0);
    EXPECT_EQ(exam.Saved().exampleClicks, 5);
}

TEST_F(ExaminationTest, ClosingBeforeRegistrationKeepsAnEmptyExamination) {
    // Closing reaches the recorder even when no step came before it, with default data and no
    // report lines.
    exam.Closing();
    ASSERT_EQ(recorder.Names(), std::vector<std::string>({"Closing"}));
    EXPECT_EQ(recorder.calls[0].data, ExaminationData{});
    EXPECT_TRUE(recorder.calls[0].report.empty());
}

// Present's ticks on XWayland are not the display's refreshes: each exposure is named as the
// timing names them, with its note, and the workstation's record follows a fall to the timer.
TEST_F(ExaminationTest, RefreshesOfAnotherClockKeepTheirNameInEveryExposure) {
    using std::chrono::microseconds;
    Register();
    SetTexts texts = exam.TestStarted();
    exam.SetTiming(TimingRecord{kFramesOnXwaylandPresent, "the X server's ticks", "none", ""});
    exam.SetWorkstation(WorkstationRecord{"xwayland", {"pointer-placement"}, {}, kFramesOnXwaylandPresent});
    exam.ExposureBegan(clock.monotonic, RefreshStamp{100, microseconds(5'000'000)});
    clock.Advance(kExposure);
    // No period is passed here, and the exposure still counts as timed by the refreshes: the two
    // stamps are enough for it to keep the given name and note.
    exam.AnswerFrameShown(clock.monotonic, RefreshStamp{1000, microseconds(20'000'000)});
    texts = *exam.SetFinished(SelectionLine(texts, {}), std::nullopt);
    ASSERT_TRUE(exam.Saved().sets[0].exposure.has_value());
    EXPECT_EQ(exam.Saved().sets[0].exposure->frames, kFramesOnXwaylandPresent);
    EXPECT_EQ(exam.Saved().sets[0].exposure->framesNote, "the X server's ticks");
    EXPECT_EQ(exam.Saved().timing->frames, kFramesOnXwaylandPresent);

    exam.ExposureBegan(clock.monotonic, RefreshStamp{2000, microseconds(40'000'000)});
    clock.Advance(kExposure);
    exam.AnswerFrameShown(clock.monotonic, std::nullopt, std::nullopt, "resized");
    EXPECT_EQ(exam.Saved().timing->frames, kFramesOnTimer);
    ASSERT_TRUE(exam.Saved().workstation.has_value());
    // The fall to the timer changes this field along with the timing, so the two records do not
    // contradict each other; the platform stays as set.
    EXPECT_EQ(exam.Saved().workstation->frames, kFramesOnTimer);
    EXPECT_EQ(exam.Saved().workstation->platform, "xwayland");
}

} // namespace
} // namespace telvor
