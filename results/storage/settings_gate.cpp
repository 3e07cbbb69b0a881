#include "results/storage/settings_gate.h"

#include "results/storage/password_hash.h"

namespace telvor {

SettingsGate::SettingsGate(OperatorCredentials credentials) : credentials_(std::move(credentials)) {
    if (credentials_.settingsProblem) {
        problem_ = *credentials_.settingsProblem + " Вход оператора закрыт.";
    } else if (!credentials_.passwordHash.empty() && !IsWellFormedPasswordHash(credentials_.passwordHash)) {
        problem_ =
            "Пароль оператора в файле настроек (OperatorPasswordHash) испорчен. Вход оператора закрыт.";
    }
}

bool SettingsGate::Check(const std::string& user, const std::string& password) {
    if (problem_) {
        return false;
    }
    const bool passwordMatches = credentials_.passwordHash.empty()
                                     ? password.empty()
                                     : VerifyPassword(credentials_.passwordHash, password);
    return passwordMatches && user == credentials_.user;
}

} // namespace telvor
