#pragma once
// The real main window with the program's own gate and recorder, driven
// handler by handler with a scripted clock, as the examination runs.

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/settings.h"
#include "stimuli/random_source.h"
#include "support/form_controls.h"
#include "support/scripted_clock.h"
#include "ui/About.h"
#include "ui/TELVORKPUnit.h"
#include "ui/static_text.h"

namespace telvor::testing {

class QuietWorkstation final : public Workstation {
public:
    void PlayResourceSound(const std::string&) override {}
    void SelectKeyboardLayout(const std::string&) override {}
    void HideTaskbar() override {}
    void ShowTaskbar() override {}
    void SetCursorShown(bool) override {}
    void MoveMouseTo(std::uint16_t, std::uint16_t) override {}
    void SetCursorPos(int, int) override {}
    void InstallWindowMenu(std::function<void()>) override {}
};

class ExamDriver {
public:
    // The gate and the recorder made from the settings file, as the program makes them.
    ExamDriver(const QString& config, const RegionalFormats& formats)
        : settings_(config), gate_(CreateSettingsGate(settings_)),
          recorder_(CreateFileExamRecorder(RecorderOptionsFrom(settings_, formats))) {
        form = std::make_unique<TForm1>(TForm1Deps{clock, random, formats, workstation_, *gate_, *recorder_});
        about = std::make_unique<TAboutBox>(*form);
        form->SetAboutBox(about.get());
        form->show();
    }
    ~ExamDriver() {
        about.reset();
        form.reset();
    }

    // The About box's OK, with the operator's texts typed in first.
    // A password hash is checked off the window's thread: its answer is awaited.
    void PassGate(const QString& user = {}, const QString& password = {}) {
        Named<QLineEdit>(*form, "EditUser")->setText(user);
        Named<QLineEdit>(*form, "EditPassword")->setText(password);
        about->OKButtonClick();
        while (form->GateChecking()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
        QCoreApplication::processEvents();
    }
    void Register(const QString& code, const QString& name) {
        Named<QLineEdit>(*form, "EditUser")->setText(code);
        Named<QLineEdit>(*form, "EditPassword")->setText(name);
        form->BtnEnterClick();
    }
    void StartTest(std::chrono::milliseconds after) {
        clock.Advance(after);
        form->bbTestClick();
    }
    void EndExposure() {
        clock.Advance(kExposure);
        form->TimerTimer();
    }
    void Click(int cell, std::chrono::milliseconds after) {
        clock.Advance(after);
        form->stENum1Click(AnswerCell(*form, cell));
    }
    void EndSet(std::chrono::milliseconds after) {
        clock.Advance(after);
        form->bbEnterClick();
    }

    // Answer cells of the set on screen: those showing its nine numbers, then one that does not.
    std::vector<int> KeyCells() const {
        std::vector<int> cells;
        for (int k = 1; k <= kTargets; ++k) {
            for (int p = 1; p <= kPanelCells; ++p) {
                if (AnswerCell(*form, p)->Caption() == StimulusCell(*form, k)->Caption()) {
                    cells.push_back(p);
                }
            }
        }
        return cells;
    }
    int OtherCell() const {
        const std::vector<int> keys = KeyCells();
        for (int p = 1; p <= kPanelCells; ++p) {
            if (std::find(keys.begin(), keys.end(), p) == keys.end()) {
                return p;
            }
        }
        return 0;
    }

    // A whole set: `hits` keys found, one wrong number marked and one mark undone.
    void AnswerSet(int hits) {
        EndExposure();
        const std::vector<int> keys = KeyCells();
        for (int i = 0; i < hits; ++i) {
            Click(keys[static_cast<std::size_t>(i)], std::chrono::milliseconds(700 + 90 * i));
        }
        Click(OtherCell(), std::chrono::milliseconds(800));
        Click(keys[8], std::chrono::milliseconds(500));
        Click(keys[8], std::chrono::milliseconds(400));
        EndSet(std::chrono::milliseconds(1234 + 111 * hits));
    }

    QString Notice() const {
        const QLabel* notice = Named<QLabel>(*form, "lbNotice");
        return notice->isVisible() ? notice->text() : QString();
    }

    ScriptedClock clock;
    Mt19937Source random;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TAboutBox> about;

private:
    QuietWorkstation workstation_;
    SettingsFile settings_;
    std::unique_ptr<OperatorGate> gate_;
    std::unique_ptr<FileExamRecorder> recorder_;
};

} // namespace telvor::testing
