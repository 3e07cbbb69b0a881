/*
 * Runs the window of a number-memory test, from the operator's login through registration,
 * instruction and example to the timed sets and the closing message. Three full-size panels lie on
 * one another and raise() brings up the one in use. exam_ hands out the texts of each set,
 * ShowSetTexts puts them in the cells, clicks recolour cells, and bbEnterClick gives the chosen
 * line back to exam_. Keys arrive through eventFilter and act only while OnKeyDown is set; it is
 * null during an exposure. CreateCells must run before anything that touches the cells.
 */
#include "ui/TELVORKPUnit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QCoreApplication>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QValidator>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "method/scoring.h"
#include "method/selection.h"
#include "results/report.h"
#include "stimuli/number_pool.h"
#include "ui/About.h"
#include "ui/designed_layout.h"
#include "ui/exposure_presentation.h"
#include "ui/exposure_timer.h"
#include "ui/glyph_button.h"
#include "ui/look.h"
#include "ui/operator_messages.h"
#include "ui/screen_geometry.h"
#include "ui/screen_panel.h"
#include "ui/static_text.h"
#include "ui/status_panels.h"

namespace telvor {

namespace {

// Under the closing message, inside the designed client area.
constexpr QRect kSaveErrorOnClosing{8, 600, 1008, 140};

// Each entry becomes a paragraph of its own, with words hyphenated by hand at the breaks.
// FitInstructionFont measures these entries and shrinks the font until the widest fits, so one
// longer entry makes the whole text smaller.
const char* const kInstructionLines[] = {
    "Вы должны выполнить 5 заданий.",
    "",
    "В каждом задании в течение 15 сек Вам будут предъявляться 9 чисел для запоминания (см.",
    "панель [Числа для запоминания. Пример]). Через 15 сек вместо них появиться набор из 36",
    "чисел (см. [Панель ответов. Пример]), включая и 9 чисел, которые предъявлялись ранее",
    "для запоминания.",
    "",
    "Ваша задача - отметить в наборе из 36 чисел ранее предъявленные 9 чисел. Для этого нуж-",
    "ное число \"кликните\" \"мышью\". Повторный \"клик\" отменяет выбор. Выбранные числа при этом",
    "будут отображаться в верхней части экрана. Для окончания выбора нажмите на клавиатуре",
    "клавишу [Enter] или \"мышью\" кнопку [Enter-Переход].",
    "",
    "Используя ниже пример потренируйтесь в выборе нужных чисел.",
    "",
    "В каждом из 5 заданий Вам будут предъявляться новые наборы из 9 и 36 чисел. Важно пра-",
    "вильно отметить нужные 9 чисел, порядок выбора не имеет значения.",
    "",
    "Во время работы вести записи запрещено!",
    "",
    "Если у Вас нет вопросов, нажмите на клавишу [F1] или кнопку [F1-Тест] для начала 1-го",
    "тестового задания.",
};

// The empty entries are the gaps between the messages. Unlike the instruction, these lines are not
// measured for the font; they wrap in the box.
const char* const kClosingLines[] = {
    "", "Тест закончен. Спасибо за работу.",
    "", "Спокойно сидите в кресле, пока не получите новых инструкций от психолога.",
    "", "Внимание! Просьба не разговаривать и не вертеться.",
};

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// bbEnter on the test screen: its bottom (472 + 222 + 30) meets the status bar's top (749 - 25).
constexpr int kTestScreenEnterTop = 222;

// Told to the operator before registration; the examination goes on all the same.
std::string AreaScaleNotice(double scale) {
    // Rounded down, so that a reduced picture is never reported as 100 %: a scale of 0.996 reads
    // 99.
    const int percent = static_cast<int>(std::floor(scale * 100.0));
    // arg() replaces only the %1 mark and leaves the lone percent sign, so a scale of 0.75 reads
    // "75 %".
    return QCoreApplication::translate("OperatorMessages",
                                       "Экран мал: изображение уменьшено до %1 %, размеры стимулов "
                                       "отличаются от методики.")
        .arg(percent)
        .toStdString();
}

// A font colour in the role the control draws its text with; a disabled control
// keeps the platform's greyed text.
void SetForeground(QWidget* widget, QPalette::ColorRole role, ColorValue color) {
    // Starting from the widget's current palette keeps the roles set before, so calls for
    // different roles add up.
    QPalette p = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, role, ToQColor(color));
    }
    widget->setPalette(p);
}

// Taken from the application's palette, not from a widget's, since the widgets inside a group box
// may carry the box's own colour.
ColorValue WindowTextColor() {
    return FromQColor(QGuiApplication::palette().color(QPalette::WindowText));
}

// Password fields show each character as "*".
class StarPasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // The hint's value is the code of the masking character itself, so the character is
        // returned as an int.
        if (hint == SH_LineEdit_PasswordCharacter) {
            return '*';
        }
        // Every other hint must reach the base style, or the field would lose the platform's look
        // and behaviour.
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// C0, DEL and C1: the results file's reader refuses a code or name holding one.
bool IsControlCharacter(QChar c) {
    // The test works on single UTF-16 units: a tab (0x09) is refused, while 0x20 to 0x7E and
    // everything from 0xA0 up, Cyrillic included, passes.
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

// Control characters never enter a field, typed or pasted; the rest of a paste does.
class NoControlCharacters final : public QValidator {
public:
    using QValidator::QValidator;

    // Filters by rewriting the input in place, which QValidator allows, instead of rejecting it.
    // With "ab", a tab and "cd" and the cursor at 5, the field gets "abcd" with the cursor at 4.
    State validate(QString& input, int& pos) const override {
        QString kept;
        kept.reserve(input.size());
        int keptBeforeCursor = 0;
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (IsControlCharacter(input[i])) {
                continue;
            }
            kept += input[i];
            // Only kept characters before the cursor count, so the cursor stays between the same
            // two neighbours after the removal.
            if (i < pos) {
                ++keptBeforeCursor;
            }
        }
        // Text and cursor are written back only when something was dropped, so ordinary typing is
        // left untouched.
        if (kept.size() != input.size()) {
            input = kept;
            pos = keptBeforeCursor;
        }
        // An empty field is acceptable too; BtnEnterClick is where emptiness is checked.
        return Acceptable;
    }
};

