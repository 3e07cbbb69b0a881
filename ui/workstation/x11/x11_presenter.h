#pragma once
// Frames on the X server's own clock through the Present extension, on a connection of
// our own: a frame is copied into a pixmap ahead of time and the server puts it into
// the window at the refresh asked for, then tells the refresh's counter and time
// (microseconds of the monotonic clock). Free of Qt.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "base/problem.h"
#include "base/refresh_schedule.h"
#include "ui/workstation/frame_presenter.h"

namespace telvor {

class X11Presenter final : public FramePresenter {
public:
    // Present on `window` of the display named `displayName` (nullptr: $DISPLAY), with the
    // refresh period measured over a few refreshes; a problem says why not.
    static Result<std::unique_ptr<X11Presenter>> Open(const char* displayName, std::uint32_t window);
    ~X11Presenter() override;
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    Result<RefreshStamp> PresentNow(const FramePixels& frame, std::chrono::milliseconds timeout) override;
    Status Queue(const FramePixels& frame, std::uint64_t counter) override;
    Result<RefreshStamp> WaitQueued(std::chrono::milliseconds timeout) override;
    void NoteRefresh(std::uint64_t counter) override;
    std::optional<std::chrono::nanoseconds> RefreshPeriod() override;
    std::uint64_t PeriodSpan() override {
        (void)RefreshPeriod();
        return fit_.Span();
    }
    Result<FrameSize> WindowSize() override;

    // The refresh in progress, as the server counts it.
    Result<RefreshStamp> CurrentRefresh(std::chrono::milliseconds timeout);

private:
    struct Connection;
    explicit X11Presenter(std::unique_ptr<Connection> connection);

    // Uploads the frame into a fresh pixmap and asks for it at `counter` (0: the next refresh).
    Result<std::uint32_t> Send(const FramePixels& frame, std::uint64_t counter);
    // The refresh `counter` when it comes.
    Result<RefreshStamp> NotifyAt(std::uint64_t counter, std::chrono::milliseconds timeout);
    // Waits for the completion of `serial`; one that came at a refresh asked for goes into
    // the period's fit.
    Result<RefreshStamp> Await(std::uint32_t serial, bool pixmap, bool onRefresh,
                               std::chrono::milliseconds timeout);

    std::unique_ptr<Connection> x_;
    RefreshPeriodFit fit_;
    std::uint32_t serial_ = 0;
    std::optional<std::uint32_t> queued_;
    // Refreshes asked to be heard of, for the period, not yet heard.
    std::set<std::uint32_t> notes_;
};

} // namespace telvor
