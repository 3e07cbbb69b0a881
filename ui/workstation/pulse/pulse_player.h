#pragma once
// Plays PCM through the PulseAudio server (PipeWire's pulse server as well) with the simple
// API, on a thread of its own: the window's thread never waits for the server.

#include "ui/workstation/wave_file.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace telvor {

class PulsePlayer {
public:
    // `problem` is told, from the player's thread, why a sound was not played: the
    // server's own words, such as "Connection refused".
    explicit PulsePlayer(std::function<void(const std::string&)> problem);
    // Cuts off a sound still playing. A server that does not answer is not waited for.
    ~PulsePlayer();
    PulsePlayer(const PulsePlayer&) = delete;
    PulsePlayer& operator=(const PulsePlayer&) = delete;

    // Returns at once; the sound starts as soon as the server takes it, cutting off the one
    // before. `samples` must outlive the play: `keep` holds what they lie in.
    void Play(const WavePcm& pcm, const std::string& title, std::shared_ptr<const void> keep);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

} // namespace telvor
