#pragma once
// The real main window and About box on the offscreen platform, with a scripted
// clock, recording workstation and recorder, driven through the window system
// as a user would: keys and clicks go to the window, not to the handlers.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTextEdit>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/operator_gate.h"
#include "stimuli/random_source.h"
#include "support/form_controls.h"
#include "support/recording_recorder.h"
#include "support/recording_workstation.h"
#include "support/scripted_clock.h"
#include "support/wait_until.h"
#include "ui/About.h"
#include "ui/TELVORKPUnit.h"
#include "ui/exposure_timer.h"
#include "ui/glyph_button.h"
#include "ui/screen_panel.h"
#include "ui/static_text.h"
#include "ui/status_panels.h"

class QWindow;

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace telvor::testing {

class FormHarness {
public:
    explicit FormHarness(std::unique_ptr<OperatorGate> gate = std::make_unique<FixedOperatorGate>(),
                         bool show = true, StartupState startup = {},
                         std::optional<RecoveryReport> recovery = std::nullopt);
    ~FormHarness();

    TForm1& Form() { return *form; }
    TAboutBox& About() { return *about; }
    QWindow* Window();

    // Keys through the window system: the window's key preview sees them first.
    void Key(Qt::Key key);
    void HoldKey(Qt::Key key, int repeats);
    void Type(const QString& text);

    void ClickCell(int p);
    void DoubleClickCell(int p);
    void ClickButton(QWidget* button);
    // Answer cell showing `number`, 0 when none does.
    int CellShowing(int number) const;

    // The operator's way in: the About box from the window menu, then its OK.
    void OpenAboutAndConfirm();
    // From stage 0 with the default gate to stage 2.
    void Register(const QString& code, const QString& name);
    // The exposure's 15 s pass and the timer ticks.
    void EndExposure();

    ScriptedClock clock;
    Mt19937Source random;
    RecordingWorkstation workstation;
    std::unique_ptr<OperatorGate> gate;
    RecordingRecorder recorder;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TAboutBox> about;
};

QString FocusName(const TForm1& form);

} // namespace telvor::testing
