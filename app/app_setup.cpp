#include "app/app_setup.h"

#include <QApplication>
#include <QIcon>

#include <clocale>

#include "app/display_platform.h"
#include "app/operator_language.h"
#include "app/settings.h"
#include "base/clock.h"
#include "base/operator_gate.h"
#include "results/exam_recorder.h"
#include "results/regional_formats.h"
#include "stimuli/random_source.h"
#include "ui/About.h"
#include "ui/TELVORKPUnit.h"
#include "ui/workstation/embedded_resources.h"
#include "ui/workstation/exit_guard.h"
#include "ui/workstation/workstation_factory.h"

namespace telvor {

void SetUpApplication(QApplication& app) {
    EnsureEmbeddedResources();
    // The application's name, not its display name: Qt would append a display name
    // to every window caption, and the caption shows the set number alone.
    app.setApplicationName(QStringLiteral("TELVOR-Quent"));
    app.setWindowIcon(QIcon(QStringLiteral(":/images/MAINICON.png")));
}

std::unique_ptr<OperatorGate> CreateOperatorGate(const GuiOptions& options) {
    return CreateSettingsGate(SettingsFile(options.configFile));
}

std::unique_ptr<ExamRecorder> CreateExamRecorder(const GuiOptions& options) {
    return CreateFileExamRecorder(
        RecorderOptionsFrom(SettingsFile(options.configFile), SystemRegionalFormats()));
}

namespace {

std::optional<std::string> Environment(const char* name) {
    if (!qEnvironmentVariableIsSet(name)) {
        return std::nullopt;
    }
    return qEnvironmentVariable(name).toStdString();
}

// Before the application object: Qt reads QT_QPA_PLATFORM once, when it is made.
void ChooseDisplayPlatform(const GuiOptions& options) {
    const DisplayEnvironment environment{Environment("QT_QPA_PLATFORM"), Environment("DISPLAY"),
                                         Environment("WAYLAND_DISPLAY"),
                                         SettingsFile(options.configFile).DisplayPlatform().toStdString()};
    if (const std::optional<std::string> platform = ChosenQtPlatform(environment)) {
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(*platform));
    }
}

} // namespace

int RunExamination(int argc, char** argv, GuiOptions options) {
    ChooseDisplayPlatform(options);
    QApplication app(argc, argv);
    SetUpApplication(app);
    const ScopedOperatorLanguage language(EnvironmentLanguage());
    // The report's regional forms are those of the user's locale.
    std::setlocale(LC_ALL, "");
    SystemClock clock;
    Mt19937Source random;
    const std::unique_ptr<OperatorGate> gate = CreateOperatorGate(options);
    const std::unique_ptr<ExamRecorder> recorder = CreateExamRecorder(options);
    const std::unique_ptr<Workstation> workstation = CreatePlatformWorkstation();

    TForm1 Form1({clock, random, SystemRegionalFormats(), *workstation, *gate, *recorder});
    TAboutBox AboutBox(Form1);
    Form1.SetAboutBox(&AboutBox);
    // Tests that drive the program from outside and cannot answer a message box.
    Form1.SetDialogsEnabled(!qEnvironmentVariableIsSet("TELVOR_NO_DIALOGS"));
    // Declared after Form1, so it goes first: the taskbar and cursor come back on any exit.
    const std::unique_ptr<ExitGuard> exitGuard = InstallExitGuard(&Form1, *workstation);
    Form1.ShowMaximised();
    return app.exec();
}

} // namespace telvor
