/*
 * Shows frames in an X11 window at chosen display refreshes through the Present extension, and
 * reports the refresh counter and time of each. Open makes a connection of its own, checks that
 * the window takes the pixels as they are, and measures the refresh period before handing the
 * presenter out. Send uploads a frame to a pixmap and asks for it at a counter; PresentNow then
 * waits for the result, while Queue leaves that to WaitQueued. Await alone reads the completion
 * events, matches them by serial and feeds refresh times to fit_.
 */
#include "ui/workstation/x11/x11_presenter.h"

#include <xcb/present.h>
#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace telvor {

namespace {

// The refreshes measured before the first frame, for the period; each frame shown at
// its refresh refines it.
constexpr std::uint64_t kPeriodProbeRefreshes = 12;
// Limits each single wait in Open, not the opening as a whole.
constexpr std::chrono::milliseconds kProbeTimeout{1000};
// Farther apart than this, the server's times are not this machine's monotonic clock.
constexpr std::chrono::seconds kClockAgreement{1};

Problem Declined(const std::string& detail) {
    return Problem{ProblemCode::WriteFailed, "Present", detail};
}

// xcb hands out replies and events allocated with malloc, so they must go back through free, not
// delete.
template <class T> struct FreeDeleter {
    void operator()(T* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter<T>>;

} // namespace

struct X11Presenter::Connection {
    xcb_connection_t* c = nullptr;
    xcb_special_event_t* events = nullptr;
    xcb_window_t window = 0;
    xcb_gcontext_t gc = 0;
    std::uint8_t depth = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::size_t maxRequestBytes = 0;
    // The pixmap of the frame queued or being shown, freed once it is on screen.
    xcb_pixmap_t pending = 0;

    // Open can give up at any step, so whatever is still zero or null is skipped. The disconnect
    // comes last because the other releases need the connection.
    ~Connection() {
        if (c == nullptr) {
            return;
        }
        if (events != nullptr) {
            xcb_unregister_for_special_event(c, events);
        }
        if (pending != 0) {
            xcb_free_pixmap(c, pending);
        }
        if (gc != 0) {
            xcb_free_gc(c, gc);
        }
        xcb_disconnect(c);
    }
};

X11Presenter::X11Presenter(std::unique_ptr<Connection> connection) : x_(std::move(connection)) {}

X11Presenter::~X11Presenter() = default;

Result<std::unique_ptr<X11Presenter>> X11Presenter::Open(const char* displayName, std::uint32_t window) {
    auto x = std::make_unique<Connection>();
    x->c = xcb_connect(displayName, nullptr);
    // xcb_connect returns an object even when it fails, and that too must be disconnected; the
    // destructor of Connection does it on this return.
    if (xcb_connection_has_error(x->c) != 0) {
        return Declined("no connection to the X server");
    }
    // This answer belongs to xcb's own cache and must not be freed, unlike the ones held in a
    // Reply.
    const xcb_query_extension_reply_t* present = xcb_get_extension_data(x->c, &xcb_present_id);
    if (present == nullptr || present->present == 0) {
        return Declined("the X server has no Present extension");
    }
    // Present expects the version to be negotiated before its other requests are used.
    Reply<xcb_present_query_version_reply_t> version(xcb_present_query_version_reply(
        x->c, xcb_present_query_version(x->c, XCB_PRESENT_MAJOR_VERSION, XCB_PRESENT_MINOR_VERSION),
        nullptr));
    if (!version) {
        return Declined("the Present extension does not answer");
    }

    x->window = window;
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(x->c, xcb_get_geometry(x->c, window), nullptr));
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(x->c, xcb_get_window_attributes(x->c, window), nullptr));
    if (!geometry || !attributes) {
        return Declined("the main window is not known to the X server");
    }
    x->depth = geometry->depth;
    // Frames come as 32-bit 0x00RRGGBB pixels: the window must take them as they are.
    const xcb_setup_t* setup = xcb_get_setup(x->c);
    bool fits = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f)) {
        if (f.data->depth == x->depth) {
            // Depth counts the bits that carry colour, bits_per_pixel the storage: a window of
            // depth 24 passes only if its pixels are stored in 32 bits.
            fits = f.data->bits_per_pixel == 32;
        }
    }
    bool trueColour = false;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem > 0; xcb_screen_next(&s)) {
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem > 0; xcb_depth_next(&d)) {
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v)) {
                // The window's visual is known only by its id, so it is looked up among all
                // screens and depths to get at its class and colour masks.
                if (v.data->visual_id == attributes->visual) {
                    trueColour = v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                                 v.data->red_mask == 0xff0000 && v.data->green_mask == 0xff00 &&
                                 v.data->blue_mask == 0xff;
                }
            }
        }
    }
    const std::uint32_t one = 1;
    // The first byte of the integer 1 is 1 only on a little-endian host. Pixels are sent as they
    // lie in memory, so the server's image byte order has to equal the host's, or the colour bytes
    // would arrive reversed.
    const bool hostLittle = *reinterpret_cast<const unsigned char*>(&one) == 1;
    const bool orderFits = (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) == hostLittle;
    if (!fits || !trueColour || !orderFits || (x->depth != 24 && x->depth != 32)) {
        return Declined("the main window's visual is not 24-bit true colour");
    }
    // The limit is given in units of 4 bytes: 65535 units are 262140 bytes.
    x->maxRequestBytes = static_cast<std::size_t>(xcb_get_maximum_request_length(x->c)) * 4;

    x->gc = xcb_generate_id(x->c);
    xcb_create_gc(x->c, x->gc, window, 0, nullptr);
    const std::uint32_t eventId = xcb_generate_id(x->c);
    xcb_present_select_input(x->c, eventId, window, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
    // Completion events get a queue of their own, apart from the ordinary one, which lets Await
    // read the ordinary queue for errors alone.
    x->events = xcb_register_for_special_xge(x->c, &xcb_present_id, eventId, nullptr);
    if (x->events == nullptr) {
        return Declined("Present events cannot be received");
    }

    std::unique_ptr<X11Presenter> presenter(new X11Presenter(std::move(x)));
    Result<RefreshStamp> now = presenter->CurrentRefresh(kProbeTimeout);
    if (!now) {
        return now.problem();
    }
    const auto steadyNow = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // Tested in both directions, so a server time more than a second ahead is refused as well as
    // one behind.
    if (now->time - steadyNow > kClockAgreement || steadyNow - now->time > kClockAgreement) {
        return Declined("the X server's times are not on this machine's monotonic clock");
    }
    // Two refreshes 12 apart: from counter 1000 the waits end at 1001 and 1013, about 200 ms apart
    // at 60 Hz. Await adds both stamps to fit_, which RefreshPeriod needs just below.
    for (const std::uint64_t ahead : {std::uint64_t{1}, 1 + kPeriodProbeRefreshes}) {
        Result<RefreshStamp> at = presenter->NotifyAt(now->counter + ahead, kProbeTimeout);
        if (!at) {
            return at.problem();
        }
    }
    if (!presenter->RefreshPeriod()) {
        return Declined("the X server reports no refresh period for the main window");
    }
    return presenter;
}

