#include "results/storage/settings_gate.h"

#include "results/storage/password_hash.h"

namespace telvor {

SettingsGate::SettingsGate(OperatorCredentials credentials) : credentials_(std::move(credentials)) {
    const char* closed = " Вход оператора закрыт.";
    if (credentials_.settingsProblem) {
        problem_ = *credentials_.settingsProblem + closed;
    } else if (credentials_.user && !credentials_.passwordHash) {
        // A misspelt hash key would otherwise leave the user with an empty password.
        problem_ = std::string("В файле настроек задан OperatorUser, но нет OperatorPasswordHash.") + closed;
    } else if (!credentials_.user && credentials_.passwordHash) {
        problem_ = std::string("В файле настроек задан OperatorPasswordHash, но нет OperatorUser.") + closed;
    } else if (credentials_.passwordHash && !credentials_.passwordHash->empty() &&
               !IsWellFormedPasswordHash(*credentials_.passwordHash)) {
        problem_ = std::string("Пароль оператора в файле настроек (OperatorPasswordHash) испорчен.") + closed;
    }
}

bool SettingsGate::Check(const std::string& user, const std::string& password) {
    if (problem_) {
        return false;
    }
    const std::string hash = credentials_.passwordHash.value_or("");
    const bool passwordMatches = hash.empty() ? password.empty() : VerifyPassword(hash, password);
    return passwordMatches && user == credentials_.user.value_or("");
}

bool SettingsGate::CheckIsSlow() const {
    return !problem_ && !credentials_.passwordHash.value_or("").empty();
}

} // namespace telvor
