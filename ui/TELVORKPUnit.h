#pragma once
// The main window: the entry, instruction and test screens, and the handlers
// that take one examination through its stages.

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/operator_gate.h"
#include "exam/examination.h"
#include "method/test_record.h"
#include "results/exam_recorder.h"
#include "results/regional_formats.h"
#include "stimuli/random_source.h"
#include "stimuli/set_preparation.h"
#include "ui/design_area.h"
#include "ui/workstation/workstation.h"

class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace telvor {

class ExposurePresentation;
class ExposureTimer;
class GlyphButton;
class ScreenPanel;
class StaticText;
class StatusPanels;
class TAboutBox;

// What the window works with, all owned by the program entry.
struct TForm1Deps {
    Clock& clock;
    RandomSource& random;
    RegionalFormats formats;
    Workstation& workstation;
    OperatorGate& gate;
    ExamRecorder& recorder;
};

// The window-menu command of the About item.
inline constexpr unsigned kAboutCommand = 1025;

// Virtual-key codes of the keys the examination uses.
inline constexpr std::uint16_t kKeyEnter = 13;
inline constexpr std::uint16_t kKeyEscape = 27;
inline constexpr std::uint16_t kKeyF1 = 112;

inline constexpr const char* kIdleCaption = "TELVOR - Quent";

class TForm1 : public QWidget {
    Q_OBJECT
    // The About box's OK reveals the entry fields and runs the entry action.
    friend class TAboutBox;

public:
    explicit TForm1(const TForm1Deps& deps, QWidget* parent = nullptr);
    ~TForm1() override;

    // The application-wide About box, created after this window; it takes the window's scale.
    void SetAboutBox(TAboutBox* box);
    // Maximised; where no window manager maximises, the window takes the screen's
    // available area itself.
    void ShowMaximised();
    // For tests and benchmarks: exposures of `ms` instead of the method's 15000 ms, from the next F1.
    void SetExposureInterval(std::chrono::milliseconds interval);
    // Tests that cannot answer a message box turn it off; the operator's warnings then go unshown.
    void SetDialogsEnabled(bool enabled) { dialogsEnabled_ = enabled; }

    // Handlers of the examination flow.
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormKeyDown(std::uint16_t key, Qt::KeyboardModifiers shift);
    void BtnEnterClick();
    void BtnExitClick();
    void bbTestClick();
    void TimerTimer();
    void bbEnterClick();
    void stENum1Click(StaticText* sender);
    void FormSysCommand(unsigned command);

    // Screen operations.
    void CreateCells();
    void MoveToTestLayout();
    void ShowClosingMessage();

    // The answer phase's first frame as it went out, made ready before its exposure ended.
    const QImage& AnswerFrame() const;

