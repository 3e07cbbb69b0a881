#pragma once
// The two signals of the method, played from the sounds embedded in the program.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace telvor {

// The embedded sound for a resource name, matched without regard to case as resource
// names are ("ID_Finish" finds ":/sounds/ID_FINISH.wav"); empty when there is none.
std::string FindSoundResource(std::string_view name);

class ResourceSounds {
public:
    // `notice` gets the one line, in the operator's language, that says the signals cannot be
    // heard and why; it may be called from another thread. By default it goes to stderr.
    explicit ResourceSounds(std::function<void(const std::string&)> notice = {});
    ~ResourceSounds();
    ResourceSounds(const ResourceSounds&) = delete;
    ResourceSounds& operator=(const ResourceSounds&) = delete;

    // Starts the sound and returns at once. An unknown name, a missing sound server or
    // device leave the program silent and otherwise unaffected.
    void Play(std::string_view name);

private:
    struct Effects;
    std::unique_ptr<Effects> effects_;
};

} // namespace telvor