// Reduces Qt's keys to the few codes the handlers compare with. Return and the keypad's Enter
// count as one key, and 0 stands for all the rest.
std::uint16_t VirtualKey(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return kKeyEnter;
    case Qt::Key_Escape:
        return kKeyEscape;
    case Qt::Key_F1:
        return kKeyF1;
    default:
        return 0;
    }
}

std::optional<std::chrono::milliseconds> InputEventTime(const QInputEvent& event) {
    // On X11 the X server's milliseconds: kept as they are, they are not on our clock's scale.
    if (event.timestamp() == 0) {
        // No stamp is passed on as "no time", so that it cannot be mistaken for an event at zero
        // milliseconds.
        return std::nullopt;
    }
    return std::chrono::milliseconds(event.timestamp());
}

} // namespace

// The order matters: the panels must exist before the Build methods place controls on them, Timer
// before the presentation that uses it, and all of them before FormCreate, which stops the timer
// and fills the notice.
TForm1::TForm1(const TForm1Deps& deps, QWidget* parent)
    : QWidget(parent), clock_(deps.clock), workstation_(deps.workstation), gate_(deps.gate),
      recorder_(deps.recorder), exam_(deps.clock, deps.random, deps.formats, deps.recorder) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(Text(kIdleCaption));
    setWindowIcon(QIcon(QStringLiteral(":/images/MAINICON.png")));
    SetDesignedFont(this, DesignFont(Face::MsSansSerif, 8));
    resize(kDesignClientSize);

    PaPassword = new ScreenPanel(this);
    PaPassword->setObjectName(QStringLiteral("PaPassword"));
    paInstr = new ScreenPanel(this);
    paInstr->setObjectName(QStringLiteral("paInstr"));
    paTest = new ScreenPanel(this);
    paTest->setObjectName(QStringLiteral("paTest"));
    // Must come before BuildInstructionScreen, whose last loop also sets the focus policy of
    // BtnEnter and BtnExit.
    BuildEntryScreen();
    BuildInstructionScreen();
    BuildTestScreen();

    Timer = new ExposureTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->SetInterval(kExposure);
    connect(Timer, &ExposureTimer::Tick, this, &TForm1::TimerTimer);
    presentation_ = new ExposurePresentation(*this, *Timer, clock_, workstation_, exam_,
                                             [this] { return RenderAnswerFrame(); });

    // The window sees every key before the focused control (key preview).
    qApp->installEventFilter(this);
    FormCreate();
}

TForm1::~TForm1() {
    // A check still running refers to this window; its answer is dropped with the window.
    if (gateCheck_.joinable()) {
        // A joinable std::thread must not be destroyed, and the worker uses gate_ and this, so the
        // window waits here for a slow check to end.
        gateCheck_.join();
    }
    // A window destroyed without closing still gives the workstation back; no one is asked.
    CloseExamination(false);
}

// One pair of fields serves twice: first for the operator's name and password, then, once
// GateChecked has renamed the boxes and unmasked the second field, for the subject's code and
// name. Fields and buttons start hidden.
void TForm1::BuildEntryScreen() {
    const QFont entryFont = DesignFont(Face::MsSansSerif, 12);

    GroupBoxUser = new QGroupBox(Text("Введите имя пользователя"));
    GroupBoxUser->setObjectName(QStringLiteral("GroupBoxUser"));
    SetDesignedFont(GroupBoxUser, entryFont);
    SetForeground(GroupBoxUser, QPalette::WindowText, kMaroon);
    PaPassword->Place(GroupBoxUser, {303, 208, 338, 73});
    GroupBoxUser->hide();

    EditUser = new QLineEdit(GroupBoxUser);
    EditUser->setObjectName(QStringLiteral("EditUser"));
    SetDesignedFont(EditUser, entryFont);
    SetForeground(EditUser, QPalette::Text, kBlack);
    PlaceDesigned(EditUser, {16, 28, 305, 28});
    EditUser->setValidator(new NoControlCharacters(EditUser));

    GroupBoxPasswrd = new QGroupBox(Text("Введите пароль"));
    GroupBoxPasswrd->setObjectName(QStringLiteral("GroupBoxPasswrd"));
    SetDesignedFont(GroupBoxPasswrd, entryFont);
    SetForeground(GroupBoxPasswrd, QPalette::WindowText, kMaroon);
    PaPassword->Place(GroupBoxPasswrd, {303, 296, 338, 73});
    GroupBoxPasswrd->hide();

    EditPassword = new QLineEdit(GroupBoxPasswrd);
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    SetDesignedFont(EditPassword, entryFont);
    SetForeground(EditPassword, QPalette::Text, kBlack);
    PlaceDesigned(EditPassword, {16, 28, 305, 28});
    EditPassword->setValidator(new NoControlCharacters(EditPassword));
    auto* passwordStyle = new StarPasswordStyle;
    // QWidget::setStyle does not take ownership of the style; as a child of the field it is
    // deleted together with it.
    passwordStyle->setParent(EditPassword);
    EditPassword->setStyle(passwordStyle);
    EditPassword->setEchoMode(QLineEdit::Password);

    BtnEnter = new GlyphButton(Text("Enter - Ввод"), QStringLiteral(":/images/btn_enter.png"),
                               QStringLiteral(":/images/btn_enter_disabled.png"), 12, nullptr);
    BtnEnter->setObjectName(QStringLiteral("BtnEnter"));
    SetDesignedFont(BtnEnter, entryFont);
    PaPassword->Place(BtnEnter, {272, 408, 145, 33});
    BtnEnter->hide();
    connect(BtnEnter, &QPushButton::clicked, this, [this] { BtnEnterClick(); });

    BtnExit = new GlyphButton(Text("Esc - Выход"), QStringLiteral(":/images/btn_exit.png"),
                              QStringLiteral(":/images/btn_exit_disabled.png"), 8, nullptr);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));
    SetDesignedFont(BtnExit, entryFont);
    PaPassword->Place(BtnExit, {528, 408, 145, 33});
    BtnExit->hide();
    connect(BtnExit, &QPushButton::clicked, this, [this] { BtnExitClick(); });

    // What the operator must know before an examination can start (the results folder, the gate).
    lbNotice = new QLabel;
    lbNotice->setObjectName(QStringLiteral("lbNotice"));
    SetDesignedFont(lbNotice, DesignFont(Face::MsSansSerif, 12, true));
    SetForeground(lbNotice, QPalette::WindowText, kMaroon);
    lbNotice->setWordWrap(true);
    lbNotice->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    PaPassword->Place(lbNotice, {120, 96, 788, 96});
    lbNotice->hide();

    setTabOrder(EditUser, EditPassword);
}