Result<RefreshStamp> X11Presenter::CurrentRefresh(std::chrono::milliseconds timeout) {
    const std::uint32_t serial = ++serial_;
    // A target of 0 with no divisor: the refresh in progress, at once, with the time of
    // the asking rather than of the refresh.
    xcb_present_notify_msc(x_->c, x_->window, serial, 0, 0, 0);
    xcb_flush(x_->c);
    // onRefresh is false because this time lies somewhere within a refresh and would distort the
    // fitted period.
    return Await(serial, false, false, timeout);
}

// Blocks until the refresh or the timeout. The counter has to lie ahead, since the stamp goes into
// fit_ as the time of a refresh.
Result<RefreshStamp> X11Presenter::NotifyAt(std::uint64_t counter, std::chrono::milliseconds timeout) {
    const std::uint32_t serial = ++serial_;
    xcb_present_notify_msc(x_->c, x_->window, serial, counter, 0, 0);
    xcb_flush(x_->c);
    return Await(serial, false, true, timeout);
}

// A round trip to the server on each call, so Send compares every frame with the window's present
// size and not a remembered one.
Result<FrameSize> X11Presenter::WindowSize() {
    if (xcb_connection_has_error(x_->c) != 0) {
        return Declined("the connection to the X server broke");
    }
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(x_->c, xcb_get_geometry(x_->c, x_->window), nullptr));
    if (!geometry) {
        return Declined("the main window is gone");
    }
    return FrameSize{geometry->width, geometry->height};
}

