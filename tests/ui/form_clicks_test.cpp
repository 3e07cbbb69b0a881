// Clicks on the answer cells as the window system delivers them: a double click is
// two clicks, and the Enter that follows it at once ends the set at once.

#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "form_harness.h"
#include "support/case_name.h"

namespace telvor::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

// --- one cell on its own ----------------------------------------------------------------

enum class Gesture {
    Click,
    DoubleClick,
    RightClick,
    RightDoubleClick,
    ReleasedOutside,
    DoubleClickThenClick
};

struct GestureCase {
    const char* name;
    Gesture gesture;
    // The number of Click signals expected from the whole gesture.
    int clicks;
};

void PrintTo(const GestureCase& c, std::ostream* out) {
    *out << c.name;
}

// Puts one cell in a small host window and sends mouse events to the window, not to the cell, so
// that Qt's own delivery decides what the cell receives.
class CellGestures : public ::testing::TestWithParam<GestureCase> {
protected:
    void SetUp() override {
        host.resize(200, 120);
        // The host is the parent and deletes the cell.
        cell = new StaticText(&host);
        cell->SetCaption(QStringLiteral("36"));
        cell->move(40, 30);
        Watch(cell);
        // The native window that Play() sends its events to exists only once the host is shown.
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }

    void Watch(StaticText* target) {
        QObject::connect(target, &StaticText::Click, &host, [this](StaticText* sender) {
            // The signal must name the cell that was clicked, as one handler may serve many cells.
            EXPECT_EQ(sender, cell);
            ++clicks;
        });
    }

    // Events sent to the window need positions in the host's coordinates, so the cell's own points
    // are mapped.
    QPoint Inside() const { return cell->mapTo(&host, cell->rect().center()); }
    QPoint Outside() const { return cell->mapTo(&host, cell->rect().bottomRight() + QPoint(30, 30)); }

    void Play(Gesture gesture) {
        QWindow* window = host.windowHandle();
        switch (gesture) {
        case Gesture::Click:
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, Inside());
            break;
        case Gesture::DoubleClick:
            // Qt delivers the second press of a double click to a widget as a double click event
            // in place of a press. A cell that heeded only plain presses would report one click
            // here, not two.
            QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, Inside());
            break;
        case Gesture::RightClick:
            QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, Inside());
            break;
        case Gesture::RightDoubleClick:
            QTest::mouseDClick(window, Qt::RightButton, Qt::NoModifier, Inside());
            break;
        case Gesture::ReleasedOutside:
            QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, Inside());
            QTest::mouseMove(window, Outside());
            // Qt keeps sending mouse events to the widget that was pressed until the button is
            // released, so the cell does receive this release and must see from its position that
            // it is no click.
            QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, Outside());
            break;
        case Gesture::DoubleClickThenClick:
            QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, Inside());
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, Inside());
            break;
        }
    }

    QWidget host;
    StaticText* cell = nullptr;
    int clicks = 0;
};

TEST_P(CellGestures, ReportAClickPerLeftPressAndReleaseOverTheCell) {
    Play(GetParam().gesture);
    EXPECT_EQ(clicks, GetParam().clicks);
}

INSTANTIATE_TEST_SUITE_P(Gestures, CellGestures,
                         ::testing::Values(GestureCase{"Click", Gesture::Click, 1},
                                           GestureCase{"DoubleClick", Gesture::DoubleClick, 2},
                                           GestureCase{"RightClick", Gesture::RightClick, 0},
                                           GestureCase{"RightDoubleClick", Gesture::RightDoubleClick, 0},
                                           GestureCase{"ReleasedOutside", Gesture::ReleasedOutside, 0},
                                           GestureCase{"DoubleClickThenClick", Gesture::DoubleClickThenClick,
                                                       3}),
                         testing::CaseName());

// --- a double click in the answer phase, then Enter at once ------------------------------

struct DoubleClickCase {
    const char* name;
    bool markedBefore;  // one plain click on the cell first
    bool enterByButton; // bbEnter clicked instead of the key
};

void PrintTo(const DoubleClickCase& c, std::ostream* out) {
    *out << c.name;
}

// Starts each case at the beginning of the first answer phase, on a scripted clock that moves only
// when told to, so times can be compared exactly.
class DoubleClickThenEnter : public ::testing::TestWithParam<DoubleClickCase> {
protected:
    static constexpr int kCell = 36;
    // These three times count from the start of the answer phase. Enter follows the double click
    // by 17 ms.
    static constexpr std::chrono::milliseconds kFirstClick{300};
    static constexpr std::chrono::milliseconds kDoubleClick{520};
    static constexpr std::chrono::milliseconds kEnter{537};

    void SetUp() override {
        h.Register(QStringLiteral("417"), QString::fromUtf8("Тестов Т.Т."));
        h.Key(Qt::Key_F1);
        h.EndExposure();
        // Read only after the exposure has ended, since a set's time runs from there.
        phaseStart = h.clock.monotonic;
    }

    void AdvanceTo(std::chrono::milliseconds sincePhaseStart) {
        // Advances by what is still missing: from 300 ms to 520 ms it adds 220 ms. Calls must
        // therefore come in rising order of time.
        h.clock.Advance(sincePhaseStart - (h.clock.monotonic - phaseStart));
    }

    FormHarness h;
    ClockTime phaseStart{};
};

