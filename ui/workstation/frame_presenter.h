#pragma once
// Frames put on screen on the display's own clock: at a given refresh, with the
// refresh each one appeared at read back. Where the window system offers this (X11
// with the Present extension), the exposures are counted in refreshes. Free of Qt.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/problem.h"
#include "base/refresh_schedule.h"

namespace telvor {

// A whole window's frame: 32-bit pixels 0x00RRGGBB, rows `stride` bytes apart.
struct FramePixels {
    const unsigned char* data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
};

struct FrameSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const FrameSize&, const FrameSize&) = default;
};

// Why a frame of one size is not shown in a window of another.
inline std::string FrameMisfit(const FrameSize& frame, const FrameSize& window) {
    return "the frame is " + std::to_string(frame.width) + "x" + std::to_string(frame.height) +
           ", the window " + std::to_string(window.width) + "x" + std::to_string(window.height);
}

class FramePresenter {
public:
    virtual ~FramePresenter() = default;
    // Shows the frame at the next refresh and waits until it is on screen.
    virtual Result<RefreshStamp> PresentNow(const FramePixels& frame, std::chrono::milliseconds timeout) = 0;
    // Hands the frame over to appear at refresh `counter` and returns at once.
    virtual Status Queue(const FramePixels& frame, std::uint64_t counter) = 0;
    // Waits until the queued frame is on screen.
    virtual Result<RefreshStamp> WaitQueued(std::chrono::milliseconds timeout) = 0;
    // Asks to hear of refresh `counter` when it comes, and returns at once: the refreshes
    // heard of make the period surer.
    virtual void NoteRefresh(std::uint64_t counter) = 0;
    // The refresh period as the display's reports show it so far, and over how many
    // refreshes it was measured.
    virtual std::optional<std::chrono::nanoseconds> RefreshPeriod() = 0;
    virtual std::uint64_t PeriodSpan() = 0;
    // The window's size as the window system has it now: a frame shows whole only at that
    // size, and the window manager may resize the window at any moment.
    virtual Result<FrameSize> WindowSize() = 0;
};

} // namespace telvor
