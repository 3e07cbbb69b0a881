#pragma once
// Processes events until a condition holds or a generous limit passes; the condition is
// checked after every round of events.

#include <QTest>

#include <chrono>
#include <functional>

namespace telvor::testing {

inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    return QTest::qWaitFor(condition, static_cast<int>(limit.count()));
}

} // namespace telvor::testing