void TForm1::BuildInstructionScreen() {
    gbInstr = new QGroupBox(Text(" Инструкция "));
    gbInstr->setObjectName(QStringLiteral("gbInstr"));
    SetDesignedFont(gbInstr, DesignFont(Face::Arial, 14));
    SetForeground(gbInstr, QPalette::WindowText, kMaroon);
    paInstr->Place(gbInstr, {8, 2, 1008, 261});

    mInstruction = new QTextEdit(gbInstr);
    mInstruction->setObjectName(QStringLiteral("mInstruction"));
    PlaceDesigned(mInstruction, {8, 24, 990, 228});
    SetDesignedFont(mInstruction, DesignFont(Face::CourierNew, 14));
    QPalette memoPalette = mInstruction->palette();
    // Its text and scroll bar are not in the group box's maroon.
    memoPalette.setColor(QPalette::Text, ToQColor(WindowTextColor()));
    memoPalette.setColor(QPalette::WindowText, ToQColor(WindowTextColor()));
    memoPalette.setColor(QPalette::Base, Qt::white);
    mInstruction->setPalette(memoPalette);
    mInstruction->setReadOnly(true);
    mInstruction->setAcceptRichText(false);
    mInstruction->setLineWrapMode(QTextEdit::WidgetWidth);
    // With the bar present all the time the text width stays constant. FitInstructionFont
    // subtracts the bar's width, and PlaceCursorOnInstruction aims at the bar.
    mInstruction->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mInstruction->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A click can give the box the keyboard for scrolling, but Tab does not stop on it.
    mInstruction->setFocusPolicy(Qt::ClickFocus);
    QStringList lines;
    for (const char* line : kInstructionLines) {
        lines << Text(line);
    }
    mInstruction->setPlainText(lines.join(QLatin1Char('\n')));

    gbETask = new QGroupBox(Text("  Числа для запоминания. Пример  "));
    gbETask->setObjectName(QStringLiteral("gbETask"));
    SetDesignedFont(gbETask, DesignFont(Face::Arial, 12, true));
    SetForeground(gbETask, QPalette::WindowText, kMaroon);
    paInstr->Place(gbETask, {416, 288, 297, 169});

    bbTest = new QPushButton(Text("F1-Тест"));
    bbTest->setObjectName(QStringLiteral("bbTest"));
    SetDesignedFont(bbTest, DesignFont(Face::MsSansSerif, 12, true));
    SetForeground(bbTest, QPalette::ButtonText, kMaroon);
    bbTest->setCursor(Qt::PointingHandCursor);
    paInstr->Place(bbTest, {902, 275, 113, 30});
    connect(bbTest, &QPushButton::clicked, this, [this] { bbTestClick(); });

    edAnswer = new QLineEdit;
    edAnswer->setObjectName(QStringLiteral("edAnswer"));
    SetDesignedFont(edAnswer, DesignFont(Face::Arial, 16, true));
    SetForeground(edAnswer, QPalette::Text, WindowTextColor());
    QPalette answerPalette = edAnswer->palette();
    // With the window's colour as its base and no frame, the line reads as plain text on the
    // panel, not as a field to type in.
    answerPalette.setColor(QPalette::Base, answerPalette.color(QPalette::Window));
    edAnswer->setPalette(answerPalette);
    edAnswer->setFrame(false);
    edAnswer->setReadOnly(true);
    // Only the clicks write this line; it never holds the keyboard.
    edAnswer->setFocusPolicy(Qt::NoFocus);
    paInstr->Place(edAnswer, {40, 296, 329, 20});

    // The example and the test share this one panel. MoveToTestLayout later moves it to the test
    // screen together with its cells and bbEnter, so whatever is set here holds for both.
    PaExample = new QWidget;
    PaExample->setObjectName(QStringLiteral("PaExample"));
    PaExample->setAutoFillBackground(true);
    paInstr->Place(PaExample, {8, 472, 1025, 273});

    gbESum = new QGroupBox(Text(" Панель ответов. Пример   "), PaExample);
    gbESum->setObjectName(QStringLiteral("gbESum"));
    SetDesignedFont(gbESum, DesignFont(Face::Arial, 12, true));
    SetForeground(gbESum, QPalette::WindowText, kMaroon);
    PlaceDesigned(gbESum, {22, 0, 961, 217});

    bbEnter = new QPushButton(Text("Enter - Переход"), PaExample);
    bbEnter->setObjectName(QStringLiteral("bbEnter"));
    SetDesignedFont(bbEnter, DesignFont(Face::MsSansSerif, 12, true));
    SetForeground(bbEnter, QPalette::ButtonText, kMaroon);
    bbEnter->setCursor(Qt::PointingHandCursor);
    PlaceDesigned(bbEnter, {816, 235, 169, 30});
    // Disabled while the example is tried out: its click ends a set, and no set runs before F1.
    // TimerTimer enables it for each answer phase.
    bbEnter->setEnabled(false);
    connect(bbEnter, &QPushButton::clicked, this, [this] { bbEnterClick(); });

    // Under the closing message (or, before the test, beside the example): what the
    // operator must know about the saving.
    lbSaveError = new QLabel;
    lbSaveError->setObjectName(QStringLiteral("lbSaveError"));
    SetDesignedFont(lbSaveError, DesignFont(Face::MsSansSerif, 12, true));
    SetForeground(lbSaveError, QPalette::WindowText, kRed);
    lbSaveError->setWordWrap(true);
    lbSaveError->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    paInstr->Place(lbSaveError, kSaveErrorOnClosing);
    lbSaveError->hide();

    // Keys act only through the key routing: no button takes the keyboard focus.
    for (QPushButton* button :
         {static_cast<QPushButton*>(BtnEnter), static_cast<QPushButton*>(BtnExit), bbTest, bbEnter}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
    }
}

