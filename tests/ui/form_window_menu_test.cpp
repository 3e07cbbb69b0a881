// The window menu is the operator's: a right click opens it on the blank start screen,
// the entry screen and the closing screen, and nowhere a subject is at work, where it
// marks no cell either. Alt+Space opens it at every stage; the Menu key and Shift+F10 where
// the right click does. The same whether the menu is a popup or drawn inside the window.

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "form_harness.h"
#include "support/case_name.h"
#include "ui/workstation/in_window_menu.h"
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

using StageAndMenu = std::tuple<StageCase, WindowMenuShown>;

class RightClickByStage : public ::testing::TestWithParam<StageAndMenu> {
protected:
    void SetUp() override {
        // The menu the workstation gives the window where the system's menu takes no items,
        // with the rule the window gave its workstation.
        ASSERT_TRUE(h.workstation.rightClickOpens);
        menu = new OwnWindowMenu(
            &h.Form(), [this] { h.Form().FormSysCommand(kAboutCommand); }, Shown());
        menu->SetRightClickOpens(h.workstation.rightClickOpens);
        Reach(Case().stage);
        ASSERT_EQ(h.Form().ExamStage(), Case().examStage);
    }
    static const StageCase& Case() { return std::get<0>(GetParam()); }
    static WindowMenuShown Shown() { return std::get<1>(GetParam()); }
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
    InWindowMenu* Inside() { return h.Form().findChild<InWindowMenu*>(); }
    bool MenuOpen() {
        if (Shown() == WindowMenuShown::InsideWindow) {
            return Inside() != nullptr && Inside()->IsOpen() && QApplication::activePopupWidget() == nullptr;
        }
        return QApplication::activePopupWidget() == Menu() && Menu() != nullptr;
    }
    void CloseMenu() {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
        if (Inside() != nullptr) {
            Inside()->Close();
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
    const StageCase& c = Case();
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
    ExpectMenuAfter([this] { QTest::keyClick(h.Window(), Qt::Key_Menu); }, Case().menuOpens);
    ExpectMenuAfter([this] { QTest::keyClick(h.Window(), Qt::Key_F10, Qt::ShiftModifier); },
                    Case().menuOpens);
}

TEST_P(RightClickByStage, TheAboutItemActsAsBefore) {
    ASSERT_NE(Menu(), nullptr);
    const QList<QAction*> actions = Menu()->actions();
    ASSERT_EQ(actions.size(), 4);
    actions[3]->trigger();
    EXPECT_TRUE(WaitUntil([this] { return h.About().isVisible(); }));
    EXPECT_EQ(h.Form().ExamStage(), Case().examStage);
}

const StageCase kStages[] = {
    {"blank_start", Stage::Start, kStageStart, true},
    {"entry", Stage::Entry, kStageRegistration, true},
    {"instruction", Stage::Instruction, kStageInstruction, false},
    {"exposure", Stage::Exposure, kStageTest, false},
    {"answer_phase", Stage::AnswerPhase, kStageTest, false},
    {"closing", Stage::Closing, kStageFinished, true},
};

struct StageAndMenuName {
    std::string operator()(const ::testing::TestParamInfo<StageAndMenu>& c) const {
        return std::string(std::get<0>(c.param).name) +
               (std::get<1>(c.param) == WindowMenuShown::InsideWindow ? "_inside_window" : "_popup");
    }
};

INSTANTIATE_TEST_SUITE_P(Stages, RightClickByStage,
                         ::testing::Combine(::testing::ValuesIn(kStages),
                                            ::testing::Values(WindowMenuShown::AsPopup,
                                                              WindowMenuShown::InsideWindow)),
                         StageAndMenuName());

// On Wayland the keys for an open popup come through the main window: they are the menu's,
// not the screen's, whose Esc would end the program and whose Enter would register.
struct PopupKeyCase {
    const char* name;
    Qt::Key key;
    bool about;
};

void PrintTo(const PopupKeyCase& c, std::ostream* out) {
    *out << c.name;
}

class PopupMenuKeys : public ::testing::TestWithParam<PopupKeyCase> {};

TEST_P(PopupMenuKeys, AreTheMenusAlone) {
    FormHarness h;
    new OwnWindowMenu(&h.Form(), [&h] { h.Form().FormSysCommand(kAboutCommand); });
    h.OpenAboutAndConfirm();
    // Filled in: the screen's own Enter would register now.
    h.Type(QStringLiteral("7"));
    Named<QLineEdit>(h.Form(), "EditPassword")->setFocus();
    h.Type(QString::fromUtf8("Сидоров С.С."));
    QTest::keyClick(h.Window(), Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    if (GetParam().about) {
        h.Key(Qt::Key_Up);
    }
    h.Key(GetParam().key);
    EXPECT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    EXPECT_TRUE(h.Form().isVisible());
    EXPECT_EQ(h.Form().ExamStage(), kStageRegistration);
    EXPECT_EQ(Named<QLineEdit>(h.Form(), "EditUser")->text(), QStringLiteral("7"));
    EXPECT_EQ(h.About().isVisible(), GetParam().about);
    const std::vector<std::string> calls = h.recorder.Names();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Registered"), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, PopupMenuKeys,
                         ::testing::Values(PopupKeyCase{"escape_closes_the_menu_only", Qt::Key_Escape, false},
                                           PopupKeyCase{"return_chooses_about_only", Qt::Key_Return, true}),
                         testing::CaseName());

// Drawn inside the window, the menu takes the keyboard and the mouse for itself while it is
// open, as a popup window would: nothing reaches the screens beneath it.
class InsideWindowMenu : public ::testing::Test {
protected:
    void SetUp() override {
        menu = new OwnWindowMenu(
            &h.Form(), [this] { h.Form().FormSysCommand(kAboutCommand); }, WindowMenuShown::InsideWindow);
        menu->SetRightClickOpens(h.workstation.rightClickOpens);
    }
    InWindowMenu& Inside() { return *h.Form().findChild<InWindowMenu*>(); }
    void AltSpace() { QTest::keyClick(h.Window(), Qt::Key_Space, Qt::AltModifier); }
    QRect ItemRect(int index) {
        QMenu* items = h.Form().findChild<QMenu*>(QStringLiteral("WindowMenu"));
        return items->actionGeometry(items->actions()[index]).translated(Inside().MenuRect().topLeft());
    }
    void ClickAt(const QPoint& inWindow, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(h.Window(), button, Qt::NoModifier, inWindow);
    }

    FormHarness h;
    OwnWindowMenu* menu = nullptr;
};

TEST_F(InsideWindowMenu, NoKeyOrClickReachesTheAnswerPanelWhileItIsOpen) {
    h.Register(QStringLiteral("7"), QString::fromUtf8("Сидоров С.С."));
    h.Key(Qt::Key_F1);
    h.EndExposure();
    AltSpace();
    ASSERT_TRUE(Inside().IsOpen());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // The menu is drawn over the panel, at the window's corner.
    const QRect box = Inside().MenuRect();
    EXPECT_EQ(box.topLeft(), QPoint(0, 0));
    const QImage shown = h.Form().grab(box).toImage();
    const QImage own = h.Form().findChild<QMenu*>(QStringLiteral("WindowMenu"))->grab().toImage();
    EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), own.convertToFormat(QImage::Format_RGB32));

    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_F1}) {
        h.Key(key);
    }
    h.Type(QStringLiteral("5"));
    EXPECT_TRUE(Inside().IsOpen());
    // A click beside the menu closes it and marks nothing.
    h.ClickCell(12);
    EXPECT_FALSE(Inside().IsOpen());
    EXPECT_TRUE(h.Form().Exam().Saved().sets.empty());
    EXPECT_EQ(h.Form().Exam().Record().ClickCount, 0);
    EXPECT_TRUE(Named<QLineEdit>(h.Form(), "edAnswer")->text().isEmpty());
    // Then the window has its clicks and keys back.
    h.ClickCell(12);
    EXPECT_EQ(h.Form().Exam().Record().ClickCount, 1);
    h.Key(Qt::Key_Return);
    EXPECT_EQ(h.Form().Exam().Saved().sets.size(), 1u);
}

