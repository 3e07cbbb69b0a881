// One whole examination in the real window: the report, the kept data, the
// recorder's calls and the workstation's, against what the core computes.

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "form_harness.h"
#include "method/scoring.h"
#include "results/report.h"
#include "ui/exposure_timer.h"

namespace telvor::testing {
namespace {

using ::testing::ElementsAreArray;
using namespace std::chrono_literals;

// Seconds as the method reports them, worked out here independently of the core.
double Seconds(std::chrono::milliseconds duration) {
    // The cast comes before the division so the milliseconds survive: 40'213 ms gives 40.213,
    // where integer division would give 40.
    return static_cast<double>(duration.count()) / 1000.0;
}

struct SetPlan {
    std::vector<int> keysToMark; // stimulus positions 1..9 whose numbers are marked
    int distractorsToMark = 0;   // distractor cells marked, first ones in panel order
    bool withdrawOne = false;    // one more cell clicked twice, one click at a time
    bool doubleClickOne = false; // one more cell double-clicked: marked and unmarked again
    bool reverseOrder = false;   // marks made from the last panel position to the first
    // The clicks use up part of this span at 500 ms a step, so it must not be shorter than they
    // need. Twelve marks take 6'000 ms, and Run() then advances the clock by the remaining 25'500
    // of 31'500 ms.
    std::chrono::milliseconds answer{0}; // from the panel to the Enter
};

// What the subject did in one set, as the test saw it on the screen.
struct SetSeen {
    // Stimulus position k is stored at index k - 1; panel is shifted in the same way.
    std::array<int, kTargets> keys{};
    std::array<int, kPanelCells> panel{};
    std::vector<int> answers; // marked numbers in panel order
    // Counts single clicks, including those that take a mark back, so it can exceed the number of
    // answers. A double click adds two here and two entries to events.
    int clicks = 0;
    std::vector<ClickEvent> events;
    // Onset, offset and enter are absolute readings of the monotonic clock, while the times inside
    // events count from the start of the answer phase.
    ClockTime onset{};
    ClockTime offset{};
    ClockTime enter{};
};

struct ExaminationSeen {
    QString code = QString::fromUtf8("417 б");
    QString name = QString::fromUtf8("Тестов Т.Т.");
    LocalDateTime registeredAt;
    // Measured from the Enter that registers the subject to the F1 that starts the test; the
    // practice clicks fall inside it.
    std::chrono::milliseconds instruction{95'400};
    int exampleClicks = 0;
    LocalDateTime finishedAt;
    std::chrono::milliseconds duration{0};
    std::vector<SetSeen> sets;
};

const std::vector<SetPlan>& Plans() {
    // One entry per set, in order of play, so the size has to equal kSets: ExpectedReport() and
    // the checks index this list by set number minus one. The list is static because Run()
    // recognises the last set by the address of its plan, which needs the same objects on each
    // call.
    static const std::vector<SetPlan> plans = {
        {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, false, true, false, 40'213ms},
        {{}, 0, false, false, false, 35'600ms},                          // nothing selected at all
        {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, false, false, false, 31'500ms}, // 12 marks
        {{1, 2, 3, 4, 5}, 2, true, false, false, 33'949ms},
        {{2, 4, 6, 8}, 1, false, false, true, 27'751ms},
    };
    return plans;
}

// SetUp() plays all the sets before each test body, so the tests only look at the outcome.
// GoogleTest builds a new fixture for each test, so closing the window or pressing keys in one
// test does not reach another.
class WholeExamination : public ::testing::Test {
protected:
    void SetUp() override { Run(); }

    // A null target means practice: the click happens but is not recorded in any set.
    void Click(int p, SetSeen* target) {
        // The clock moves before the click, so successive clicks of a set get distinct times: 500
        // ms, 1'000 ms and so on from the start of the phase.
        h.clock.Advance(500ms);
        h.ClickCell(p);
        if (target != nullptr) {
            ++target->clicks;
            // The marked flag is read back from the cell's colour after the click, so the expected
            // event describes what was on the screen, not what the plan intended.
            target->events.push_back(
                {h.clock.monotonic - phaseStart_, p, AnswerCell(h.Form(), p)->FontColor() == kRed});
        }
    }

    // The cell must be unmarked beforehand, because the two events are written down as marked,
    // then unmarked, without looking at the cell. Both carry the same time, as the clock advances
    // once for the pair.
    void DoubleClick(int p, SetSeen* target) {
        h.clock.Advance(500ms);
        h.DoubleClickCell(p);
        if (target != nullptr) {
            target->clicks += 2;
            const std::chrono::milliseconds sincePhaseStart = h.clock.monotonic - phaseStart_;
            target->events.push_back({sincePhaseStart, p, true});
            target->events.push_back({sincePhaseStart, p, false});
        }
    }

    void Run() {
        h.OpenAboutAndConfirm();
        h.Type(seen.code);
        h.Key(Qt::Key_Tab);
        h.Type(seen.name);
        // The local and monotonic times are both taken before Enter is sent. The monotonic one is
        // also the start of the total duration worked out at the last set.
        seen.registeredAt = h.clock.local;
        const ClockTime registration = h.clock.monotonic;
        h.Key(Qt::Key_Return);

        // Practice on the example: three marks, one double click.
        Click(3, nullptr);
        Click(17, nullptr);
        Click(30, nullptr);
        DoubleClick(5, nullptr);
        // Three single clicks plus two for the double click.
        seen.exampleClicks = 5;
        // Four steps, not five, have moved the clock, since the double click advances it once.
        // Adding 95'400 - 2'000 = 93'400 ms puts F1 exactly 95.4 s after registration.
        h.clock.Advance(seen.instruction - 4 * 500ms);
        h.Key(Qt::Key_F1);

        for (const SetPlan& plan : Plans()) {
            SetSeen set;
            // The key that starts the exposure, F1 for the first set and the previous set's Enter
            // for the others, has just been sent and the clock has not been advanced since, so
            // this is the moment of onset.
            set.onset = h.clock.monotonic;
            for (int k = 1; k <= kTargets; ++k) {
                // The numbers have to be read now, from the screen, because the stimulus panel is
                // hidden once the exposure ends.
                set.keys[static_cast<std::size_t>(k - 1)] = StimulusCell(h.Form(), k)->Caption().toInt();
            }
            h.EndExposure();
            set.offset = h.clock.monotonic;
            // Click() and DoubleClick() subtract this, so it must be renewed for each set before
            // the first click.
            phaseStart_ = h.clock.monotonic;

            std::vector<int> toMark;
            for (int k : plan.keysToMark) {
                // Turns a stimulus position into the panel cell that shows the same number; from
                // here on the plan is held as panel positions.
                toMark.push_back(h.CellShowing(set.keys[static_cast<std::size_t>(k - 1)]));
            }
            const std::set<int> keys(set.keys.begin(), set.keys.end());
            std::vector<int> distractorCells;
            for (int p = 1; p <= kPanelCells; ++p) {
                // A cell whose number is not among the keys is a distractor. Scanning from 1
                // upwards leaves distractorCells in panel order, so its front and back are the
                // first and last distractors on the panel.
                if (keys.count(AnswerCell(h.Form(), p)->Caption().toInt()) == 0) {
                    distractorCells.push_back(p);
                }
            }
            for (int i = 0; i < plan.distractorsToMark; ++i) {
                toMark.push_back(distractorCells[static_cast<std::size_t>(i)]);
            }
            // Keys come in stimulus order with distractors appended after them, so sorting is what
            // gives the clicks their panel order.
            std::sort(toMark.begin(), toMark.end());
            if (plan.reverseOrder) {
                std::reverse(toMark.begin(), toMark.end());
            }
            for (int p : toMark) {
                Click(p, &set);
            }
            // The last distractor is used because the planned distractor marks come from the front
            // of the list, so the two do not meet while fewer are marked than exist. The pair of
            // clicks changes the click count but not the answers: in the fourth set 5 + 2 marks
            // give 7 answers and 9 clicks.
            if (plan.withdrawOne) {
                Click(distractorCells.back(), &set);
                Click(distractorCells.back(), &set);
            }
            if (plan.doubleClickOne) {
                DoubleClick(distractorCells.back(), &set);
            }
            // Restores panel order after a reversed run. Answers are expected in panel order
            // whatever the order of clicking, and the fifth set depends on this.
            std::sort(toMark.begin(), toMark.end());
            for (int p : toMark) {
                set.answers.push_back(AnswerCell(h.Form(), p)->Caption().toInt());
            }
            for (int p = 1; p <= kPanelCells; ++p) {
                set.panel[static_cast<std::size_t>(p - 1)] = AnswerCell(h.Form(), p)->Caption().toInt();
            }
            // Tops the phase up to the planned length. In the first set nine clicks and one double
            // click have used 5'000 ms, which leaves 35'213 of 40'213 ms.
            h.clock.Advance(plan.answer - (h.clock.monotonic - phaseStart_));
            set.enter = h.clock.monotonic;
            // Compares addresses, not contents, so two plans with equal values could not be
            // confused. The end time and duration are taken before the Enter that finishes the
            // test.
            if (&plan == &Plans().back()) {
                seen.finishedAt = h.clock.local;
                seen.duration = h.clock.monotonic - registration;
            }
            h.Key(Qt::Key_Return);
            seen.sets.push_back(set);
        }
    }

    // The report as the core computes it from the same answers, keys and times.
    ReportLines ExpectedReport() const {
        // Built only from what the test saw and planned, without reading the form's own record, so
        // agreement with the form's report is a real check. It needs Run() to have filled
        // seen.sets with kSets entries.
        const RegionalFormats formats = RegionalFormats::Russian();
        TestRecord record;
        record.Reset();
        for (int n = 1; n <= kSets; ++n) {
            const SetSeen& set = seen.sets[static_cast<std::size_t>(n - 1)];
            for (int k = 1; k <= kTargets; ++k) {
                // Rows and sets of the record are counted from 1, hence the shifts between k, n
                // and the array indexes.
                record.AnswerSheet[k][n].Key =
                    static_cast<std::uint8_t>(set.keys[static_cast<std::size_t>(k - 1)]);
            }
            for (std::size_t r = 0; r < set.answers.size(); ++r) {
                // Answers are packed from row 1 without gaps and do not line up with the keys in
                // the same rows. Rows beyond the last answer stay as Reset() left them, which for
                // the second set means all of them.
                record.AnswerSheet[r + 1][n].Answer = static_cast<std::uint8_t>(set.answers[r]);
            }
            record.SetClicks[n] = set.clicks;
            record.SetTimes[n] = Seconds(Plans()[static_cast<std::size_t>(n - 1)].answer);
        }
        ReportLines report;
        // The order of the Append calls is the order of the lines in the report, so it matters for
        // the line-by-line comparison.
        AppendReportHeader(report, seen.code.toStdString(), seen.name.toStdString(), seen.registeredAt,
                           formats);
        AppendInstructionSummary(report, Seconds(seen.instruction), seen.exampleClicks, formats);
        AppendTestEnd(report, seen.finishedAt, Seconds(seen.duration), formats);
        const ExaminationScore score = ScoreExamination(record);
        AppendResults(report, record, score, formats);
        return report;
    }

    FormHarness h;
    ExaminationSeen seen;
    // Stays zero during practice, where it has no effect because the clicks have no target.
    ClockTime phaseStart_{};
};

TEST_F(WholeExamination, ReportEqualsWhatTheCoreComputesLineByLine) {
    const ReportLines expected = ExpectedReport();
    const ReportLines& actual = h.Form().Exam().Report();
    // Must stop the test on a mismatch, since the loop indexes the actual report by the expected
    // size.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i], expected[i]) << "line " << i + 1;
    }
    // The plan was played as meant: 9, 0, 12, 7 and 5 answers.
    std::vector<std::size_t> answers;
    for (const SetRecord& set : h.Form().Exam().Saved().sets) {
        answers.push_back(set.answers.size());
    }
    // The counts are keys plus distractors: 9 + 3 = 12, 5 + 2 = 7, 4 + 1 = 5. The withdrawn and
    // double-clicked cells add nothing.
    EXPECT_EQ(answers, std::vector<std::size_t>({9, 0, 12, 7, 5}));
}

TEST_F(WholeExamination, KeptDataRendersTheSameReport) {
    // Shows that the kept data alone is enough to rebuild the report. Both sides come from the
    // form, so the correctness of the content rests on the comparison with ExpectedReport().
    EXPECT_EQ(RenderReport(h.Form().Exam().Saved(), RegionalFormats::Russian()), h.Form().Exam().Report());
}

TEST_F(WholeExamination, KeptDataHoldsEverySetAsPlayed) {
    const ExaminationData& data = h.Form().Exam().Saved();
    EXPECT_TRUE(data.complete);
    EXPECT_EQ(data.code, seen.code.toStdString());
    EXPECT_EQ(data.name, seen.name.toStdString());
    EXPECT_EQ(data.registeredAt, seen.registeredAt);
    EXPECT_EQ(data.instructionMs, seen.instruction);
    EXPECT_EQ(data.exampleClicks, seen.exampleClicks);
    EXPECT_EQ(data.finishedAt, seen.finishedAt);
    EXPECT_EQ(data.durationMs, seen.duration);
    // Guards the indexing of data.sets in the loop.
    ASSERT_EQ(data.sets.size(), static_cast<std::size_t>(kSets));
    for (int n = 1; n <= kSets; ++n) {
        SCOPED_TRACE(n);
        const SetRecord& kept = data.sets[static_cast<std::size_t>(n - 1)];
        const SetSeen& set = seen.sets[static_cast<std::size_t>(n - 1)];
        EXPECT_EQ(kept.set, n);
        EXPECT_EQ(kept.keys, set.keys);
        EXPECT_EQ(kept.panel, set.panel);
        EXPECT_EQ(kept.answers, set.answers);
        EXPECT_EQ(kept.clicks, set.clicks);
        EXPECT_EQ(kept.timeMs, Plans()[static_cast<std::size_t>(n - 1)].answer);
        // An exact comparison of doubles: it holds only if the core's conversion to seconds gives
        // the identical value, with no rounding of its own.
        EXPECT_EQ(h.Form().Exam().Record().SetTimes[n], Seconds(kept.timeMs));
        EXPECT_THAT(kept.events, ElementsAreArray(set.events));
        // Has to be an assertion, because reading through an empty optional is undefined
        // behaviour.
        ASSERT_TRUE(kept.exposure.has_value());
        EXPECT_EQ(kept.exposure->onsetMs, set.onset);
        EXPECT_EQ(kept.exposure->offsetMs, set.offset);
        EXPECT_LE(kept.exposure->onsetMs, kept.exposure->offsetMs);
        ASSERT_TRUE(kept.enterHandlerMs.has_value());
        EXPECT_EQ(*kept.enterHandlerMs, set.enter);
        EXPECT_GT(*kept.enterHandlerMs, kept.exposure->offsetMs);
        // Only its presence is checked; the test keeps no time of its own to compare it with.
        EXPECT_TRUE(kept.enterEventMs.has_value());
    }
}

TEST_F(WholeExamination, EndsFinishedWithTheClosingMessage) {
    TForm1& form = h.Form();
    EXPECT_EQ(form.ExamStage(), kStageFinished);
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("TELVOR - Quent"));
    EXPECT_FALSE(Named<ExposureTimer>(form, "Timer")->IsActive());
    // The handler is still attached at the end, so the keys tried below are ignored because of the
    // finished stage and not for want of a handler.
    EXPECT_TRUE(form.KeyHandlerAttached());
    EXPECT_EQ(Named<QGroupBox>(form, "gbInstr")->title(), QString::fromUtf8("Инструкция."));
    EXPECT_EQ(Named<QTextEdit>(form, "mInstruction")->toPlainText().split(QLatin1Char('\n')),
              QStringList({"", QString::fromUtf8("Тест закончен. Спасибо за работу."), "",
                           QString::fromUtf8("Спокойно сидите в кресле, пока не получите новых инструкций от "
                                             "психолога."),
                           "", QString::fromUtf8("Внимание! Просьба не разговаривать и не вертеться.")}));
    // No key acts any more; the report stays as it is.
    const ReportLines before = form.Exam().Report();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_F1}) {
        h.Key(key);
    }
    EXPECT_EQ(form.Exam().Report(), before);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(WholeExamination, RecorderSeesEveryStepInOrder) {
    h.Form().close();
    std::vector<std::string> expected = {"Registered", "TestStarted"};
    for (const SetSeen& set : seen.sets) {
        // One call per click event, so a double click counts twice and the second set contributes
        // none. Practice clicks do not appear in the sequence at all.
        expected.insert(expected.end(), set.events.size(), "Clicked");
        expected.push_back("SetFinished");
    }
    expected.push_back("TestFinished");
    expected.push_back("Closing");
    // The checks below index calls by position, so the sequence must match before they run. It has
    // 46 entries: 2 at the start, 11 + 0 + 12 + 9 + 5 = 37 clicks, 5 finished sets and 2 at the
    // end.
    ASSERT_EQ(h.recorder.Names(), expected);

    const auto& calls = h.recorder.calls;
    EXPECT_EQ(calls[0].data.code, seen.code.toStdString());
    // The instruction time does not exist yet at registration; it first appears with the next
    // call.
    EXPECT_FALSE(calls[0].data.instructionMs.has_value());
    EXPECT_EQ(calls[1].data.instructionMs, seen.instruction);
    EXPECT_TRUE(calls[1].data.sets.empty());
    // Skips Registered and TestStarted. The index then walks through the clicks of each set and
    // its SetFinished, and ends at 44, the TestFinished call.
    std::size_t i = 2;
    for (int n = 1; n <= kSets; ++n) {
        const SetSeen& set = seen.sets[static_cast<std::size_t>(n - 1)];
        for (const ClickEvent& click : set.events) {
            EXPECT_EQ(calls[i].set, n);
            EXPECT_EQ(calls[i].click, click);
            ++i;
        }
        EXPECT_EQ(calls[i].data.sets.size(), static_cast<std::size_t>(n));
        EXPECT_EQ(calls[i].data.sets.back().answers, set.answers);
        // Holds for the last set too: the data is marked complete only by the TestFinished call
        // that follows.
        EXPECT_FALSE(calls[i].data.complete);
        ++i;
    }
    EXPECT_TRUE(calls[i].data.complete);
    EXPECT_EQ(calls[i].report, ExpectedReport());
    // Closing after the end hands over the same finished data again, unchanged.
    EXPECT_EQ(calls[i + 1].data, calls[i].data);
    EXPECT_EQ(calls[i + 1].report, ExpectedReport());
}

TEST_F(WholeExamination, WorkstationIsAskedInTheMethodsOrder) {
    // The window system's id of the window; closing the window releases it.
    EXPECT_EQ(h.workstation.attached.nativeId, static_cast<std::uintptr_t>(h.Form().winId()));
    EXPECT_EQ(h.workstation.attached.toolkitWindow, static_cast<void*>(&h.Form()));
    h.Form().close();
    const QPoint onInstruction =
        Named<QTextEdit>(h.Form(), "mInstruction")
            ->mapToGlobal(Named<QTextEdit>(h.Form(), "mInstruction")->contentsRect().topLeft() +
                          QPoint(980, 60));
    // The whole list is compared, so an extra, missing or swapped call fails the test. With 8
    // calls before the first set, 3 for each of the five sets and 2 at the end, it has 25 entries.
    std::vector<std::string> expected = {
        "AttachMainWindow",
        "PlayResourceSound(ID_START)",
        "SelectKeyboardLayout(00000409)",
        "InstallWindowMenu",
        "HideTaskbar",
        "SelectKeyboardLayout(00000419)",
        "MoveMouseTo(0,0)",
        "SetCursorPos(" + std::to_string(onInstruction.x()) + "," + std::to_string(onInstruction.y()) + ")",
    };
    // The method's answer-panel point, taken in the designed area (here the client area at 1:1).
    const QPoint onPanel = h.Form().mapToGlobal(QPoint(505, 672));
    for (int n = 1; n <= kSets; ++n) {
        expected.push_back("SetCursorShown(false)");
        expected.push_back("SetCursorShown(true)");
        expected.push_back("MoveMouseTo(" + std::to_string(onPanel.x()) + "," + std::to_string(onPanel.y()) +
                           ")");
    }
    expected.push_back("PlayResourceSound(ID_Finish)");
    expected.push_back("ShowTaskbar");
    EXPECT_EQ(h.workstation.calls, expected);
}

// --- the exposure and the answer phase, step by step ----------------------------

class ExposurePhases : public ::testing::Test {
protected:
    // Leaves the form in the exposure of the first set, with no practice clicks made. Tests that
    // need the answer phase call EndExposure() themselves.
    void SetUp() override {
        h.Register(QStringLiteral("12"), QString::fromUtf8("Иванов И.И."));
        h.Key(Qt::Key_F1);
    }
    FormHarness h;
};

TEST_F(ExposurePhases, ExposureShowsNumbersWithTheKeysDetachedAndThePreciseTimerRunning) {
    TForm1& form = h.Form();
    EXPECT_EQ(form.ExamStage(), kStageTest);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("1"));
    // With the handler detached, keys pressed during an exposure cannot end the set.
    EXPECT_FALSE(form.KeyHandlerAttached());
    EXPECT_TRUE(Named<ExposureTimer>(form, "Timer")->IsActive());
    EXPECT_EQ(Named<ExposureTimer>(form, "Timer")->Interval(), 15000ms);
    // Looks inside the exposure timer for the Qt timer that drives it; the count is asserted first
    // because front() on an empty list is invalid.
    const auto timers = Named<ExposureTimer>(form, "Timer")->findChildren<QTimer*>();
    ASSERT_EQ(timers.size(), 1);
    // Qt's default coarse timer may be off by 5 percent, which on 15'000 ms would be up to 750 ms
    // of exposure.
    EXPECT_EQ(timers.front()->timerType(), Qt::PreciseTimer);
    EXPECT_TRUE(Named<QWidget>(form, "paTask")->isVisible());
    EXPECT_FALSE(Named<QWidget>(form, "PaExample")->isVisible());
    EXPECT_FALSE(Named<QLineEdit>(form, "edAnswer")->isVisible());
    EXPECT_FALSE(Named<StatusPanels>(form, "sbInfo")->isVisible());
    EXPECT_FALSE(Named<QPushButton>(form, "bbEnter")->isEnabled());
    for (int k = 1; k <= kTargets; ++k) {
        // The numbers on the screen must be the very ones stored as targets of set 1, since
        // scoring uses the stored ones.
        EXPECT_EQ(StimulusCell(form, k)->Caption().toInt(), form.Exam().Record().Target(1, k));
    }
}

TEST_F(ExposurePhases, TickOpensTheAnswerPhase) {
    TForm1& form = h.Form();
    // Marks left over from the example are cleared on the panel.
    AnswerCell(form, 4)->SetFontColor(kRed);
    h.EndExposure();
    EXPECT_FALSE(Named<ExposureTimer>(form, "Timer")->IsActive());
    EXPECT_TRUE(form.KeyHandlerAttached());
    EXPECT_TRUE(Named<QPushButton>(form, "bbEnter")->isEnabled());
    EXPECT_FALSE(Named<QWidget>(form, "paTask")->isVisible());
    EXPECT_TRUE(Named<QWidget>(form, "PaExample")->isVisible());
    EXPECT_TRUE(Named<QLineEdit>(form, "edAnswer")->isVisible());
    EXPECT_TRUE(Named<QLineEdit>(form, "edAnswer")->text().isEmpty());
    EXPECT_TRUE(Named<StatusPanels>(form, "sbInfo")->isVisible());
    EXPECT_EQ(AnswerCell(form, 4)->FontColor(), kBlack);
    // The answer time is counted from this moment, so the exposure itself must not be included in
    // it.
    EXPECT_EQ(form.Exam().Record().PhaseStartMs, h.clock.monotonic);
    EXPECT_EQ(FocusName(form), QStringLiteral("paTest"));
    EXPECT_EQ(Named<QGroupBox>(form, "gbESum")->title(), QString::fromUtf8("Панель ответов [1]"));
}

TEST_F(ExposurePhases, EveryExposureLastsUntilItsOwnTickAndTheCaptionFollowsTheSet) {
    TForm1& form = h.Form();
    for (int n = 1; n <= kSets; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(form.windowTitle(), QString::number(n));
        // Enter during the exposure does nothing.
        h.Key(Qt::Key_Return);
        // At the start of round n only the n - 1 earlier sets are kept; the Enter just sent must
        // not have added one.
        EXPECT_EQ(form.Exam().Saved().sets.size(), static_cast<std::size_t>(n - 1));
        EXPECT_TRUE(Named<ExposureTimer>(form, "Timer")->IsActive());
        h.EndExposure();
        EXPECT_EQ(Named<QGroupBox>(form, "gbESum")->title(),
                  QString::fromUtf8("Панель ответов [") + QString::number(n) + "]");
        EXPECT_EQ(form.windowTitle(), QString::number(n));
        h.clock.Advance(1000ms);
        h.Key(Qt::Key_Return);
    }
    EXPECT_EQ(form.ExamStage(), kStageFinished);
}

TEST_F(ExposurePhases, ClicksToggleMarksAndTheLineListsThemInPanelOrder) {
    TForm1& form = h.Form();
    h.EndExposure();
    // Clicked as 30, 5, 17 on purpose, so that a line listing the numbers in click order would
    // fail.
    h.ClickCell(30);
    h.ClickCell(5);
    h.ClickCell(17);
    const auto text = [&form](int p) { return AnswerCell(form, p)->Caption(); };
    // Each number is followed by two spaces, the last one included.
    EXPECT_EQ(Named<QLineEdit>(form, "edAnswer")->text(), text(5) + "  " + text(17) + "  " + text(30) + "  ");
    EXPECT_EQ(AnswerCell(form, 30)->FontColor(), kRed);
    h.ClickCell(17);
    EXPECT_EQ(AnswerCell(form, 17)->FontColor(), kBlack);
    EXPECT_EQ(Named<QLineEdit>(form, "edAnswer")->text(), text(5) + "  " + text(30) + "  ");
    // Other buttons do nothing; a press released away from the cell is no click.
    const QPoint onCell9 = AnswerCell(form, 9)->mapTo(&form, AnswerCell(form, 9)->rect().center());
    QTest::mouseClick(h.Window(), Qt::MiddleButton, Qt::NoModifier, onCell9);
    QTest::mouseClick(h.Window(), Qt::RightButton, Qt::NoModifier, onCell9);
    // The right click may open a context menu, which is closed so that it does not stay up during
    // the presses that follow.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
    }
    QTest::mousePress(h.Window(), Qt::LeftButton, Qt::NoModifier,
                      AnswerCell(form, 10)->mapTo(&form, AnswerCell(form, 10)->rect().center()));
    // The release point lies 20 pixels above and to the left of the cell's corner, outside the
    // cell where the press began.
    QTest::mouseRelease(h.Window(), Qt::LeftButton, Qt::NoModifier,
                        AnswerCell(form, 10)->mapTo(&form, QPoint(-20, -20)));
    EXPECT_EQ(AnswerCell(form, 9)->FontColor(), kBlack);
    EXPECT_EQ(AnswerCell(form, 10)->FontColor(), kBlack);
    // Cells 30, 5 and 17, then 17 again. Unmarking counts as a click, while the middle and right
    // clicks and the abandoned press do not.
    EXPECT_EQ(form.Exam().Record().ClickCount, 4);
    // Captions are taken before Enter, because that key moves the form on to the next set.
    const std::vector<int> marked = {text(5).toInt(), text(30).toInt()};
    h.Key(Qt::Key_Return);
    EXPECT_EQ(form.Exam().Saved().sets.back().answers, marked);
    EXPECT_EQ(form.Exam().Saved().sets.back().clicks, 4);
}

TEST_F(ExposurePhases, HoldingEnterEndsOneSetOnly) {
    TForm1& form = h.Form();
    h.EndExposure();
    // The first press ends set 1 and starts the next exposure, which detaches the key handler, so
    // the repeats find nothing to act on and set 2 stays open.
    h.HoldKey(Qt::Key_Return, 6);
    EXPECT_EQ(form.Exam().Saved().sets.size(), 1u);
    EXPECT_EQ(form.Exam().Record().CurrentSet, 2);
    EXPECT_FALSE(form.KeyHandlerAttached());
    EXPECT_TRUE(Named<ExposureTimer>(form, "Timer")->IsActive());
}

TEST_F(ExposurePhases, ClickingEnterButtonEndsTheSetLikeTheKey) {
    TForm1& form = h.Form();
    h.EndExposure();
    h.clock.Advance(2500ms);
    h.ClickButton(Named<QPushButton>(form, "bbEnter"));
    ASSERT_EQ(form.Exam().Saved().sets.size(), 1u);
    // The button must measure the time as the key does, from the start of the answer phase to the
    // click.
    EXPECT_EQ(form.Exam().Saved().sets[0].timeMs, 2500ms);
    EXPECT_EQ(form.Exam().Record().CurrentSet, 2);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("2"));
}

} // namespace
} // namespace telvor::testing