TEST_P(DoubleClickThenEnter, TogglesTwiceAndEndsTheSetWithItsTime) {
    const DoubleClickCase& c = GetParam();
    TForm1& form = h.Form();
    // Kept from before Enter, to compare with the answer field now and with the saved answers once
    // the set has ended.
    const QString number = AnswerCell(form, kCell)->Caption();
    std::vector<ClickEvent> expectedEvents;
    if (c.markedBefore) {
        AdvanceTo(kFirstClick);
        h.ClickCell(kCell);
        expectedEvents.push_back({kFirstClick, kCell, true});
    }
    AdvanceTo(kDoubleClick);
    h.DoubleClickCell(kCell);
    // The two clicks toggle the cell in turn: an unmarked cell goes on and off again, a marked one
    // off and on. Both carry 520 ms because the clock stands still during the double click.
    expectedEvents.push_back({kDoubleClick, kCell, !c.markedBefore});
    expectedEvents.push_back({kDoubleClick, kCell, c.markedBefore});
    // A marked cell is red, and its number stands in the answer field followed by two spaces.
    EXPECT_EQ(AnswerCell(form, kCell)->FontColor(), c.markedBefore ? kRed : kBlack);
    EXPECT_EQ(Named<QLineEdit>(form, "edAnswer")->text(), c.markedBefore ? number + "  " : QString());

    AdvanceTo(kEnter);
    // The handler's time is kept as a plain clock reading, unlike the set's time, which counts
    // from the start of the phase.
    const ClockTime enterAt = h.clock.monotonic;
    if (c.enterByButton) {
        h.ClickButton(Named<QPushButton>(form, "bbEnter"));
    } else {
        h.Key(Qt::Key_Return);
    }

    // Ended at once: the exposure of set 2 runs and no key acts.
    ASSERT_EQ(form.Exam().Saved().sets.size(), 1u);
    // The exam has moved on to set 2, so set 1 is read below from the saved sets and from index 1
    // of the record's arrays.
    EXPECT_EQ(form.Exam().Record().CurrentSet, 2);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("2"));
    EXPECT_TRUE(Named<ExposureTimer>(form, "Timer")->IsActive());
    EXPECT_FALSE(form.KeyHandlerAttached());
    EXPECT_FALSE(Named<QLineEdit>(form, "edAnswer")->isVisible());

    // Clicks are counted, not marks, so a pair that cancels out still adds 2.
    const int expectedClicks = c.markedBefore ? 3 : 2;
    const SetRecord& kept = form.Exam().Saved().sets.front();
    EXPECT_EQ(kept.timeMs, kEnter);
    // The same time as above, in seconds.
    EXPECT_EQ(form.Exam().Record().SetTimes[1], 0.537);
    ASSERT_TRUE(kept.enterHandlerMs.has_value());
    EXPECT_EQ(*kept.enterHandlerMs, enterAt);
    EXPECT_EQ(kept.clicks, expectedClicks);
    EXPECT_EQ(form.Exam().Record().SetClicks[1], expectedClicks);
    // The running count is back at zero for set 2, while the total of set 1 stays in SetClicks.
    EXPECT_EQ(form.Exam().Record().ClickCount, 0);
    EXPECT_THAT(kept.events, ElementsAreArray(expectedEvents));
    // Three toggles leave the cell marked and its number is the only answer; two leave nothing.
    if (c.markedBefore) {
        EXPECT_THAT(kept.answers, ElementsAre(number.toInt()));
    } else {
        EXPECT_THAT(kept.answers, IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, DoubleClickThenEnter,
                         ::testing::Values(DoubleClickCase{"OnAnUnmarkedCellByKey", false, false},
                                           DoubleClickCase{"OnAMarkedCellByKey", true, false},
                                           DoubleClickCase{"OnAnUnmarkedCellByButton", false, true}),
                         testing::CaseName());

TEST(DoubleClickThenEnterInEverySet, EachSetEndsWithItsOwnTime) {
    FormHarness h;
    h.Register(QStringLiteral("417"), QString::fromUtf8("Тестов Т.Т."));
    h.Key(Qt::Key_F1);
    for (int set = 1; set <= kSets; ++set) {
        SCOPED_TRACE(set);
        h.EndExposure();
        // A different time in each set, so a time carried over from the set before would show. Set
        // 1 ends at 110 ms, which its report row gives as 0,1, and set 3 at 310 ms.
        h.clock.Advance(std::chrono::milliseconds(100 * set));
        // The double click marks and unmarks a cell, so each set ends with two clicks and no
        // answer from it.
        h.DoubleClickCell(set);
        h.clock.Advance(10ms);
        h.Key(Qt::Key_Return);
        // Stops here if Enter did not end the set, before the last saved set is read.
        ASSERT_EQ(h.Form().Exam().Saved().sets.size(), static_cast<std::size_t>(set));
        EXPECT_EQ(h.Form().Exam().Saved().sets.back().timeMs, std::chrono::milliseconds(100 * set + 10));
        EXPECT_EQ(h.Form().Exam().Saved().sets.back().clicks, 2);
    }
    // Enter in the last set leads to the closing stage, and the report is read from there.
    EXPECT_EQ(h.Form().ExamStage(), kStageFinished);
    // Table row of set 1: N 0, T 0.1 s, both clicks extra.
    EXPECT_EQ(h.Form().Exam().Report()[14], "    1    0    0    0    0,1    2");
}

} // namespace
} // namespace telvor::testing