void TForm1::BuildTestScreen() {
    // Holds the large stimulus numbers. It stays empty until MoveToTestLayout brings the example's
    // cells over.
    paTask = new QWidget;
    paTask->setObjectName(QStringLiteral("paTask"));
    paTest->Place(paTask, {86, 8, 849, 681});

    sbInfo = new StatusPanels(nullptr);
    sbInfo->setObjectName(QStringLiteral("sbInfo"));
    sbInfo->SetPanels({
        {600, Text("Используйте для выбора 9 чисел курсор \"мыши\" и левую клавишу. Повторное нажатие "
                   "отменяет выбор.")},
        {450, Text(" После окончания выбора нажмите на клавишу \"Enter-Переход\".")},
    });
    // This height of 25 is part of the sum behind kTestScreenEnterTop; a change here needs one
    // there.
    paTest->DockBottom(sbInfo, 25);
    sbInfo->hide();
}

// --- handlers ------------------------------------------------------------------

void TForm1::FormCreate() {
    // winId() forces the native window into being before the first show. The workstation needs its
    // handle, and eventFilter can only recognise the window's keys once windowHandle() is not
    // null.
    workstation_.AttachMainWindow({static_cast<std::uintptr_t>(winId()), this});
    workstation_.PlayResourceSound("ID_START");
    // The layout for the operator's name and password; GateChecked selects another for the
    // subject's data once the gate opens.
    workstation_.SelectKeyboardLayout("00000409");
    Timer->Stop();
    PaPassword->raise();
    workstation_.InstallWindowMenu([this] { FormSysCommand(kAboutCommand); });
    workstation_.SetRightClickOpensMenu([this] { return RightClickOpensMenu(); });
    workstation_.HideTaskbar();
    // No registration wait is passed yet: the recorder is asked about its readiness only when the
    // gate has opened.
    RefreshNotice(std::nullopt);
}

void TForm1::FormShow() {}

void TForm1::FormClose() {
    CloseExamination(true);
}

// Reached both from closeEvent and from the destructor. closed_ lets the work run once, so after a
// normal close the destructor's call does nothing.
void TForm1::CloseExamination(bool mayAsk) {
    if (closed_) {
        return;
    }
    // Set before anything else, because the warning below runs its own event loop: a gate answer
    // delivered there finds closed_ and is dropped by GateChecked.
    closed_ = true;
    Timer->Stop();
    workstation_.ShowTaskbar();
    presentation_->End();
    exam_.Closing();
    // Read after exam_.Closing(), so that a fault arising in that last step is told as well.
    const std::optional<RecorderFault> unsaved = recorder_.LastError();
    if (AboutBox) {
        AboutBox->hide();
    }
    if (unsaved && mayAsk && dialogsEnabled_) {
        // Told before the program ends: the journal is all that is left of the examination.
        workstation_.SetCursorShown(true);
        QMessageBox::warning(this, Text("TELVOR-Quent"), RecorderFaultMessage(*unsaved));
    }
}

// The stage decides what a key does. Escape leaves the program only from the entry screen; during
// the instruction and the test it does nothing, and Enter does nothing during the instruction.
void TForm1::FormKeyDown(std::uint16_t key, Qt::KeyboardModifiers) {
    switch (ExamStage()) {
    case kStageStart:
    case kStageRegistration:
        // The blank start screen takes no Enter: the About box's OK reveals the fields first.
        if (key == kKeyEnter && !GroupBoxUser->isHidden()) {
            BtnEnterClick();
        } else if (key == kKeyEscape) {
            BtnExitClick();
        }
        break;
    case kStageInstruction:
        if (key == kKeyF1) {
            bbTestClick();
        }
        break;
    case kStageTest:
        if (key == kKeyEnter) {
            bbEnterClick();
        }
        break;
    default:
        break;
    }
}

// Serves both uses of the entry fields. While exam_ is registering, the texts are the subject's
// and lead to the instruction screen; before that they are the operator's and go to the gate.
void TForm1::BtnEnterClick() {
    const QString user = EditUser->text();
    const QString password = EditPassword->text();
    if (exam_.Registering()) {
        // Either field being empty stops the registration and moves the focus to the second one,
        // so Enter after typing the code leads on to the name.
        if (user.isEmpty() || password.isEmpty()) {
            EditPassword->setFocus();
            return;
        }
        // Asked anew at each attempt, so once the folder is usable again the next Enter goes
        // through, and RefreshNotice takes the old message away.
        const std::optional<FolderFault> wait = recorder_.ReadyForRegistration();
        RefreshNotice(wait);
        if (wait) {
            // No examination could be kept now: registration waits.
            return;
        }
        const SetTexts example =
            exam_.RegistrationAccepted(user.toStdString(), password.toStdString(), ScreenRecordOf(*this));
        // The cells are made here, once, before ShowSetTexts writes the example into them; it
        // follows their pointers without a check.
        CreateCells();
        edAnswer->clear();
        ShowSetTexts(example);
        paInstr->raise();
        workstation_.MoveMouseTo(0, 0);
        exam_.InstructionShown();
        PlaceCursorOnInstruction();
        // A journal that could not be started is told now, while the operator is still there,
        // in the free space left of the example's numbers.
        lbSaveError->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        paInstr->Place(lbSaveError, {8, 322, 400, 140});
        ShowSaveError();
        return;
    }
    // gateCheck_ stays joinable until GateChecked joins it. Assigning a new thread over a joinable
    // one would call std::terminate.
    if (gateCheck_.joinable()) {
        return; // the attempt before is still being checked
    }
    // Kept apart from the field, which the operator may edit during the check, so that GatePassed
    // gets the name that was actually checked.
    gateUser_ = user.toStdString();
    if (gate_.CheckIsSlow()) {
        // A password hash takes a moment: the window keeps answering meanwhile.
        BtnEnter->setEnabled(false);
        // Keys pressed after this Enter may be meant for the fields that follow, so they are held
        // back until the answer is known.
        holdKeys_ = true;
        typedDuringCheck_ = false;
        // The worker gets its own copies of the texts and touches no widget. Its answer is queued
        // to the window's thread, where GateChecked may change the controls.
        gateCheck_ = std::thread([this, u = user.toStdString(), p = password.toStdString()] {
            const bool opened = gate_.Check(u, p);
            QMetaObject::invokeMethod(this, [this, opened] { GateChecked(opened); }, Qt::QueuedConnection);
        });
        return;
    }
    // A quick check takes the same way out as a slow one; with no thread started, GateChecked
    // skips the join.
    GateChecked(gate_.Check(user.toStdString(), password.toStdString()));
}

