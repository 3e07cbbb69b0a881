/*
 * Decides once, at construction, whether the operator settings can be used, and later compares an
 * entered user and password with them. The fault found then keeps Check shut for the object's
 * whole life. The wrapping gate made at the end passes the same checks through and turns the fault
 * into text with the caller's words.
 */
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
        // With both keys left out no branch applies, and the gate opens to the empty user and
        // password.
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
    // An unset hash counts as an empty one and matches the empty password alone. The password is
    // verified before the user is compared, so a wrong user name costs the same verification.
    const std::string hash = credentials_.passwordHash.value_or("");
    const bool passwordMatches = hash.empty() ? password.empty() : VerifyPassword(hash, password);
    return passwordMatches && user == credentials_.user.value_or("");
}

bool SettingsGate::CheckIsSlow() const {
    return !fault_ && !credentials_.passwordHash.value_or("").empty();
}

namespace {

class WordedSettingsGate final : public OperatorGate {
public:
    WordedSettingsGate(OperatorCredentials credentials, GateFaultWords words)
        : gate_(std::move(credentials)), words_(std::move(words)) {}
    bool Check(const std::string& user, const std::string& password) override {
        return gate_.Check(user, password);
    }
    std::optional<std::string> Problem() override {
        if (!gate_.Fault()) {
            return std::nullopt;
        }
        // `words_` must hold a function: calling an empty std::function throws.
        return words_(*gate_.Fault());
    }
    bool CheckIsSlow() const override { return gate_.CheckIsSlow(); }

private:
    SettingsGate gate_;
    GateFaultWords words_;
};

} // namespace

std::unique_ptr<OperatorGate> CreateSettingsGate(OperatorCredentials credentials, GateFaultWords words) {
    return std::make_unique<WordedSettingsGate>(std::move(credentials), std::move(words));
}

} // namespace telvor
