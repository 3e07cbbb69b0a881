#include "results/storage/settings_gate.h"

#include "results/storage/password_hash.h"

namespace telvor {

SettingsGate::SettingsGate(OperatorCredentials credentials) : credentials_(std::move(credentials)) {
    using Kind = GateFault::Kind;
    if (credentials_.settingsProblem) {
        fault_ = GateFault{Kind::Settings, *credentials_.settingsProblem};
    } else if (credentials_.user && !credentials_.passwordHash) {
        // A misspelt hash key would otherwise leave the user with an empty password.
        fault_ = GateFault{Kind::UserWithoutHash, {}};
    } else if (!credentials_.user && credentials_.passwordHash) {
        fault_ = GateFault{Kind::HashWithoutUser, {}};
    } else if (credentials_.passwordHash && !credentials_.passwordHash->empty() &&
               !IsWellFormedPasswordHash(*credentials_.passwordHash)) {
        fault_ = GateFault{Kind::BadHash, {}};
    }
}

bool SettingsGate::Check(const std::string& user, const std::string& password) {
    if (fault_) {
        return false;
    }
    const std::string hash = credentials_.passwordHash.value_or("");
    const bool passwordMatches = hash.empty() ? password.empty() : VerifyPassword(hash, password);
    return passwordMatches && user == credentials_.user.value_or("");
}

bool SettingsGate::CheckIsSlow() const {
    return !fault_ && !credentials_.passwordHash.value_or("").empty();
}

} // namespace telvor