// The common end of every gate check, run in the window's thread. It ends the worker, sets up
// either another try or the registration, and only then lets the held keys through.
void TForm1::GateChecked(bool opened) {
    if (gateCheck_.joinable()) {
        // Posting the answer is the worker's last step, so this wait is short. It also makes
        // gateCheck_ ready for the next attempt.
        gateCheck_.join();
    }
    BtnEnter->setEnabled(true);
    holdKeys_ = false;
    if (closed_) {
        heldKeys_.clear();
        return;
    }
    // Both flags are read and reset in one step, so nothing from this attempt can steer the focus
    // in the next.
    const bool focusUser = std::exchange(focusUserWhenChecked_, false);
    const bool typed = std::exchange(typedDuringCheck_, false);
    if (!opened) {
        // What the operator typed meanwhile stays where it was typed.
        if (!typed) {
            // Only the password is cleared; the name stays, so a mistyped password needs just that
            // field again.
            EditPassword->clear();
            EditPassword->setFocus();
            if (focusUser) {
                EditUser->setFocus(); // the About box's OK ends there
            }
        }
        RefreshNotice(std::nullopt);
    } else {
        workstation_.SelectKeyboardLayout("00000419");
        // Must precede ReplayHeldKeys: an Enter among the held keys has to find the examination
        // registering, not waiting at the gate.
        exam_.GatePassed(gateUser_);
        EditPassword->setEchoMode(QLineEdit::Normal);
        EditPassword->clear();
        EditUser->clear();
        EditUser->setFocus();
        GroupBoxUser->setTitle(Text("Введите код обследуемого"));
        GroupBoxPasswrd->setTitle(Text("Введите Фамилию И.О. обследуемого"));
        // Said now, not first when the subject's names have been typed.
        RefreshNotice(recorder_.ReadyForRegistration());
    }
    // Comes last, when the fields are cleared, renamed and focused, so the held keys land in the
    // field they now belong to.
    ReplayHeldKeys();
}

// Lets keys reach the fields at once although a check is still running. The wish to end in the
// name field is noted only when there is such a check; otherwise the flag stays false.
void TForm1::OperatorTypesDuringGateCheck() {
    focusUserWhenChecked_ = GateChecking();
    holdKeys_ = false;
}

// Returns true when the event is taken away from the window. The caller passes only key presses,
// key releases and mouse presses, and the cast below relies on that.
bool TForm1::HeldForGate(QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        // A click means that the operator is already at work in the window, so a refused check
        // will neither clear the password nor move the focus.
        typedDuringCheck_ = true;
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
        return false; // leaving waits for nothing
    }
    // Turns the holding on again after OperatorTypesDuringGateCheck has ended it: the text typed
    // so far went into the fields, but this Enter and what follows must wait for the answer.
    if (event->type() == QEvent::KeyPress && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        holdKeys_ = true;
    }
    if (!holdKeys_) {
        typedDuringCheck_ = true;
        return false;
    }
    // Qt keeps the event only until its delivery is over, so a copy is stored.
    heldKeys_.emplace_back(key->clone());
    return true;
}

// Sends the keys to the window's handle, the way real ones come, so that eventFilter and the
// focused field both see them.
void TForm1::ReplayHeldKeys() {
    std::vector<std::unique_ptr<QKeyEvent>> held;
    // The list is emptied into a local one first, because a replayed key can add to heldKeys_
    // again. With Enter and "a" held, Enter may start a new check, and "a" then goes back into the
    // member during this loop.
    held.swap(heldKeys_);
    for (const std::unique_ptr<QKeyEvent>& key : held) {
        // An Enter among them may start another check: the keys after it then wait again.
        QCoreApplication::sendEvent(windowHandle(), key.get());
    }
}

void TForm1::BtnExitClick() {
    // Goes through closeEvent, so the button, Escape and the window's own close all end in
    // CloseExamination.
    close();
}

// Goes from the example to the first exposure. The layout, texts and colours are made ready before
// ShowStimulus; its returned onset time is kept, and exam_ is told of it only after Arm().
void TForm1::bbTestClick() {
    const SetTexts first = exam_.TestStarted();
    lbSaveError->hide(); // for the operator; told again on the closing screen
    MoveToTestLayout();
    // The cells are the ones used in the example, so red marks from the practice would otherwise
    // remain.
    ClearMarks();
    bbTest->hide();
    gbETask->hide();
    mInstruction->clear();
    // With no handler set, Enter cannot end the set while the numbers are still being shown.
    // TimerTimer sets it again.
    OnKeyDown = nullptr;
    ShowSetTexts(first);
    paTest->raise();
    presentation_->Begin();
    const ClockTime onset = presentation_->ShowStimulus();
    presentation_->Arm();
    workstation_.SetCursorShown(false);
    setWindowTitle(QStringLiteral("1"));
    exam_.ExposureBegan(onset, presentation_->OnsetRefresh());
}

// Ends an exposure and opens the answer phase when the timer ticks. The real controls are brought
// to the state of the shown frame before Retire(), so any change of look here must also be made in
// RenderAnswerFrame.
void TForm1::TimerTimer() {
    // The prepared frame out; the steps below leave the screen as that frame shows it.
    presentation_->ShowAnswer();
    bbEnter->setEnabled(true);
    ClearMarks();
    paTask->hide();
    PaExample->show();
    edAnswer->clear();
    edAnswer->show();
    sbInfo->show();
    exam_.AnswerPhaseBegan();
    OnKeyDown = &TForm1::FormKeyDown;
    // The focused control receives the keys as well, so the focus goes to the test screen and does
    // not stay in an entry field.
    paTest->setFocus();
    gbESum->setTitle(AnswerPanelCaption());
    workstation_.SetCursorShown(true);
    // The method's point of the answer panel, wherever the designed area stands.
    const DevicePoint onPanel = DesignedPointOnScreen(Placement(), 505, 672);
    // Clamped before the cast, since a point on a screen left of the main one is negative: -40
    // would turn into 65496 as a 16-bit number.
    workstation_.MoveMouseTo(static_cast<std::uint16_t>(std::clamp(onPanel.x, 0, 65535)),
                             static_cast<std::uint16_t>(std::clamp(onPanel.y, 0, 65535)));
    presentation_->Retire();
}