// Uploads the frame and asks for it at the given counter without waiting for it to be shown. The
// serial returned is what Await needs to recognise its completion.
Result<std::uint32_t> X11Presenter::Send(const FramePixels& frame, std::uint64_t counter) {
    Result<FrameSize> window = WindowSize();
    if (!window) {
        return window.problem();
    }
    const FrameSize size{frame.width, frame.height};
    // Nothing is scaled or cropped: the sizes must be equal, and a frame without data is refused
    // the same way.
    if (size != *window || frame.data == nullptr) {
        return Declined(FrameMisfit(size, *window));
    }
    const xcb_pixmap_t pixmap = xcb_generate_id(x_->c);
    xcb_create_pixmap(x_->c, x_->depth, pixmap, x_->window, static_cast<std::uint16_t>(frame.width),
                      static_cast<std::uint16_t>(frame.height));
    // In bands of rows that each fit one request.
    const auto rowBytes = static_cast<std::size_t>(frame.width) * 4;
    const std::size_t header = 24;
    // A 1920-pixel row is 7680 bytes, so with a limit of 262140 bytes (262140 - 24) / 7680 gives
    // 34 rows; 1080 rows then take 32 requests, the last with 26. The minimum of 1 keeps the loop
    // advancing.
    const std::size_t rowsPerRequest = std::max<std::size_t>(1, (x_->maxRequestBytes - header) / rowBytes);
    for (int row = 0; row < frame.height;) {
        const int rows = static_cast<int>(std::min<std::size_t>(rowsPerRequest, frame.height - row));
        const unsigned char* first = frame.data + static_cast<std::ptrdiff_t>(row) * frame.stride;
        // Rows without padding go out as one block. With any other stride the bytes between rows
        // would be taken for pixels, so each row is sent alone.
        if (frame.stride == static_cast<std::ptrdiff_t>(rowBytes)) {
            xcb_put_image(x_->c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, x_->gc,
                          static_cast<std::uint16_t>(frame.width), static_cast<std::uint16_t>(rows), 0,
                          static_cast<std::int16_t>(row), 0, x_->depth,
                          static_cast<std::uint32_t>(rowBytes * static_cast<std::size_t>(rows)), first);
        } else {
            for (int r = 0; r < rows; ++r) {
                xcb_put_image(x_->c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, x_->gc,
                              static_cast<std::uint16_t>(frame.width), 1, 0,
                              static_cast<std::int16_t>(row + r), 0, x_->depth,
                              static_cast<std::uint32_t>(rowBytes), first + r * frame.stride);
            }
        }
        row += rows;
    }
    const std::uint32_t serial = ++serial_;
    // The zero regions and offsets mean the whole pixmap at the window's origin, with no fences
    // and the choice of display left to the server. Without the async option the change waits for
    // a refresh.
    xcb_present_pixmap(x_->c, x_->window, pixmap, serial, 0, 0, 0, 0, 0, 0, 0, XCB_PRESENT_OPTION_NONE,
                       counter, 0, 0, 0, nullptr);
    // The previous frame was never seen to complete. Freeing its pixmap is allowed even so: the
    // server holds its own reference until the presentation is done.
    if (x_->pending != 0) {
        xcb_free_pixmap(x_->c, x_->pending);
    }
    x_->pending = pixmap;
    xcb_flush(x_->c);
    if (xcb_connection_has_error(x_->c) != 0) {
        return Declined("the connection to the X server broke");
    }
    return serial;
}

// Asks for a refresh time without waiting. The serial stays in notes_ until whichever Await runs
// next meets the answer and adds it to fit_.
void X11Presenter::NoteRefresh(std::uint64_t counter) {
    const std::uint32_t serial = ++serial_;
    notes_.insert(serial);
    xcb_present_notify_msc(x_->c, x_->window, serial, counter, 0, 0);
    xcb_flush(x_->c);
}

std::optional<std::chrono::nanoseconds> X11Presenter::RefreshPeriod() {
    // Notes that came meanwhile first; a serial nobody waits for passes over them all.
    if (!notes_.empty()) {
        (void)Await(0, false, false, std::chrono::milliseconds::zero());
    }
    return fit_.Period();
}

