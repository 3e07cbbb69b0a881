/*
 * Opens the operator's window once the gate has let the operator in. RunOperatorWindow sets up the
 * application, has a settings file with a problem repaired, builds the gate and asks
 * EnterOperatorWindow for the window. Pages are added and the message loop starts only when that
 * window exists.
 */
#include <QApplication>

#include <clocale>

#include "app/app_setup.h"
#include "app/operator_language.h"
#include "app/settings.h"
#include "base/operator_gate.h"
#include "ui/operator/operator_login.h"
#include "ui/operator/operator_pages.h"
#include "ui/operator/operator_window.h"
#include "ui/operator/settings_page.h"

namespace telvor {

std::unique_ptr<OperatorWindow> EnterOperatorWindow(const QString& configFile, OperatorGate& gate,
                                                    int& status) {
    const OperatorCredentials credentials = SettingsFile(configFile).Credentials();
    // The login is left out only when name and hash are both missing and the gate reports no
    // problem. A name without a hash, or a hash without a name, still leads to the login.
    const bool unprotected = !credentials.user && !credentials.passwordHash && !gate.Problem();
    status = kExitDone;
    if (!unprotected) {
        OperatorLogin login(gate);
        if (login.exec() != QDialog::Accepted) {
            // Closing the login is an ordinary end, kExitDone; only a gate with a problem makes it
            // kExitBadInput.
            status = gate.Problem() ? kExitBadInput : kExitDone;
            return nullptr;
        }
    }
    auto window = std::make_unique<OperatorWindow>(configFile);
    if (unprotected) {
        window->SetNotice(OperatorWindow::tr("Пароль оператора не задан: результаты не защищены паролем. "
                                             "Задать его можно командой telvor-quent --set-operator ИМЯ."));
    }
    return window;
}

int RunOperatorWindow(int argc, char** argv, GuiOptions options) {
    QApplication app(argc, argv);
    SetUpApplication(app);
    const ScopedOperatorLanguage language(EnvironmentLanguage());
    // The reports are shown in the regional forms of the user's locale, as --report gives them.
    std::setlocale(LC_ALL, "");
    // The gate never opens on a file it does not believe: the settings page alone, to write it anew.
    if (GateSettingsProblem(options.configFile) && !RepairSettings(options.configFile)) {
        return kExitBadInput;
    }
    // Built after the repair step from a newly made SettingsFile, so that the gate works from the
    // file as the repair left it.
    const std::unique_ptr<OperatorGate> gate = CreateSettingsGate(SettingsFile(options.configFile));
    int status = kExitDone;
    const std::unique_ptr<OperatorWindow> window = EnterOperatorWindow(options.configFile, *gate, status);
    if (!window) {
        return status;
    }
    AddOperatorPages(*window);
    window->show();
    return app.exec();
}

} // namespace telvor
