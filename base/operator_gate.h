#pragma once
// The operator gate of the entry screen.

#include <optional>
#include <string>
#include <utility>

namespace telvor {

class OperatorGate {
public:
    virtual ~OperatorGate() = default;
    // True when both texts match the operator settings exactly.
    virtual bool Check(const std::string& user, const std::string& password) = 0;
    // A one-line message for the entry screen, in the operator's language, when the gate
    // cannot work (unreadable settings, malformed hash); the gate then refuses every attempt.
    virtual std::optional<std::string> Problem() { return std::nullopt; }
    // True when Check takes real time (a password hash is computed): the window
    // then runs it off its own thread and stays answering meanwhile.
    virtual bool CheckIsSlow() const { return false; }
};

// The method's default: both settings empty.
class FixedOperatorGate final : public OperatorGate {
public:
    FixedOperatorGate(std::string user = {}, std::string password = {})
        : user_(std::move(user)), password_(std::move(password)) {}
    bool Check(const std::string& user, const std::string& password) override {
        return user == user_ && password == password_;
    }

private:
    std::string user_;
    std::string password_;
};

} // namespace telvor
