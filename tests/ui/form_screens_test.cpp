// The three screens: every control's parent, place, size, font and text at the
// points the method names, the run-time cells, and the larger window.

#include <QAbstractTextDocumentLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <optional>

#include "form_harness.h"
#include "ui/look.h"
#include "ui/screen_panel.h"
#include "ui/status_panels.h"

namespace telvor::testing {
namespace {

// One expected control. The geometry is relative to the named parent, not to the window. An empty
// face also switches off the size and weight checks, so the defaults of pixels and bold count for
// nothing there. An empty string in text is still checked: it demands that the control be blank.
struct ControlRow {
    const char* name;
    const char* parent;
    QRect geometry;
    std::optional<Face> face; // nullopt: a control without text of its own
    int pixels = 0;
    bool bold = false;
    const char* text = nullptr; // caption or text; nullptr: not checked
};

// Tries the three kinds of control whose text the rows check; anything else yields an empty
// string. A row for a QTextEdit must therefore leave text at nullptr, or its real text would be
// compared with nothing.
QString TextOf(const QWidget* widget) {
    if (const auto* box = qobject_cast<const QGroupBox*>(widget)) {
        return box->title();
    }
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        return button->text();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        return edit->text();
    }
    return {};
}

// Looks each control up by object name at any depth, then compares its direct parent, so a control
// that has been moved to another screen is still found and its new place checked. Calling it again
// after a step of the program tests the state of that moment.
void ExpectControls(TForm1& form, const std::vector<ControlRow>& rows) {
    for (const ControlRow& row : rows) {
        SCOPED_TRACE(row.name);
        const auto* widget = form.findChild<QWidget*>(QString::fromLatin1(row.name));
        // A fatal check leaves this function but not the test that called it: the remaining rows
        // are skipped, since the pointer is used below, and the caller goes on with its own
        // checks.
        ASSERT_NE(widget, nullptr);
        ASSERT_NE(widget->parentWidget(), nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(row.parent));
        EXPECT_EQ(widget->geometry(), row.geometry);
        // The font is resolved through FamilyFor, the same mapping the tests use elsewhere, so a
        // row names a face and not an installed family.
        if (row.face) {
            EXPECT_EQ(widget->font().family(), FamilyFor(*row.face));
            EXPECT_EQ(widget->font().pixelSize(), row.pixels);
            EXPECT_EQ(widget->font().bold(), row.bold);
        }
        if (row.text != nullptr) {
            EXPECT_EQ(TextOf(widget), QString::fromUtf8(row.text));
        }
    }
}

// Asks for the Active group explicitly. Without it the palette answers for its current group, and
// a disabled control such as bbEnter on the instruction screen could give its greyed colour
// instead of the one it was given.
QColor Foreground(const QWidget* widget, QPalette::ColorRole role) {
    return widget->palette().color(QPalette::Active, role);
}

// Qt keeps sibling widgets in stacking order, the topmost last, and raise() moves a widget to the
// end of the list. Walking backwards therefore meets the front screen first. Visibility is not
// considered; a form without screens gives nullptr.
ScreenPanel* FrontScreen(TForm1& form) {
    const QObjectList children = form.children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (auto* screen = qobject_cast<ScreenPanel*>(*it)) {
            return screen;
        }
    }
    return nullptr;
}

const QString kCode = QStringLiteral("417");
const QString kName = QString::fromUtf8("Тестов Т.Т.");

// Each test gets a fresh form in its own harness, so marks, registrations and sizes never carry
// over from one test to the next.
class Screens : public ::testing::Test {
protected:
    // The literal rectangles below hold only at the designed client size. A fatal failure here
    // keeps the test body from running, which spares a long list of misleading geometry failures.
    void SetUp() override { ASSERT_EQ(h.Form().size(), kDesignClientSize); }
    FormHarness h;
};

