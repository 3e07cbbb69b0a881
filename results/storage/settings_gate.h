#pragma once
// The operator gate over the operator settings: OperatorUser and the Argon2id
// hash OperatorPasswordHash, set together (an empty hash is the empty password)
// or both left out (the empty user and password).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/operator_gate.h"
#include "results/storage/settings_check.h"

namespace telvor {

struct OperatorCredentials {
    std::optional<std::string> user;                // nullopt: the key is not set
    std::optional<std::string> passwordHash;        // nullopt: the key is not set; empty: no password
    std::optional<SettingsProblem> settingsProblem; // why the settings could not be read
};

// Why the gate stays shut.
struct GateFault {
    enum class Kind { Settings, UserWithoutHash, HashWithoutUser, BadHash };
    Kind kind = Kind::Settings;
    SettingsProblem settings; // Settings
    friend bool operator==(const GateFault&, const GateFault&) = default;
};

class SettingsGate final : public OperatorGate {
public:
    explicit SettingsGate(OperatorCredentials credentials);

    // Never opens on settings it could not read, on one key of the pair without
    // the other, or on a malformed hash. Safe to call from any one thread.
    bool Check(const std::string& user, const std::string& password) override;
    // Why it never opens, for the front end to word; nullopt when it works.
    const std::optional<GateFault>& Fault() const { return fault_; }
    bool CheckIsSlow() const override;

private:
    OperatorCredentials credentials_;
    std::optional<GateFault> fault_;
};

// A fault as the operator reads it, in the operator's language.
using GateFaultWords = std::function<std::string(const GateFault&)>;

// The gate over `credentials` that the entry screen takes: its Problem() is its fault in `words`.
std::unique_ptr<OperatorGate> CreateSettingsGate(OperatorCredentials credentials, GateFaultWords words);

} // namespace telvor