// Opened during an exposure, it stays in sight over the answer frame that ends it.
TEST_F(InsideWindowMenu, StaysOverTheAnswerFrame) {
    h.Register(QStringLiteral("7"), QString::fromUtf8("Сидоров С.С."));
    h.Key(Qt::Key_F1);
    AltSpace();
    ASSERT_TRUE(Inside().IsOpen());
    h.EndExposure();
    ASSERT_EQ(h.Form().ExamStage(), kStageTest);
    QWidget* shown = h.Form().childAt(Inside().MenuRect().center());
    EXPECT_TRUE(shown == &Inside() || Inside().isAncestorOf(shown))
        << (shown ? shown->metaObject()->className() : "none");
    h.Key(Qt::Key_Escape);
    EXPECT_FALSE(Inside().IsOpen());
    h.ClickCell(12);
    EXPECT_EQ(h.Form().Exam().Record().ClickCount, 1);
}

// A field's own menu would be a popup out of sight as well: there the window's menu answers the
// right click, where the stage allows it, and no popup takes the keys unseen.
TEST_F(InsideWindowMenu, AFieldsRightClickOpensTheWindowMenuInstead) {
    h.OpenAboutAndConfirm();
    QLineEdit* field = Named<QLineEdit>(h.Form(), "EditUser");
    const QPoint onField = field->mapTo(&h.Form(), field->rect().center());
    ClickAt(onField, Qt::RightButton);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    ASSERT_TRUE(Inside().IsOpen());
    EXPECT_EQ(Inside().MenuRect().topLeft(), onField);
    h.Key(Qt::Key_Escape);
    h.Register(QStringLiteral("7"), QString::fromUtf8("Сидоров С.С."));
    h.Key(Qt::Key_F1);
    h.EndExposure();
    QLineEdit* answer = Named<QLineEdit>(h.Form(), "edAnswer");
    ASSERT_TRUE(answer->isVisible());
    ClickAt(answer->mapTo(&h.Form(), answer->rect().center()), Qt::RightButton);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_FALSE(Inside().IsOpen());
}