TEST_F(Screens, WindowAndScreensFillTheDesignedClientArea) {
    TForm1& form = h.Form();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("TELVOR - Quent"));
    EXPECT_EQ(form.font().family(), FamilyFor(Face::MsSansSerif));
    EXPECT_EQ(form.font().pixelSize(), 11);
    EXPECT_FALSE(form.windowIcon().isNull());
    for (const char* name : {"PaPassword", "paInstr", "paTest"}) {
        const auto* screen = form.findChild<ScreenPanel*>(QString::fromLatin1(name));
        ASSERT_NE(screen, nullptr) << name;
        EXPECT_EQ(screen->parentWidget(), &form);
        // The three screens cover the same rectangle, so the one a user sees is decided by
        // stacking alone; that is why the next check goes through FrontScreen.
        EXPECT_EQ(screen->geometry(), QRect(0, 0, 1028, 749)) << name;
    }
    EXPECT_EQ(FrontScreen(form), Named<ScreenPanel>(form, "PaPassword"));
}

TEST_F(Screens, EntryScreenInOperatorGateAndRegistration) {
    TForm1& form = h.Form();
    // The table is kept in a variable because the operator gate and the registration share these
    // controls. The later part of the test changes two captions in it and checks the remaining
    // values once more.
    std::vector<ControlRow> entry = {
        {"GroupBoxUser",
         "PaPassword",
         {303, 208, 338, 73},
         Face::MsSansSerif,
         16,
         false,
         "Введите имя пользователя"},
        {"EditUser", "GroupBoxUser", {16, 28, 305, 28}, Face::MsSansSerif, 16, false, ""},
        {"GroupBoxPasswrd",
         "PaPassword",
         {303, 296, 338, 73},
         Face::MsSansSerif,
         16,
         false,
         "Введите пароль"},
        {"EditPassword", "GroupBoxPasswrd", {16, 28, 305, 28}, Face::MsSansSerif, 16, false, ""},
        {"BtnEnter", "PaPassword", {272, 408, 145, 33}, Face::MsSansSerif, 16, false, "Enter - Ввод"},
        {"BtnExit", "PaPassword", {528, 408, 145, 33}, Face::MsSansSerif, 16, false, "Esc - Выход"},
    };
    ExpectControls(form, entry);
    EXPECT_EQ(Named<QLineEdit>(form, "EditPassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Foreground(Named<QGroupBox>(form, "GroupBoxUser"), QPalette::WindowText), ToQColor(kMaroon));
    EXPECT_EQ(Foreground(Named<QGroupBox>(form, "GroupBoxPasswrd"), QPalette::WindowText), ToQColor(kMaroon));
    EXPECT_EQ(Foreground(Named<QLineEdit>(form, "EditUser"), QPalette::Text), ToQColor(kBlack));
    EXPECT_EQ(Foreground(Named<QLineEdit>(form, "EditPassword"), QPalette::Text), ToQColor(kBlack));

    h.OpenAboutAndConfirm();
    // The indexes follow the order of the table: 0 is GroupBoxUser and 2 is GroupBoxPasswrd.
    // Inserting or moving a row above means changing them here. The empty texts of the two fields
    // are checked again too, so nothing typed at the gate may remain.
    entry[0].text = "Введите код обследуемого";
    entry[2].text = "Введите Фамилию И.О. обследуемого";
    ExpectControls(form, entry);
    // The casts give the braced list one common element type, which the compiler can't deduce from
    // pointers to different classes.
    for (QWidget* control : {static_cast<QWidget*>(Named<QGroupBox>(form, "GroupBoxUser")),
                             static_cast<QWidget*>(Named<QGroupBox>(form, "GroupBoxPasswrd")),
                             static_cast<QWidget*>(Named<GlyphButton>(form, "BtnEnter")),
                             static_cast<QWidget*>(Named<GlyphButton>(form, "BtnExit"))}) {
        EXPECT_TRUE(control->isVisible()) << control->objectName().toStdString();
    }
}

TEST_F(Screens, EntryButtonsCarryTheirPicturesAndGaps) {
    TForm1& form = h.Form();
    EXPECT_EQ(Named<GlyphButton>(form, "BtnEnter")->Glyph().size(), QSize(18, 18));
    EXPECT_EQ(Named<GlyphButton>(form, "BtnEnter")->DisabledGlyph().size(), QSize(18, 18));
    EXPECT_EQ(Named<GlyphButton>(form, "BtnEnter")->Spacing(), 12);
    EXPECT_EQ(Named<GlyphButton>(form, "BtnExit")->Glyph().size(), QSize(18, 18));
    EXPECT_EQ(Named<GlyphButton>(form, "BtnExit")->Spacing(), 8);
    // Green and red check marks.
    const QImage enter = Named<GlyphButton>(form, "BtnEnter")->Glyph().toImage();
    const QImage exit = Named<GlyphButton>(form, "BtnExit")->Glyph().toImage();
    long enterGreen = 0;
    long exitRed = 0;
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 18; ++x) {
            // Transparent pixels are left out, and the comparison is strict, so greys and white
            // count for neither picture. A pixel of red 0 and green 128 adds one to enterGreen;
            // one of 128 and 128 adds nothing.
            const QColor e = enter.pixelColor(x, y);
            const QColor r = exit.pixelColor(x, y);
            enterGreen += e.alpha() > 0 && e.green() > e.red() ? 1 : 0;
            exitRed += r.alpha() > 0 && r.red() > r.green() ? 1 : 0;
        }
    }
    EXPECT_GT(enterGreen, 0);
    EXPECT_GT(exitRed, 0);
}

