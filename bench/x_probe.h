#pragma once
// The X server's side of the window benchmarks, kept apart so that Xlib's macros
// (KeyPress, None, Bool...) never meet Qt's names.

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace bench {

// Steady-clock nanoseconds: the clock the program's monotonic readings come from.
std::int64_t NowNs();

// Every drawing into one window, as the X server reports it on a connection of its own.
class DamageWatcher {
public:
    struct Frame {
        std::int64_t receivedNs = 0;
        std::uint32_t serverMs = 0; // the X server's own time of the report
    };

    DamageWatcher() = default;
    DamageWatcher(const DamageWatcher&) = delete;
    DamageWatcher& operator=(const DamageWatcher&) = delete;
    ~DamageWatcher() { Stop(); }

    bool Start(unsigned long window);
    void Stop();
    // The first frame received at or after `fromNs`.
    std::optional<Frame> FirstFrom(std::int64_t fromNs) const;

private:
    void Run();

    void* display_ = nullptr;
    int eventBase_ = 0;
    unsigned long damage_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::deque<Frame> frames_;
};

// Key presses and clicks through XTest, as a keyboard and a mouse would send them.
class FakeInput {
public:
    enum class Key { F1, Enter, Escape };

    FakeInput();
    FakeInput(const FakeInput&) = delete;
    FakeInput& operator=(const FakeInput&) = delete;
    ~FakeInput();

    bool Ok() const;
    // Press and release.
    void Press(Key key);
    // Left button pressed and released at a point of the screen.
    void Click(int x, int y);

private:
    void* display_ = nullptr;
};

} // namespace bench