// Reached by click or by Enter. exam_ takes the line of chosen numbers and returns the next set's
// texts, or nothing after the last set, which leads to the closing message.
void TForm1::bbEnterClick() {
    const std::optional<SetTexts> next = exam_.SetFinished(edAnswer->text().toStdString(), inputEvent_);
    // Dropped at once, so that a later set cannot be finished with the time of this click or key.
    inputEvent_.reset();
    if (next) {
        ShowSetTexts(*next);
        bbEnter->setEnabled(false);
        sbInfo->hide();
        paTask->show();
        PaExample->hide();
        edAnswer->clear();
        edAnswer->hide();
        const ClockTime onset = presentation_->ShowStimulus();
        workstation_.SetCursorShown(false);
        presentation_->Arm();
        // Keys stay dead until the next tick. Changing the pointer is harmless even though this
        // call may itself have come through it.
        OnKeyDown = nullptr;
        setWindowTitle(QString::number(exam_.Record().CurrentSet));
        exam_.ExposureBegan(onset, presentation_->OnsetRefresh());
        return;
    }

    Timer->Stop();
    setWindowTitle(Text(kIdleCaption));
    exam_.TestEnded();
    workstation_.PlayResourceSound("ID_Finish");
    ShowClosingMessage();
    presentation_->End();
    exam_.TestFinished();
    // Undoes the left alignment and the place beside the example that BtnEnterClick gave this
    // label.
    lbSaveError->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    paInstr->Place(lbSaveError, kSaveErrorOnClosing);
    // Asked after TestFinished(), so that a fault in that step is shown too.
    ShowSaveError();
}

// The colour is the mark itself: red is chosen, black is not, and a second click undoes the first.
// The line must be rebuilt after the change of colour, and exam_ is told the new state, not the
// old.
void TForm1::stENum1Click(StaticText* sender) {
    sender->SetFontColor(sender->FontColor() == kBlack ? kRed : kBlack);
    RebuildSelection();
    exam_.CellToggled(sender->Tag, sender->FontColor() == kRed);
}

void TForm1::FormSysCommand(unsigned command) {
    // Does nothing without an About box or while it is already open.
    if (command == kAboutCommand && AboutBox && !AboutBox->isVisible()) {
        AboutBox->show();
    }
}

// --- screen operations -----------------------------------------------------------

void TForm1::CreateCells() {
    // Cells are numbered from 1, and the number is also their Tag; slot 0 of the array is not
    // filled.
    for (int k = 1; k <= kTargets; ++k) {
        auto* cell = new StaticText(gbETask);
        cell->setObjectName(QStringLiteral("StimulusCells[%1]").arg(k));
        SetDesignedFont(cell, DesignFont(Face::Arial, 24, true));
        cell->SetFontColor(WindowTextColor());
        cell->Tag = k;
        // Three cells to a row: k = 5 is column 1 of row 1 counted from 0, which gives (52 + 76,
        // 29 + 42) = (128, 71).
        MoveDesigned(cell, QPoint(52 + 76 * ((k - 1) % 3), 29 + 42 * ((k - 1) / 3)));
        cell->show();
        StimulusCells[k] = cell;
    }
    for (int p = 1; p <= kPanelCells; ++p) {
        auto* cell = new StaticText(gbESum);
        cell->setObjectName(QStringLiteral("AnswerCells[%1]").arg(p));
        SetDesignedFont(cell, DesignFont(Face::Arial, 24, true));
        cell->SetFontColor(kBlack);
        // The same scheme with kCellsPerRow to a row: cell 1 stands at (40, 40), and the first
        // cell of the second row at (40, 92).
        MoveDesigned(cell, QPoint(40 + 75 * ((p - 1) % kCellsPerRow), 40 + 52 * ((p - 1) / kCellsPerRow)));
        connect(cell, &StaticText::Click, this, &TForm1::stENum1Click);
        // stENum1Click passes this number to exam_, so it must match the cell's place in
        // AnswerCells.
        cell->Tag = p;
        cell->setCursor(Qt::PointingHandCursor);
        cell->show();
        AnswerCells[p] = cell;
    }
}

void TForm1::MoveToTestLayout() {
    // The example's cells are reused at test size, so ShowSetTexts needs no second set. Cell 9 is
    // column 2 of row 2 and goes to (100 + 528, 63 + 400) = (628, 463).
    for (int k = 1; k <= kTargets; ++k) {
        StaticText* cell = StimulusCells[k];
        QFont large = cell->font();
        large.setPixelSize(PointsToPixels(90));
        SetDesignedFont(cell, large);
        cell->setParent(paTask);
        MoveDesigned(cell, QPoint(100 + 264 * ((k - 1) % 3), 63 + 200 * ((k - 1) / 3)));
        // setParent() hides a widget, so each cell has to be shown again.
        cell->show();
    }
    paTest->Place(edAnswer, {88, 64, 905, 40});
    edAnswer->hide();
    QFont answerFont = edAnswer->font();
    answerFont.setPixelSize(PointsToPixels(32));
    SetDesignedFont(edAnswer, answerFont);
    edAnswer->clear();
    // Put on the other panel at the same designed place it had on the instruction screen.
    paTest->Place(PaExample, ScreenPanel::DesignGeometry(PaExample));
    // Its designed place (Top 235) puts the lower 13 px under the status bar: 13 px up,
    // it ends where the bar begins and stays clear of the answer panel above it.
    PlaceDesigned(bbEnter, {816, kTestScreenEnterTop, 169, 30});
    PaExample->hide();
    // The answer panel's lower edge reaches below the status bar's top: keep the bar in sight.
    sbInfo->raise();
}

