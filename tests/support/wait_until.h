#pragma once
// Runs the Qt event loop until a condition holds or a generous limit passes. The
// condition is checked every few milliseconds from inside the running loop, which keeps
// taking the window system's events meanwhile: a check of the screen is then never ahead
// of the window's own news for long. Nothing sleeps.

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>

namespace telvor::testing {

inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    if (condition()) {
        return true;
    }
    QEventLoop loop;
    bool met = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition()) {
            met = true;
            loop.quit();
        }
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start();
    deadline.start(limit);
    loop.exec();
    return met || condition();
}

} // namespace telvor::testing
