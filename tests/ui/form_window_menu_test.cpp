// The window menu is the operator's: a right click opens it on the blank start screen,
// the entry screen and the closing screen, and nowhere a subject is at work, where it
// marks no cell either. Alt+Space opens it at every stage; the Menu key and Shift+F10 where
// the right click does.

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <ostream>
#include <string>

#include "form_harness.h"
#include "support/case_name.h"
#include "ui/workstation/own_window_menu.h"

namespace telvor::testing {
namespace {

enum class Stage { Start, Entry, Instruction, Exposure, AnswerPhase, Closing };

struct StageCase {
    const char* name;
    Stage stage;
    int examStage;
    bool menuOpens;
};

void PrintTo(const StageCase& c, std::ostream* out) {
    *out << c.name;
}

class RightClickByStage : public ::testing::TestWithParam<StageCase> {
protected:
    void SetUp() override {
        // The menu the workstation gives the window where the system's menu takes no items,
        // with the rule the window gave its workstation.
        ASSERT_TRUE(h.workstation.rightClickOpens);
        menu = new OwnWindowMenu(&h.Form(), [this] { h.Form().FormSysCommand(kAboutCommand); });
        menu->SetRightClickOpens(h.workstation.rightClickOpens);
        Reach(GetParam().stage);
        ASSERT_EQ(h.Form().ExamStage(), GetParam().examStage);
    }
    void TearDown() override { CloseMenu(); }

    void Reach(Stage stage) {
        if (stage == Stage::Start) {
            return;
        }
        if (stage == Stage::Entry) {
            h.OpenAboutAndConfirm();
            return;
        }
        h.Register(QStringLiteral("7"), QString::fromUtf8("Сидоров С.С."));
        if (stage == Stage::Instruction) {
            return;
        }
        h.Key(Qt::Key_F1);
        if (stage == Stage::Exposure) {
            return;
        }
        h.EndExposure();
        if (stage == Stage::AnswerPhase) {
            return;
        }
        for (int n = 1; n <= kSets; ++n) {
            if (n > 1) {
                h.EndExposure();
            }
            h.Key(Qt::Key_Return);
        }
    }

    QMenu* Menu() { return h.Form().findChild<QMenu*>(QStringLiteral("WindowMenu")); }
    bool MenuOpen() { return QApplication::activePopupWidget() == Menu() && Menu() != nullptr; }
    void CloseMenu() {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
        WaitUntil([] { return QApplication::activePopupWidget() == nullptr; });
    }

    void RightClickAt(const QPoint& inWindow) {
        QTest::mouseClick(h.Window(), Qt::RightButton, Qt::NoModifier, inWindow);
    }

    std::array<ColorValue, kPanelCells + 1> Marks() {
        std::array<ColorValue, kPanelCells + 1> marks{};
        for (int p = 1; p <= kPanelCells; ++p) {
            const StaticText* cell = AnswerCell(h.Form(), p);
            marks[static_cast<std::size_t>(p)] = cell != nullptr ? cell->FontColor() : 0;
        }
        return marks;
    }

    void ExpectMenuAfter(const std::function<void()>& gesture, bool opens) {
        const auto marks = Marks();
        const int clicks = h.Form().Exam().Record().ClickCount;
        const QString line = Named<QLineEdit>(h.Form(), "edAnswer")->text();
        gesture();
        if (opens) {
            EXPECT_TRUE(WaitUntil([this] { return MenuOpen(); }));
        } else {
            QApplication::processEvents();
            EXPECT_FALSE(MenuOpen());
        }
        EXPECT_EQ(Marks(), marks);
        EXPECT_EQ(h.Form().Exam().Record().ClickCount, clicks);
        EXPECT_EQ(Named<QLineEdit>(h.Form(), "edAnswer")->text(), line);
        CloseMenu();
    }

    FormHarness h;
    OwnWindowMenu* menu = nullptr;
};

TEST_P(RightClickByStage, OpensTheMenuOnlyWhereNoSubjectIsAtWork) {
    const StageCase& c = GetParam();
    EXPECT_EQ(h.Form().RightClickOpensMenu(), c.menuOpens);
    // On a blank place of the screen.
    ExpectMenuAfter([this] { RightClickAt(QPoint(4, 4)); }, c.menuOpens);
    // On an answer cell, where there is one.
    StaticText* cell = AnswerCell(h.Form(), 12);
    if (cell != nullptr && cell->isVisible()) {
        ExpectMenuAfter([&] { RightClickAt(cell->mapTo(&h.Form(), cell->rect().center())); }, c.menuOpens);
    }
}

TEST_P(RightClickByStage, AltSpaceOpensTheMenuAtEveryStage) {
    ExpectMenuAfter([this] { QTest::keyClick(h.Window(), Qt::Key_Space, Qt::AltModifier); }, true);
}

// Where the desktop keeps Alt+Space, the keyboard's context-menu keys open the menu where a
// right click would, and leave the subject's work alone elsewhere.
TEST_P(RightClickByStage, TheMenuKeyAndShiftF10OpenItWhereTheRightClickDoes) {
    ExpectMenuAfter([this] { QTest::keyClick(h.Window(), Qt::Key_Menu); }, GetParam().menuOpens);
    ExpectMenuAfter([this] { QTest::keyClick(h.Window(), Qt::Key_F10, Qt::ShiftModifier); },
                    GetParam().menuOpens);
}

TEST_P(RightClickByStage, TheAboutItemActsAsBefore) {
    ASSERT_NE(Menu(), nullptr);
    const QList<QAction*> actions = Menu()->actions();
    ASSERT_EQ(actions.size(), 4);
    actions[3]->trigger();
    EXPECT_TRUE(WaitUntil([this] { return h.About().isVisible(); }));
    EXPECT_EQ(h.Form().ExamStage(), GetParam().examStage);
}

INSTANTIATE_TEST_SUITE_P(Stages, RightClickByStage,
                         ::testing::Values(StageCase{"blank_start", Stage::Start, kStageStart, true},
                                           StageCase{"entry", Stage::Entry, kStageRegistration, true},
                                           StageCase{"instruction", Stage::Instruction, kStageInstruction,
                                                     false},
                                           StageCase{"exposure", Stage::Exposure, kStageTest, false},
                                           StageCase{"answer_phase", Stage::AnswerPhase, kStageTest, false},
                                           StageCase{"closing", Stage::Closing, kStageFinished, true}),
                         testing::CaseName());

} // namespace
} // namespace telvor::testing