void TForm1::ShowClosingMessage() {
    bbEnter->hide();
    bbTest->hide();
    gbETask->hide();
    edAnswer->hide();
    paInstr->raise();
    gbInstr->setTitle(Text("Инструкция."));
    mInstruction->clear();
    SetDesignedFont(mInstruction, DesignFont(Face::CourierNew, 24, true));
    // The text alone: the scroll bar keeps its own colours.
    QPalette closingPalette = mInstruction->palette();
    closingPalette.setColor(QPalette::Text, ToQColor(kBlue));
    mInstruction->setPalette(closingPalette);
    QStringList lines;
    for (const char* line : kClosingLines) {
        lines << Text(line);
    }
    mInstruction->setPlainText(lines.join(QLatin1Char('\n')));
    // Alignment belongs to the text blocks, so it is set after setPlainText, which replaces the
    // blocks, and over the whole document.
    QTextCursor all(mInstruction->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    all.mergeBlockFormat(centred);
}

// --- helpers ---------------------------------------------------------------------

void TForm1::RefreshNotice(const std::optional<FolderFault>& wait) {
    // Remembered so that ApplyAreaScale can write the notice again after a resize without asking
    // the recorder.
    wait_ = wait;
    const double scale = DesignScale(this);
    const std::optional<std::string> scaled =
        scale < 1.0 ? std::optional<std::string>(AreaScaleNotice(scale)) : std::nullopt;
    std::string startup = StartupMessage(recorder_.Startup()).toStdString();
    if (const std::optional<RecoveryReport> recovery = recorder_.Recovery()) {
        startup += (startup.empty() ? "" : " ") + RecoveryNotice(*recovery).toStdString();
    }
    const std::optional<std::string> waits =
        wait ? std::optional<std::string>(FolderFaultMessage(*wait).toStdString()) : std::nullopt;
    // The parts go one to a line in the order startup, gate, wait, scale. Empty parts are skipped,
    // and so is one whose text already stands in the lines before it.
    std::string text;
    for (const std::optional<std::string>& part :
         {std::optional<std::string>(startup), gate_.Problem(), waits, scaled}) {
        // A recorder may tell the same problem in its notice and in its wait.
        if (part && !part->empty() && text.find(*part) == std::string::npos) {
            text += (text.empty() ? "" : "\n") + *part;
        }
    }
    lbNotice->setText(QString::fromStdString(text));
    lbNotice->setVisible(!text.empty());
}

// With no fault the text becomes empty and the label is hidden, which also removes a message shown
// earlier.
void TForm1::ShowSaveError() {
    const QString error = recorder_.LastError() ? RecorderFaultMessage(*recorder_.LastError()) : QString();
    lbSaveError->setText(error);
    lbSaveError->setVisible(!error.isEmpty());
}

// Used for the drawn frame and for the real panel alike, so both carry the same number: set 3 ends
// in "[3]".
QString TForm1::AnswerPanelCaption() const {
    return Text("Панель ответов [") + QString::number(exam_.Record().CurrentSet) + QLatin1Char(']');
}

// Draws the answer screen into an image while the stimulus is still to be seen, so that ShowAnswer
// has a finished frame to put out. Everything changed for the drawing is saved first and restored
// at the end.
QImage TForm1::RenderAnswerFrame() {
    // What the answer phase changes inside the hidden answer panel is set for the drawing
    // and set back: hidden, it shows nothing now, and the tick's steps set it for good.
    const bool enterEnabled = bbEnter->isEnabled();
    const QString caption = gbESum->title();
    // One longer than the number of cells, because the cells count from 1.
    std::array<ColorValue, kPanelCells + 1> colours{};
    for (int p = 1; p <= kPanelCells; ++p) {
        colours[static_cast<std::size_t>(p)] = AnswerCells[p]->FontColor();
    }
    const QString selection = edAnswer->text();
    bbEnter->setEnabled(true);
    ClearMarks();
    edAnswer->clear();
    gbESum->setTitle(AnswerPanelCaption());

    QImage frame(DeviceSize(*this), QImage::Format_RGB32);
    // The image is sized in device pixels; with the ratio set, the painter takes the widgets' own
    // logical positions.
    frame.setDevicePixelRatio(devicePixelRatioF());
    // A new QImage has undefined contents, and the controls do not cover all of it.
    frame.fill(palette().color(QPalette::Window));
    {
        // The inner block ends the painter before the controls are set back and the image is
        // returned.
        QPainter painter(&frame);
        const QPoint at = paTest->pos();
        // Only the background is drawn here, without the children, because some of them must be
        // shown differently from their present state.
        paTest->render(&painter, at, QRegion(), QWidget::DrawWindowBackground);
        // The test screen's controls from the bottom up, as the answer phase shows them.
        for (QObject* child : paTest->children()) {
            auto* control = qobject_cast<QWidget*>(child);
            if (control == nullptr || control->isWindow()) {
                continue;
            }
            const bool answerPhase = control == PaExample || control == edAnswer || control == sbInfo;
            // isHidden() asks for a control's own flag; isVisible() would also be false when only
            // a parent is hidden. The stimulus panel is left out, and the three answer controls
            // count as shown although they are hidden now.
            const bool shown = control != paTask && (answerPhase || !control->isHidden());
            if (shown) {
                control->render(&painter, at + control->pos(), QRegion(),
                                QWidget::DrawWindowBackground | QWidget::DrawChildren);
            }
        }
    }

    bbEnter->setEnabled(enterEnabled);
    for (int p = 1; p <= kPanelCells; ++p) {
        AnswerCells[p]->SetFontColor(colours[static_cast<std::size_t>(p)]);
    }
    edAnswer->setText(selection);
    gbESum->setTitle(caption);
    return frame;
}

// Cells count from 1 and the texts from 0, so cell 1 takes entry 0. Colours are left alone: marks
// of the set before need ClearMarks.
void TForm1::ShowSetTexts(const SetTexts& texts) {
    for (int k = 1; k <= kTargets; ++k) {
        StimulusCells[k]->SetCaption(QString::fromStdString(texts.stimulus[static_cast<std::size_t>(k - 1)]));
    }
    for (int p = 1; p <= kPanelCells; ++p) {
        AnswerCells[p]->SetCaption(QString::fromStdString(texts.answer[static_cast<std::size_t>(p - 1)]));
    }
}

// Leaves the line in edAnswer as it is; callers empty that themselves.
void TForm1::ClearMarks() {
    for (int p = 1; p <= kPanelCells; ++p) {
        AnswerCells[p]->SetFontColor(kBlack);
    }
}

// Builds the whole line anew from the colours at each click, so taking a number back needs no
// search in the old text.
void TForm1::RebuildSelection() {
    std::array<bool, kPanelCells> marked{};
    std::array<std::string, kPanelCells> texts{};
    for (int p = 1; p <= kPanelCells; ++p) {
        marked[static_cast<std::size_t>(p - 1)] = AnswerCells[p]->FontColor() == kRed;
        texts[static_cast<std::size_t>(p - 1)] = AnswerCells[p]->Caption().toStdString();
    }
    edAnswer->setText(QString::fromStdString(RebuildSelectionLine(marked, texts)));
    // A longer line than the box shows its first numbers, as the subject chose them.
    edAnswer->setCursorPosition(0);
}

void TForm1::PlaceCursorOnInstruction() {
    // (980, 60) of the text box's client area, which lies inside its frame: on its scroll bar.
    const ScreenPlacement placement = Placement();
    // Measured from the corner of the designed area, not of the window, since the area may stand
    // away from the window's edge.
    const QPoint client =
        mInstruction->mapTo(this, mInstruction->contentsRect().topLeft()) - PaPassword->DesignOrigin();
    // The offset is in window pixels and must become designed units before the designed 980 and 60
    // are added: at scale 0.5, 8 pixels count as 16, which gives 996.
    const DevicePoint point = DesignedPointOnScreen(placement, client.x() / placement.scale + 980,
                                                    client.y() / placement.scale + 60);
    workstation_.SetCursorPos(point.x, point.y);
}

ScreenPlacement TForm1::Placement() const {
    // PaPassword's origin holds for all three screens, because resizeEvent gives them the same
    // rectangle.
    return PlacementOnScreen(*this, PaPassword->DesignOrigin());
}

AreaFit TForm1::Area() const {
    return FitDesignedArea(width(), height());
}

void TForm1::ShowMaximised() {
    // Without a window manager a maximise request changes nothing: start at the available area.
    if (QScreen* s = screen()) {
        setGeometry(s->availableGeometry());
    }
    showMaximized();
}

// --- events ----------------------------------------------------------------------

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The filter sits on the application and sees the events of every object; comparing with the
    // window's handle catches a key once, before it goes on to a widget. Held events stop here,
    // ahead of the key routing.
    if (GateChecking() && windowHandle() != nullptr && watched == windowHandle() &&
        (type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::MouseButtonPress) &&
        HeldForGate(event)) {
        return true;
    }
    if (event->type() == QEvent::KeyPress && windowHandle() != nullptr && watched == windowHandle() &&
        QApplication::activePopupWidget() == nullptr) {
        // While a menu is open its keys are its own: on Wayland they come through this window.
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        // During an exposure there is no handler, so the key has no effect here and merely passes
        // on to the focused control.
        if (OnKeyDown != nullptr) {
            inputEvent_ = InputEventTime(*keyEvent);
            (this->*OnKeyDown)(VirtualKey(*keyEvent), keyEvent->modifiers());
            // The time belongs to this one key; left in place, it could be taken for the time of a
            // later action.
            inputEvent_.reset();
        }
        // The focused control receives the key as well.
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease && watched == bbEnter) {
        // The button reports its click while this release is being handled.
        inputEvent_ = InputEventTime(*static_cast<QMouseEvent*>(event));
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored, and
    // does not count as the program showing the form.
    if (!event->spontaneous()) {
        FormShow();
    }
}

// The close is accepted in every case: a warning from FormClose informs but cannot keep the window
// open.
void TForm1::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

bool TForm1::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    // Qt uses this type name for Windows messages; on other platforms the workstation is not
    // asked. Returning true keeps Qt from handling the message and makes *result its answer.
    if (eventType == "windows_generic_MSG") {
        std::intptr_t answer = 0;
        if (workstation_.WindowMessage(message, &answer)) {
            *result = static_cast<qintptr>(answer);
            return true;
        }
    }
    return QWidget::nativeEvent(eventType, message, result);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (ScreenPanel* screen : {PaPassword, paInstr, paTest}) {
        screen->setGeometry(rect());
    }
    // Follows the new geometry and precedes Resized(), so that the presentation finds the controls
    // already at their new size.
    ApplyAreaScale();
    // Also while the window is being built, before there is anything to present.
    if (presentation_ != nullptr) {
        presentation_->Resized();
    }
}

