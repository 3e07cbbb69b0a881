#include "ui/workstation/pulse/pulse_player.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace telvor {

namespace {

// The server is given the whole sound at once, so that a busy machine cannot starve it;
// beyond this a longer sound is written as it plays.
constexpr pa_usec_t kMostBufferedUs = 4'000'000;
// Written a piece at a time so that a new sound or the end is noticed between pieces.
constexpr pa_usec_t kPieceUs = 20'000;
// How long the end waits for the player's thread; past it a server that hangs is left behind.
constexpr std::chrono::seconds kEndWait{1};

struct Request {
    WavePcm pcm;
    std::string title;
    std::shared_ptr<const void> keep;
};

std::optional<pa_sample_format_t> SampleFormat(std::uint16_t bits) {
    switch (bits) {
    case 8:
        return PA_SAMPLE_U8;
    case 16:
        return PA_SAMPLE_S16LE;
    case 24:
        return PA_SAMPLE_S24LE;
    case 32:
        return PA_SAMPLE_S32LE;
    default:
        return std::nullopt;
    }
}

} // namespace

struct PulsePlayer::Shared {
    std::function<void(const std::string&)> problem;
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Request> pending;
    bool stop = false;
    bool finished = false;

    bool Interrupted() {
        std::lock_guard lock(mutex);
        return stop || pending.has_value();
    }

    // Sleeps for `time` unless a new sound or the end comes first; false then.
    bool Wait(pa_usec_t time) {
        std::unique_lock lock(mutex);
        return !changed.wait_for(lock, std::chrono::microseconds(time),
                                 [this] { return stop || pending.has_value(); });
    }

    // Nothing is told once the owner is gone: `problem` may refer to what went with it.
    void Tell(const std::string& what) {
        std::lock_guard lock(mutex);
        if (!stop) {
            problem(what);
        }
    }

    void PlayOne(const Request& request) {
        const std::optional<pa_sample_format_t> format = SampleFormat(request.pcm.bitsPerSample);
        pa_sample_spec sampleFormat{};
        sampleFormat.format = format.value_or(PA_SAMPLE_INVALID);
        sampleFormat.rate = request.pcm.sampleRate;
        sampleFormat.channels = static_cast<std::uint8_t>(std::min<std::uint16_t>(request.pcm.channels, 255));
        if (!format || request.pcm.channels > PA_CHANNELS_MAX || pa_sample_spec_valid(&sampleFormat) == 0) {
            Tell(request.title + ": " + pa_strerror(PA_ERR_NOTSUPPORTED));
            return;
        }
        const std::span<const std::uint8_t> samples = request.pcm.samples;
        pa_buffer_attr buffer{};
        buffer.maxlength = static_cast<std::uint32_t>(-1);
        buffer.tlength = static_cast<std::uint32_t>(
            std::min<std::size_t>(samples.size(), pa_usec_to_bytes(kMostBufferedUs, &sampleFormat)));
        buffer.prebuf = static_cast<std::uint32_t>(-1);
        buffer.minreq = static_cast<std::uint32_t>(-1);
        buffer.fragsize = static_cast<std::uint32_t>(-1);
        int error = 0;
        pa_simple* stream = pa_simple_new(nullptr, "TELVOR-Quent", PA_STREAM_PLAYBACK, nullptr,
                                          request.title.c_str(), &sampleFormat, nullptr, &buffer, &error);
        if (stream == nullptr) {
            Tell(pa_strerror(error));
            return;
        }
        const std::size_t piece =
            std::max<std::size_t>(pa_usec_to_bytes(kPieceUs, &sampleFormat), pa_frame_size(&sampleFormat));
        bool whole = true;
        for (std::size_t at = 0; at < samples.size(); at += piece) {
            if (Interrupted()) {
                whole = false;
                break;
            }
            const std::size_t size = std::min(piece, samples.size() - at);
            if (pa_simple_write(stream, samples.data() + at, size, &error) < 0) {
                Tell(pa_strerror(error));
                whole = false;
                break;
            }
        }
        // Closing the stream drops what the server still holds: the end is waited for, the
        // bulk of it in a wait that a new sound or the end cuts short.
        if (whole) {
            const pa_usec_t left = pa_simple_get_latency(stream, &error);
            whole = left == static_cast<pa_usec_t>(-1) || Wait(left);
        }
        if (whole && pa_simple_drain(stream, &error) < 0) {
            Tell(pa_strerror(error));
        }
        pa_simple_free(stream);
    }

    void Run() {
        for (;;) {
            Request request;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [this] { return stop || pending.has_value(); });
                if (stop) {
                    break;
                }
                request = std::move(*pending);
                pending.reset();
            }
            PlayOne(request);
        }
        std::lock_guard lock(mutex);
        finished = true;
        changed.notify_all();
    }
};

PulsePlayer::PulsePlayer(std::function<void(const std::string&)> problem)
    : shared_(std::make_shared<Shared>()) {
    shared_->problem = std::move(problem);
}

PulsePlayer::~PulsePlayer() {
    if (!thread_.joinable()) {
        return;
    }
    bool finished = false;
    {
        std::unique_lock lock(shared_->mutex);
        shared_->stop = true;
        shared_->changed.notify_all();
        finished = shared_->changed.wait_for(lock, kEndWait, [this] { return shared_->finished; });
    }
    if (finished) {
        thread_.join();
    } else {
        // Blocked in the server's connection: it owns what it uses and ends with the process.
        thread_.detach();
    }
}

void PulsePlayer::Play(const WavePcm& pcm, const std::string& title, std::shared_ptr<const void> keep) {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->pending = Request{pcm, title, std::move(keep)};
    }
    shared_->changed.notify_all();
    if (!thread_.joinable()) {
        // Started at the first sound, so that a program that plays none has no such thread.
        thread_ = std::thread([shared = shared_] { shared->Run(); });
    }
}

} // namespace telvor