// The timeout applies twice, to asking for the current refresh and to the frame itself, so the
// call can take up to double. With refresh 500 in progress the frame is aimed at 501.
Result<RefreshStamp> X11Presenter::PresentNow(const FramePixels& frame, std::chrono::milliseconds timeout) {
    queued_.reset();
    // At the start of the next refresh rather than at once, in the middle of this one, so
    // that the exposure counts whole refreshes from its first.
    Result<RefreshStamp> now = CurrentRefresh(timeout);
    if (!now) {
        return now.problem();
    }
    Result<std::uint32_t> serial = Send(frame, now->counter + 1);
    if (!serial) {
        return serial.problem();
    }
    return Await(*serial, true, true, timeout);
}

Status X11Presenter::Queue(const FramePixels& frame, std::uint64_t counter) {
    queued_.reset();
    Result<std::uint32_t> serial = Send(frame, counter);
    if (!serial) {
        return serial.problem();
    }
    // Set only after a successful Send, so after a failure WaitQueued reports that nothing is
    // queued.
    queued_ = *serial;
    return {};
}

Result<RefreshStamp> X11Presenter::WaitQueued(std::chrono::milliseconds timeout) {
    if (!queued_) {
        return Declined("no frame is queued");
    }
    // Cleared before the wait: a queued frame can be waited for once, even if that wait times out.
    const std::uint32_t serial = *std::exchange(queued_, std::nullopt);
    return Await(serial, true, true, timeout);
}

// Waits for the completion with this serial. `pixmap` tells a shown frame from a bare
// notification, and `onRefresh` says that the stamp marks a refresh and may refine the period.
// Events are read before the connection state, errors and time left are looked at, so an answer
// already received wins over a timeout.
Result<RefreshStamp> X11Presenter::Await(std::uint32_t serial, bool pixmap, bool onRefresh,
                                         std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + timeout;
    for (;;) {
        xcb_generic_event_t* event = xcb_poll_for_special_event(x_->c, x_->events);
        if (event != nullptr) {
            Reply<xcb_present_complete_notify_event_t> complete(
                reinterpret_cast<xcb_present_complete_notify_event_t*>(event));
            const RefreshStamp stamp{complete->msc, std::chrono::microseconds(complete->ust)};
            const bool isPixmap = complete->kind == XCB_PRESENT_COMPLETE_KIND_PIXMAP;
            // Erasing the serial makes a noted refresh count once. Notes have serials of their
            // own, so the same stamp is not added again further down.
            if (!isPixmap && notes_.erase(complete->serial) > 0) {
                fit_.Add(stamp);
            }
            // Earlier requests given up on are passed over.
            if (complete->serial != serial || isPixmap != pixmap) {
                continue;
            }
            // A skipped frame was never on screen, so its stamp is no showing time. Its pixmap
            // stays pending until the next Send or the destructor frees it.
            if (pixmap && complete->mode == XCB_PRESENT_COMPLETE_MODE_SKIP) {
                return Declined("the X server skipped the frame");
            }
            if (onRefresh) {
                fit_.Add(stamp);
            }
            if (pixmap && x_->pending != 0) {
                xcb_free_pixmap(x_->c, x_->pending);
                x_->pending = 0;
                xcb_flush(x_->c);
            }
            return stamp;
        }
        if (xcb_connection_has_error(x_->c) != 0) {
            return Declined("the connection to the X server broke");
        }
        // Only our own requests can fail on this connection.
        while (xcb_generic_event_t* other = xcb_poll_for_event(x_->c)) {
            const Reply<xcb_generic_event_t> kept(other);
            // Type 0 marks an error in the X protocol. Requests are sent unchecked, so a bad one
            // from Send or Open shows up here; ordinary events are dropped.
            if (other->response_type == 0) {
                const auto* error = reinterpret_cast<const xcb_generic_error_t*>(other);
                return Declined("X error " + std::to_string(error->error_code) + " on request " +
                                std::to_string(error->major_code) + "." + std::to_string(error->minor_code));
            }
        }
        // Rounded up, so that 0.4 ms left still gives a 1 ms wait instead of ending early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
        if (left <= std::chrono::milliseconds::zero() || timeout == std::chrono::milliseconds::zero()) {
            return Declined("no word from the X server within " + std::to_string(timeout.count()) + " ms");
        }
        pollfd fd{xcb_get_file_descriptor(x_->c), POLLIN, 0};
        // The result is not needed: data, a timeout or a signal all lead back to the top, where
        // everything is checked again.
        poll(&fd, 1, static_cast<int>(left.count()));
    }
}

} // namespace telvor