void TForm1::ApplyAreaScale() {
    const double scale = Area().scale;
    // Most resizes may leave the scale as it is; the fonts and the notice are then not worked out
    // again.
    if (scale == DesignScale(this)) {
        return;
    }
    SetDesignScale(this, scale);
    if (AboutBox) {
        SetDesignScale(AboutBox, scale);
    }
    // Both calls read the new scale, so they come after SetDesignScale. The notice is rewritten
    // because its line about the reduced picture may appear, change or go.
    FitInstructionFont();
    RefreshNotice(wait_);
}

void TForm1::FitInstructionFont() {
    if (exam_.Stage() >= kStageFinished) {
        // The closing message wraps as it needs.
        return;
    }
    // Starts from the designed size each time, not from the current one, so the text grows back
    // when the window does.
    const int designed = PointsToPixels(14);
    QFont font = mInstruction->font();
    font.setPixelSize(ScaleFontPixels(designed, DesignScale(this)));
    // From the box's own width: its viewport is laid out only when it is next shown.
    const int room = mInstruction->width() - 2 * mInstruction->frameWidth() -
                     mInstruction->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, mInstruction) -
                     2 * static_cast<int>(std::ceil(mInstruction->document()->documentMargin()));
    // Measures the text unwrapped in the given font; the empty entries count as 0.
    const auto widest = [](const QFont& f) {
        const QFontMetrics metrics(f);
        int widestLine = 0;
        for (const char* line : kInstructionLines) {
            widestLine = std::max(widestLine, metrics.horizontalAdvance(Text(line)));
        }
        return widestLine;
    };
    // Goes down one pixel at a time and stops at 1, so the loop ends even when there is no room at
    // all.
    while (font.pixelSize() > 1 && widest(font) > room) {
        font.setPixelSize(font.pixelSize() - 1);
    }
    // Setting a font lays the document out again, so it is done only when the size has changed.
    if (font.pixelSize() != mInstruction->font().pixelSize()) {
        mInstruction->setFont(font);
    }
}

void TForm1::SetExposureInterval(std::chrono::milliseconds interval) {
    presentation_->SetInterval(interval);
}

const QImage& TForm1::AnswerFrame() const {
    return presentation_->AnswerFrame();
}

void TForm1::SetAboutBox(TAboutBox* box) {
    AboutBox = box;
    if (AboutBox) {
        // Gives the box the scale already in force; later changes reach it through ApplyAreaScale.
        // A null box is accepted and detaches the old one.
        SetDesignScale(AboutBox, DesignScale(this));
    }
}

} // namespace telvor