TEST_F(Screens, InstructionScreenAfterRegistration) {
    TForm1& form = h.Form();
    h.Register(kCode, kName);
    EXPECT_EQ(FrontScreen(form), Named<ScreenPanel>(form, "paInstr"));
    // The mInstruction row gives no text because TextOf can't read a QTextEdit; its lines have a
    // test of their own. Nested controls are measured from their box: gbESum at 22, 0 lies inside
    // PaExample, which itself starts at 8, 472.
    ExpectControls(
        form,
        {
            {"gbInstr", "paInstr", {8, 2, 1008, 261}, Face::Arial, 19, false, " Инструкция "},
            {"mInstruction", "gbInstr", {8, 24, 990, 228}, Face::CourierNew, 19, false},
            {"gbETask",
             "paInstr",
             {416, 288, 297, 169},
             Face::Arial,
             16,
             true,
             "  Числа для запоминания. Пример  "},
            {"bbTest", "paInstr", {902, 275, 113, 30}, Face::MsSansSerif, 16, true, "F1-Тест"},
            {"edAnswer", "paInstr", {40, 296, 329, 20}, Face::Arial, 21, true, ""},
            {"PaExample", "paInstr", {8, 472, 1025, 273}, std::nullopt},
            {"gbESum", "PaExample", {22, 0, 961, 217}, Face::Arial, 16, true, " Панель ответов. Пример   "},
            {"bbEnter", "PaExample", {816, 235, 169, 30}, Face::MsSansSerif, 16, true, "Enter - Переход"},
        });
    EXPECT_EQ(Foreground(Named<QGroupBox>(form, "gbInstr"), QPalette::WindowText), ToQColor(kMaroon));
    EXPECT_EQ(Foreground(Named<QPushButton>(form, "bbTest"), QPalette::ButtonText), ToQColor(kMaroon));
    EXPECT_EQ(Foreground(Named<QPushButton>(form, "bbEnter"), QPalette::ButtonText), ToQColor(kMaroon));
    EXPECT_TRUE(Named<QPushButton>(form, "bbEnter")->isVisible());
    // The button is shown with the example but can't be used: the example is left with F1, not
    // with Enter.
    EXPECT_FALSE(Named<QPushButton>(form, "bbEnter")->isEnabled());
    EXPECT_EQ(Named<QPushButton>(form, "bbTest")->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(Named<QPushButton>(form, "bbEnter")->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(Named<QLineEdit>(form, "edAnswer")->isReadOnly());
    EXPECT_FALSE(Named<QLineEdit>(form, "edAnswer")->hasFrame());
    EXPECT_TRUE(Named<QTextEdit>(form, "mInstruction")->isReadOnly());
    EXPECT_EQ(Named<QTextEdit>(form, "mInstruction")->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(Named<QTextEdit>(form, "mInstruction")->lineWrapMode(), QTextEdit::WidgetWidth);
    // No Tab focus, so tabbing never stops in the read-only text.
    EXPECT_EQ(Named<QTextEdit>(form, "mInstruction")->focusPolicy() & Qt::TabFocus, 0);
    EXPECT_EQ(Named<QTextEdit>(form, "mInstruction")->palette().color(QPalette::Base), QColor(Qt::white));
}

TEST_F(Screens, InstructionTextIsTheMethodsLinesEachOnOneLine) {
    // Hard line breaks, some inside a word, as in "нуж-" followed by "ное". Each entry must be one
    // paragraph of the document, and an empty entry a blank one, because the split keeps empty
    // parts.
    const QStringList expected = {
        QString::fromUtf8("Вы должны выполнить 5 заданий."),
        QString(),
        QString::fromUtf8(
            "В каждом задании в течение 15 сек Вам будут предъявляться 9 чисел для запоминания (см."),
        QString::fromUtf8(
            "панель [Числа для запоминания. Пример]). Через 15 сек вместо них появиться набор из 36"),
        QString::fromUtf8(
            "чисел (см. [Панель ответов. Пример]), включая и 9 чисел, которые предъявлялись ранее"),
        QString::fromUtf8("для запоминания."),
        QString(),
        QString::fromUtf8(
            "Ваша задача - отметить в наборе из 36 чисел ранее предъявленные 9 чисел. Для этого нуж-"),
        QString::fromUtf8(
            "ное число \"кликните\" \"мышью\". Повторный \"клик\" отменяет выбор. Выбранные числа при этом"),
        QString::fromUtf8(
            "будут отображаться в верхней части экрана. Для окончания выбора нажмите на клавиатуре"),
        QString::fromUtf8("клавишу [Enter] или \"мышью\" кнопку [Enter-Переход]."),
        QString(),
        QString::fromUtf8("Используя ниже пример потренируйтесь в выборе нужных чисел."),
        QString(),
        QString::fromUtf8(
            "В каждом из 5 заданий Вам будут предъявляться новые наборы из 9 и 36 чисел. Важно пра-"),
        QString::fromUtf8("вильно отметить нужные 9 чисел, порядок выбора не имеет значения."),
        QString(),
        QString::fromUtf8("Во время работы вести записи запрещено!"),
        QString(),
        QString::fromUtf8(
            "Если у Вас нет вопросов, нажмите на клавишу [F1] или кнопку [F1-Тест] для начала 1-го"),
        QString::fromUtf8("тестового задания."),
    };
    // Read without registering: the text is already in place when the form is built.
    QTextDocument* document = Named<QTextEdit>(h.Form(), "mInstruction")->document();
    EXPECT_EQ(document->toPlainText().split(QLatin1Char('\n')), expected);
    // The fixed-pitch lines fit the box: none wraps.
    document->documentLayout()->documentSize();
    // The size query above makes Qt finish its layout first. A paragraph not yet laid out reports
    // zero lines and would pass this check without having been measured.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        ASSERT_NE(block.layout(), nullptr);
        EXPECT_LE(block.layout()->lineCount(), 1) << block.text().toStdString();
    }
}

TEST_F(Screens, CellsOfTheExampleStandInTheirGrids) {
    TForm1& form = h.Form();
    h.Register(kCode, kName);
    const int lefts[] = {52, 128, 204};
    const int tops[] = {29, 71, 113};
    // Cells are numbered from 1, left to right and then down, so k - 1 gives the column by
    // remainder and the row by division. For k = 5 that is column 1 and row 1, hence 128, 71.
    for (int k = 1; k <= kTargets; ++k) {
        SCOPED_TRACE(k);
        StaticText* cell = StimulusCell(form, k);
        EXPECT_EQ(cell->parentWidget(), Named<QGroupBox>(form, "gbETask"));
        EXPECT_EQ(cell->pos(), QPoint(lefts[(k - 1) % 3], tops[(k - 1) / 3]));
        EXPECT_EQ(cell->font().family(), FamilyFor(Face::Arial));
        EXPECT_EQ(cell->font().pixelSize(), 32);
        EXPECT_TRUE(cell->font().bold());
        EXPECT_EQ(cell->Tag, k);
        EXPECT_TRUE(cell->isVisible());
        // The mask drops the vertical flags, which this check leaves open.
        EXPECT_EQ(cell->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        const QFontMetrics metrics(cell->font());
        // The cell is sized to its caption in its own font, plus 4 px each way. The expected size
        // is measured at run time because the advance depends on the font actually installed.
        EXPECT_EQ(cell->size(), QSize(metrics.horizontalAdvance(cell->Caption()) + 4, metrics.height() + 4));
        EXPECT_EQ(cell->cursor().shape(), Qt::ArrowCursor);
    }
    for (int p = 1; p <= kPanelCells; ++p) {
        SCOPED_TRACE(p);
        StaticText* cell = AnswerCell(form, p);
        EXPECT_EQ(cell->parentWidget(), Named<QGroupBox>(form, "gbESum"));
        // Twelve cells to a row, 75 px apart, with rows 52 px apart. Cell 20 has remainder 7 and
        // quotient 1, so it stands at 565, 92.
        EXPECT_EQ(cell->pos(), QPoint(40 + 75 * ((p - 1) % 12), 40 + 52 * ((p - 1) / 12)));
        EXPECT_EQ(cell->font().pixelSize(), 32);
        EXPECT_TRUE(cell->font().bold());
        EXPECT_EQ(cell->FontColor(), kBlack);
        EXPECT_EQ(cell->palette().color(QPalette::WindowText), QColor(Qt::black));
        EXPECT_EQ(cell->Tag, p);
        // The hand marks the cells that take clicks; the numbers to be memorised above keep the
        // arrow.
        EXPECT_EQ(cell->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(cell->Caption().size(), 2);
    }
}

TEST_F(Screens, ExampleClicksAreCountedAndReportedAtF1) {
    TForm1& form = h.Form();
    h.Register(kCode, kName);
    // The second click on cell 7 takes its mark away, so only cell 20 is left in the answer line,
    // yet the count is of clicks and not of marks: three.
    h.ClickCell(7);
    h.ClickCell(7);
    h.ClickCell(20);
    EXPECT_EQ(Named<QLineEdit>(form, "edAnswer")->text(), AnswerCell(form, 20)->Caption() + "  ");
    h.Key(Qt::Key_F1);
    EXPECT_EQ(form.Exam().Report()[5], "Число нажатий - 3");
    // F1 reports the example's clicks and then starts the exam from zero, with the mark and the
    // answer line cleared, so nothing from the practice enters the first set.
    EXPECT_EQ(form.Exam().Record().ClickCount, 0);
    EXPECT_EQ(AnswerCell(form, 20)->FontColor(), kBlack);
    EXPECT_TRUE(Named<QLineEdit>(form, "edAnswer")->text().isEmpty());
}

TEST_F(Screens, TestScreenAfterF1) {
    TForm1& form = h.Form();
    h.Register(kCode, kName);
    h.Key(Qt::Key_F1);
    EXPECT_EQ(FrontScreen(form), Named<ScreenPanel>(form, "paTest"));
    // The answer line and PaExample now belong to paTest. The line gets a new place and a font of
    // 43 px instead of 21, while PaExample keeps its rectangle. The bar ends at 724 + 25 = 749,
    // the lower edge of the client area.
    ExpectControls(form, {
                             {"paTask", "paTest", {86, 8, 849, 681}, std::nullopt},
                             {"sbInfo", "paTest", {0, 724, 1028, 25}, std::nullopt},
                             {"edAnswer", "paTest", {88, 64, 905, 40}, Face::Arial, 43, true, ""},
                             {"PaExample", "paTest", {8, 472, 1025, 273}, std::nullopt},
                         });
    // isHidden asks whether the control itself is hidden; isVisible would also be false merely
    // because its parent is not shown.
    EXPECT_TRUE(Named<QPushButton>(form, "bbTest")->isHidden());
    EXPECT_TRUE(Named<QGroupBox>(form, "gbETask")->isHidden());
    EXPECT_TRUE(Named<QTextEdit>(form, "mInstruction")->toPlainText().isEmpty());
    const int lefts[] = {100, 364, 628};
    const int tops[] = {63, 263, 463};
    for (int k = 1; k <= kTargets; ++k) {
        SCOPED_TRACE(k);
        StaticText* cell = StimulusCell(form, k);
        // The stimulus cells have left gbETask for paTask. Their numbering is as in the example,
        // but the grid is wider: k = 5 now stands at 364, 263.
        EXPECT_EQ(cell->parentWidget(), Named<QWidget>(form, "paTask"));
        EXPECT_EQ(cell->pos(), QPoint(lefts[(k - 1) % 3], tops[(k - 1) / 3]));
        EXPECT_EQ(cell->font().family(), FamilyFor(Face::Arial));
        EXPECT_EQ(cell->font().pixelSize(), 120);
        EXPECT_TRUE(cell->font().bold());
        EXPECT_TRUE(cell->isVisible());
        const QFontMetrics metrics(cell->font());
        EXPECT_EQ(cell->size(), QSize(metrics.horizontalAdvance(cell->Caption()) + 4, metrics.height() + 4));
    }
    const auto& panels = Named<StatusPanels>(form, "sbInfo")->Panels();
    // Fatal, because the two panels are indexed right after it.
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[0].width, 600);
    EXPECT_EQ(panels[0].text,
              QString::fromUtf8("Используйте для выбора 9 чисел курсор \"мыши\" и левую клавишу. "
                                "Повторное нажатие отменяет выбор."));
    EXPECT_EQ(panels[1].width, 450);
    EXPECT_EQ(panels[1].text,
              QString::fromUtf8(" После окончания выбора нажмите на клавишу \"Enter-Переход\"."));
}

TEST_F(Screens, AnswerPanelCaptionNamesTheSetAndTheExampleNeverReturns) {
    TForm1& form = h.Form();
    h.Register(kCode, kName);
    h.Key(Qt::Key_F1);
    const QString example = QString::fromUtf8(" Панель ответов. Пример   ");
    for (int n = 1; n <= 3; ++n) {
        // The title during the first exposure is left unchecked; from the second on, a return of
        // the example's caption between two sets would be caught before the exposure ends as well
        // as after it.
        if (n > 1) {
            EXPECT_NE(Named<QGroupBox>(form, "gbESum")->title(), example);
        }
        h.EndExposure();
        EXPECT_NE(Named<QGroupBox>(form, "gbESum")->title(), example);
        // No Return after the third set, so the loop stops in that set's answer phase, where the
        // caption and the window title must both show 3.
        if (n < 3) {
            h.Key(Qt::Key_Return);
        }
    }
    EXPECT_EQ(Named<QGroupBox>(form, "gbESum")->title(), QString::fromUtf8("Панель ответов [3]"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("3"));
    // The status bar stays above the answer panel's lower edge.
    const QObjectList onTest = Named<ScreenPanel>(form, "paTest")->children();
    // A higher index means nearer the front. PaExample reaches down to 472 + 273 = 745 and the bar
    // starts at 724, so they overlap by 21 px and the order decides which one is seen there.
    EXPECT_GT(onTest.indexOf(Named<StatusPanels>(form, "sbInfo")),
              onTest.indexOf(Named<QWidget>(form, "PaExample")));
}

TEST_F(Screens, ClosingMessageIsBlueBoldCentredAndAlone) {
    TForm1& form = h.Form();
    h.Register(kCode, kName);
    h.Key(Qt::Key_F1);
    // Runs through the whole exam, since the closing message appears only after the last set has
    // been entered.
    for (int n = 1; n <= kSets; ++n) {
        h.EndExposure();
        h.Key(Qt::Key_Return);
    }
    EXPECT_EQ(FrontScreen(form), Named<ScreenPanel>(form, "paInstr"));
    EXPECT_TRUE(Named<QPushButton>(form, "bbTest")->isHidden());
    EXPECT_TRUE(Named<QGroupBox>(form, "gbETask")->isHidden());
    // The instruction screen is in front again, but the answer line and the panel stay behind on
    // paTest, so they can't show beside the message.
    EXPECT_EQ(Named<QLineEdit>(form, "edAnswer")->parentWidget(), Named<ScreenPanel>(form, "paTest"));
    EXPECT_EQ(Named<QWidget>(form, "PaExample")->parentWidget(), Named<ScreenPanel>(form, "paTest"));
    EXPECT_EQ(Named<QGroupBox>(form, "gbInstr")->title(), QString::fromUtf8("Инструкция."));
    const QFont font = Named<QTextEdit>(form, "mInstruction")->font();
    EXPECT_EQ(font.family(), FamilyFor(Face::CourierNew));
    EXPECT_EQ(font.pixelSize(), 32);
    EXPECT_TRUE(font.bold());
    EXPECT_EQ(Named<QTextEdit>(form, "mInstruction")->palette().color(QPalette::Text), ToQColor(kBlue));
    const QTextDocument* document = Named<QTextEdit>(form, "mInstruction")->document();
    EXPECT_EQ(document->blockCount(), 6);
    // Alignment belongs to each paragraph and not to the document, so one paragraph left at the
    // default would go unnoticed unless they are walked through.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }
    EXPECT_TRUE(Named<QTextEdit>(form, "mInstruction")->isReadOnly());
    EXPECT_EQ(Named<QTextEdit>(form, "mInstruction")->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(Screens, LargerWindowCentresTheDesignAndDocksTheStatusBar) {
    TForm1& form = h.Form();
    h.Register(kCode, kName);
    h.Key(Qt::Key_F1);
    form.resize(1280, 1001);
    // Half of the extra room on each axis: (1280 - 1028) / 2 = 126 and (1001 - 749) / 2 = 126.
    const QPoint origin(126, 126);
    for (ScreenPanel* screen : {Named<ScreenPanel>(form, "PaPassword"), Named<ScreenPanel>(form, "paInstr"),
                                Named<ScreenPanel>(form, "paTest")}) {
        EXPECT_EQ(screen->geometry(), QRect(0, 0, 1280, 1001));
        EXPECT_EQ(screen->DesignOrigin(), origin);
        for (QObject* child : screen->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            // Children that are not widgets have no geometry, and the bar is not centred with the
            // design: it keeps its height of 25 and takes the full width at the bottom, from 1001
            // - 25 = 976.
            if (widget == nullptr || widget == Named<StatusPanels>(form, "sbInfo")) {
                continue;
            }
            EXPECT_EQ(widget->geometry(), ScreenPanel::DesignGeometry(widget).translated(origin))
                << widget->objectName().toStdString();
        }
    }
    EXPECT_EQ(Named<StatusPanels>(form, "sbInfo")->geometry(), QRect(0, 976, 1280, 25));
    // Going back to the designed size must restore the exact rectangle, which shows that the shift
    // is taken from the design and doesn't add up over several resizes.
    form.resize(kDesignClientSize);
    EXPECT_EQ(Named<QLineEdit>(form, "edAnswer")->geometry(), QRect(88, 64, 905, 40));
}

// Where the cursor of the line stands, in the line's own pixels.
int CursorLeft(const QLineEdit* edit) {
    // The rectangle is in widget coordinates after any scrolling, so with the cursor at position 0
    // a left edge near zero means the beginning of the text is in view.
    return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
}

TEST_F(Screens, ALineLongerThanItsBoxShowsItsFirstNumbers) {
    TForm1& form = h.Form();
    h.Register(kCode, kName);
    // Shared by both screens. QLineEdit puts its cursor at the end when its text is set, and a
    // long line then scrolls to its tail; hence the check after each click that the cursor is back
    // at 0. Each mark adds two digits and two spaces, so 14 marks make 56 characters, beyond the
    // point where either box cuts the line.
    const auto markAndCheck = [&](int marks) {
        auto* line = Named<QLineEdit>(form, "edAnswer");
        for (int p = 1; p <= marks; ++p) {
            h.ClickCell(p);
            EXPECT_EQ(line->cursorPosition(), 0) << p;
        }
        const QFontMetrics metrics(line->font());
        // Long enough to be cut, and its beginning is what is in sight.
        EXPECT_GT(metrics.horizontalAdvance(line->text()), line->width());
        EXPECT_TRUE(line->text().startsWith(AnswerCell(form, 1)->Caption() + "  "));
        // Less than one digit's width from the left edge, which allows for the field's inner
        // margin but not for a scrolled line.
        EXPECT_LT(CursorLeft(line), metrics.horizontalAdvance(QStringLiteral("0")));
    };
    // The example's line is cut from the 10th mark on.
    markAndCheck(14);
    // F1 clears the example's marks, so the same cells can be clicked again from 1; without that,
    // the clicks would unmark them. The exposure has to end before the cells take answers.
    h.Key(Qt::Key_F1);
    h.EndExposure();
    // The test screen's from the 13th.
    markAndCheck(14);
}

TEST_F(Screens, OnTheTestScreenTheEnterButtonIsClearOfTheStatusBar) {
    TForm1& form = h.Form();
    h.Register(kCode, kName);
    h.Key(Qt::Key_F1);
    h.EndExposure();
    auto* enter = Named<QPushButton>(form, "bbEnter");
    auto* bar = Named<StatusPanels>(form, "sbInfo");
    // 13 px above its designed Top 235: its bottom edge meets the bar's top.
    EXPECT_EQ(enter->geometry(), QRect(816, 222, 169, 30));
    // The button, the bar and the answer box have different parents, so their rectangles are
    // brought into the form's coordinates before they are compared.
    const QRect button(enter->mapTo(&form, QPoint(0, 0)), enter->size());
    const QRect barRect(bar->mapTo(&form, QPoint(0, 0)), bar->size());
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height; the
    // added 1 makes touching edges equal.
    EXPECT_EQ(button.bottom() + 1, barRect.top());
    const auto* panel = Named<QGroupBox>(form, "gbESum");
    EXPECT_FALSE(button.intersects(QRect(panel->mapTo(&form, QPoint(0, 0)), panel->size())));
    // Both texts of the bar fit their panels.
    const QFontMetrics metrics(bar->font());
    for (std::size_t i = 0; i < bar->Panels().size(); ++i) {
        EXPECT_LE(metrics.horizontalAdvance(bar->Panels()[i].text), bar->PanelRect(i).width() - 4);
    }
    // The whole button takes the click.
    h.ClickButton(enter);
    // The move to set 2 proves that the click reached the button and was acted on.
    EXPECT_EQ(form.Exam().Record().CurrentSet, 2);
}

// Builds its own harness instead of using Screens, whose SetUp insists on the designed size, and
// shows the window itself.
TEST(MainWindow, OpensMaximisedOverTheScreensAvailableArea) {
    FormHarness h(std::make_unique<FixedOperatorGate>(), false);
    TForm1& form = h.Form();
    form.ShowMaximised();
    // Showing may complete only after the window system has answered, so the sizes are read once
    // the form is visible.
    ASSERT_TRUE(WaitUntil([&form] { return form.isVisible(); }));
    EXPECT_TRUE(form.isMaximized());
    // The area is shrunk by 8 px on each side before the comparison, so a frame that falls short
    // of an edge by up to 8 px still passes.
    const QRect area = form.screen()->availableGeometry();
    // Even where nothing maximises it, the window covers the available area itself.
    EXPECT_TRUE(form.frameGeometry().contains(area.adjusted(8, 8, -8, -8)));
    for (ScreenPanel* screen : {Named<ScreenPanel>(form, "PaPassword"), Named<ScreenPanel>(form, "paInstr"),
                                Named<ScreenPanel>(form, "paTest")}) {
        EXPECT_EQ(screen->geometry(), form.rect());
    }
}

// A point is 1/72 inch, so pixels are points * 96 / 72, rounded to the nearest: 8 gives 10.67 and
// so 11, 16 gives 21.33 and so 21, and 90 gives exactly 120.
TEST(DesignFonts, SizesAreTheCharacterHeightsAt96Dpi) {
    const std::pair<int, int> sizes[] = {{8, 11},  {12, 16}, {14, 19}, {16, 21},
                                         {24, 32}, {32, 43}, {90, 120}};
    for (const auto& [points, pixels] : sizes) {
        EXPECT_EQ(PointsToPixels(points), pixels) << points;
        // The font must carry a pixel size: one set in points would report -1 here, and its height
        // would change with the screen's resolution, breaking the fixed rectangles above.
        EXPECT_EQ(DesignFont(Face::Arial, points).pixelSize(), pixels) << points;
    }
}

} // namespace
} // namespace telvor::testing