TEST_F(InsideWindowMenu, EscapeGivesTheFieldItsFocusAndTextBack) {
    h.OpenAboutAndConfirm();
    h.Type(QStringLiteral("12"));
    ASSERT_EQ(FocusName(h.Form()), QStringLiteral("EditUser"));
    QTest::keyClick(h.Window(), Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(Inside().IsOpen());
    h.Type(QStringLiteral("3"));
    h.Key(Qt::Key_Escape);
    EXPECT_FALSE(Inside().IsOpen());
    EXPECT_EQ(h.Form().ExamStage(), kStageRegistration);
    EXPECT_EQ(FocusName(h.Form()), QStringLiteral("EditUser"));
    h.Type(QStringLiteral("4"));
    EXPECT_EQ(Named<QLineEdit>(h.Form(), "EditUser")->text(), QStringLiteral("124"));
}

struct KeyPath {
    const char* name;
    std::vector<Qt::Key> keys;
    bool about;
};

void PrintTo(const KeyPath& c, std::ostream* out) {
    *out << c.name;
}

class InsideWindowMenuKeys : public InsideWindowMenu, public ::testing::WithParamInterface<KeyPath> {};

// The items in turn, past the separator and round; Return or Space takes the item.
TEST_P(InsideWindowMenuKeys, ChooseTheItemTheArrowsReach) {
    h.OpenAboutAndConfirm();
    AltSpace();
    for (Qt::Key key : GetParam().keys) {
        h.Key(key);
    }
    EXPECT_TRUE(WaitUntil([this] { return h.About().isVisible() == GetParam().about; }));
    EXPECT_FALSE(Inside().IsOpen());
    EXPECT_TRUE(h.Form().isVisible());
    EXPECT_FALSE(h.Form().isMinimized());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, InsideWindowMenuKeys,
    ::testing::Values(
        KeyPath{"up_is_the_last", {Qt::Key_Up, Qt::Key_Return}, true},
        KeyPath{"down_skips_the_separator", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Space}, true},
        KeyPath{"down_goes_round",
                {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Return},
                true},
        KeyPath{"return_without_an_item_does_nothing", {Qt::Key_Return, Qt::Key_Escape}, false},
        KeyPath{"escape", {Qt::Key_Up, Qt::Key_Escape}, false}),
    testing::CaseName());

TEST_F(InsideWindowMenu, TheRightClickThatOpensItChoosesNothing) {
    const QPoint at(300, 200);
    ClickAt(at, Qt::RightButton);
    ASSERT_TRUE(Inside().IsOpen());
    EXPECT_EQ(Inside().MenuRect().topLeft(), at);
    // Its first item, "Свернуть", lies under that click's release, which left it alone.
    EXPECT_TRUE(ItemRect(0).adjusted(-2, -2, 0, 0).contains(at));
    EXPECT_TRUE(h.Form().isVisible());
    EXPECT_FALSE(h.Form().isMinimized());
    // Near the far corner it moves in to show whole.
    ClickAt(QPoint(h.Form().width() - 2, h.Form().height() - 2), Qt::RightButton);
    ASSERT_TRUE(Inside().IsOpen());
    EXPECT_TRUE(h.Form().rect().contains(Inside().MenuRect())) << Inside().MenuRect().x();
    ClickAt(ItemRect(3).center());
    EXPECT_TRUE(WaitUntil([this] { return h.About().isVisible(); }));
    EXPECT_FALSE(Inside().IsOpen());
}

TEST_F(InsideWindowMenu, CloseClosesTheWindow) {
    AltSpace();
    ClickAt(ItemRect(1).center());
    EXPECT_TRUE(WaitUntil([this] { return !h.Form().isVisible(); }));
}

} // namespace
} // namespace telvor::testing
