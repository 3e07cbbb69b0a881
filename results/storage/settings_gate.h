#pragma once
// The operator gate over the operator settings: OperatorUser and the Argon2id
// hash OperatorPasswordHash. No hash means the empty password.

#include <optional>
#include <string>

#include "exam/operator_gate.h"

namespace telvor {

struct OperatorCredentials {
    std::string user;
    std::string passwordHash;                   // empty: no hash
    std::optional<std::string> settingsProblem; // Russian: why the settings could not be read
};

class SettingsGate final : public OperatorGate {
public:
    explicit SettingsGate(OperatorCredentials credentials);

    // Never opens on settings it could not read or on a malformed hash.
    bool Check(const std::string& user, const std::string& password) override;
    std::optional<std::string> Problem() override { return problem_; }

private:
    OperatorCredentials credentials_;
    std::optional<std::string> problem_;
};

} // namespace telvor