    int ExamStage() const { return exam_.Stage(); }
    // The window menu is the operator's: a right click opens it only where no subject is
    // at work (the blank start screen, the entry screen, the closing screen).
    bool RightClickOpensMenu() const {
        const int stage = exam_.Stage();
        return stage == kStageStart || stage == kStageRegistration || stage == kStageFinished;
    }
    // The designed area in the client area as things stand: its scale and place.
    AreaFit Area() const;
    // The operator's entry is being checked off the window's thread.
    bool GateChecking() const { return gateCheck_.joinable(); }
    // The check under way is the About box's OK's, not the operator's: the operator types on
    // meanwhile, and a refusal leaves the focus in the user field unless the operator has
    // typed or clicked since.
    void OperatorTypesDuringGateCheck();
    bool KeyHandlerAttached() const { return OnKeyDown != nullptr; }
    // The examination as it stands: its test record, its report and what is kept of it.
    const Examination& Exam() const { return exam_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The window's native messages go to the workstation first: on Windows the window menu's
    // commands come here whichever way the menu was opened. Qt hands a command chosen after
    // Alt+Space straight to the window procedure, where no application-wide filter sees it.
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void BuildEntryScreen();
    void BuildInstructionScreen();
    void BuildTestScreen();

    // The entry screen's notice as things stand now, with `wait` when registration must wait.
    void RefreshNotice(const std::optional<FolderFault>& wait);
    // Lays everything out again when the client area asks for another scale.
    void ApplyAreaScale();
    // The instruction lines each stay on one line at any scale.
    void FitInstructionFont();
    // Where the designed area lies on the window's screen.
    ScreenPlacement Placement() const;
    // On the closing screen, for the operator: what could not be saved.
    void ShowSaveError();
    void CloseExamination(bool mayAsk);
    // The rest of the entry action once the gate has answered.
    void GateChecked(bool opened);
    // While the gate is checked: true when `event` waits for its answer.
    bool HeldForGate(QEvent* event);
    // The keys that waited for the gate's answer, in the order they were typed.
    void ReplayHeldKeys();
    void ShowSetTexts(const SetTexts& texts);
    void ClearMarks();
    void RebuildSelection();
    void PlaceCursorOnInstruction();
    // The answer phase's first frame, drawn off screen from the exposure's own screen.
    QImage RenderAnswerFrame();
    QString AnswerPanelCaption() const;

    // Controls, by their names in the method (and their object names).
    ScreenPanel* PaPassword = nullptr;
    QGroupBox* GroupBoxUser = nullptr;
    QLineEdit* EditUser = nullptr;
    QGroupBox* GroupBoxPasswrd = nullptr;
    QLineEdit* EditPassword = nullptr;
    GlyphButton* BtnEnter = nullptr;
    GlyphButton* BtnExit = nullptr;
    QLabel* lbNotice = nullptr;

    ScreenPanel* paInstr = nullptr;
    QGroupBox* gbInstr = nullptr;
    QTextEdit* mInstruction = nullptr;
    QGroupBox* gbETask = nullptr;
    QPushButton* bbTest = nullptr;
    QLineEdit* edAnswer = nullptr;
    QWidget* PaExample = nullptr;
    QGroupBox* gbESum = nullptr;
    QPushButton* bbEnter = nullptr;
    QLabel* lbSaveError = nullptr;

    ScreenPanel* paTest = nullptr;
    QWidget* paTask = nullptr;
    StatusPanels* sbInfo = nullptr;

    ExposureTimer* Timer = nullptr;
    QPointer<TAboutBox> AboutBox;

    // The text cells, 1-based as the method numbers them.
    std::array<StaticText*, kTargets + 1> StimulusCells{};
    std::array<StaticText*, kPanelCells + 1> AnswerCells{};

    using KeyHandler = void (TForm1::*)(std::uint16_t, Qt::KeyboardModifiers);
    KeyHandler OnKeyDown = &TForm1::FormKeyDown;

    Clock& clock_;
    Workstation& workstation_;
    OperatorGate& gate_;
    ExamRecorder& recorder_;
    Examination exam_;

    std::optional<FolderFault> wait_; // the entry screen's last reason to wait
    // The exposure's frames: the stimulus frame, the prepared answer frame, their refreshes.
    ExposurePresentation* presentation_ = nullptr;
    bool closed_ = false;
    bool dialogsEnabled_ = true;
    // A slow gate's check of the operator's entry; joined when its answer arrives.
    std::thread gateCheck_;
    std::string gateUser_; // the user name the last gate attempt was checked for
    bool focusUserWhenChecked_ = false;
    // From the operator's Enter on, keys typed during a check are handled after its answer, as
    // if it had answered at once; before it (the About box's check) they go on to the fields.
    bool holdKeys_ = false;
    bool typedDuringCheck_ = false; // a key or a click went on to the fields during the check
    std::vector<std::unique_ptr<QKeyEvent>> heldKeys_;
    // The input event's own time while its key or click is being handled.
    std::optional<std::chrono::milliseconds> inputEvent_;
};

} // namespace telvor
