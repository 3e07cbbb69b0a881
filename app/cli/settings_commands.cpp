/*
 * Changes the settings named on the command line and saves them in one go. The changes gather in
 * one SettingsFile, and Save comes after all of them, so a password failure returns with nothing
 * saved.
 */
#include "app/cli/command.h"

#include <QDir>
#include <QFileInfo>

#include "app/cli/password_input.h"

namespace telvor::cli::settings {

int Run(const ParsedCommandLine& p, Console& console) {
    // Taken without the check in TrustedSettings, so a file with a problem does not end the
    // command at this point.
    SettingsFile settings = Settings(p);
    if (p.Has("set-operator")) {
        std::optional<std::string> password = AskPassword(console);
        if (!password) {
            console.Message(CommandLine::tr("пароль не получен, настройки не изменены."));
            return kExitFailed;
        }
        if (!SetOperator(settings, p.Value("set-operator"), *password)) {
            console.Message(CommandLine::tr("пароль не удалось преобразовать, настройки не изменены."));
            return kExitFailed;
        }
    }
    // An option that was not given leaves its setting alone; one given with an empty value still
    // reaches its setter.
    if (p.Has("results-dir")) {
        SetResultsDir(settings, p.Value("results-dir"));
    }
    if (p.Has("report-encoding")) {
        SetReportEncoding(settings, *ParseReportEncoding(p.Value("report-encoding").toStdString()));
    }
    if (p.Has("lab-name")) {
        SetLabName(settings, p.Value("lab-name"));
    }
    if (const Status saved = settings.Save(); !saved) {
        console.Message(QString::fromStdString(settings.SaveMessage(saved.problem())));
        return kExitFailed;
    }
    console.Out(
        CommandLine::tr("Настройки записаны в %1.").arg(Quoted(QDir::toNativeSeparators(settings.Path()))) +
        QLatin1Char('\n'));
    // Read back as the window will read it: what was there before may still shut the gate.
    if (const std::optional<SettingsProblem> problem = GateSettingsProblem(settings.Path())) {
        console.Message(GateFaultMessage({GateFault::Kind::Settings, *problem}));
        // The file has been written by now, so this failure status does not mean that the settings
        // stayed as they were.
        return kExitFailed;
    }
    return kExitDone;
}

} // namespace telvor::cli::settings
