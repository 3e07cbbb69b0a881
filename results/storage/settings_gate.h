#pragma once
// The operator gate over the operator settings: OperatorUser and the Argon2id
// hash OperatorPasswordHash, set together (an empty hash is the empty password)
// or both left out (the empty user and password).

#include <optional>
#include <string>

#include "base/operator_gate.h"

namespace telvor {

struct OperatorCredentials {
    std::optional<std::string> user;            // nullopt: the key is not set
    std::optional<std::string> passwordHash;    // nullopt: the key is not set; empty: no password
    std::optional<std::string> settingsProblem; // Russian: why the settings could not be read
};

class SettingsGate final : public OperatorGate {
public:
    explicit SettingsGate(OperatorCredentials credentials);

    // Never opens on settings it could not read, on one key of the pair without
    // the other, or on a malformed hash. Safe to call from any one thread.
    bool Check(const std::string& user, const std::string& password) override;
    std::optional<std::string> Problem() override { return problem_; }
    bool CheckIsSlow() const override;

private:
    OperatorCredentials credentials_;
    std::optional<std::string> problem_;
};

} // namespace telvor
