#include "app/cli/command.h"

#include <QDir>
#include <QFileInfo>

#include "app/cli/password_input.h"
#include "results/storage/password_hash.h"

namespace telvor::cli::settings {

int Run(const ParsedCommandLine& p, Console& console) {
    SettingsFile settings = Settings(p);
    if (p.Has("set-operator")) {
        std::optional<std::string> password = AskPassword(console);
        if (!password) {
            console.Message(CommandLine::tr("пароль не получен, настройки не изменены."));
            return kExitFailed;
        }
        std::string hash;
        if (!password->empty()) {
            Result<std::string> hashed = HashPassword(*password);
            Wipe(*password);
            if (!hashed) {
                console.Message(CommandLine::tr("пароль не удалось преобразовать, настройки не изменены."));
                return kExitFailed;
            }
            hash = std::move(hashed).value();
        }
        // Both keys, even empty: one without the other keeps the gate shut.
        settings.SetKept(kOperatorUserKey, p.Value("set-operator"));
        settings.SetKept(kOperatorPasswordHashKey, QString::fromStdString(hash));
    }
    if (p.Has("results-dir")) {
        // Kept absolute: a relative folder would depend on where the program is started.
        const QString dir = p.Value("results-dir");
        settings.Set(kResultsDirKey,
                     dir.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(dir).absoluteFilePath()));
    }
    if (p.Has("report-encoding")) {
        settings.Set(kReportEncodingKey, QString::fromStdString(ReportEncodingName(*ParseReportEncoding(
                                             p.Value("report-encoding").toStdString()))));
    }
    if (p.Has("lab-name")) {
        settings.Set(kLabNameKey, p.Value("lab-name").trimmed());
    }
    if (const Status saved = settings.Save(); !saved) {
        console.Message(QString::fromStdString(settings.SaveMessage(saved.problem())));
        return kExitFailed;
    }
    console.Out(
        CommandLine::tr("Настройки записаны в %1.").arg(Quoted(QDir::toNativeSeparators(settings.Path()))) +
        QLatin1Char('\n'));
    // Read back as the window will read it: what was there before may still shut the gate.
    const SettingsFile written(settings.Path());
    if (const std::optional<SettingsProblem> problem = written.Credentials().settingsProblem) {
        console.Message(GateFaultMessage({GateFault::Kind::Settings, *problem}));
        return kExitFailed;
    }
    return kExitDone;
}

} // namespace telvor::cli::settings
