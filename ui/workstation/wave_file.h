#pragma once
// What a player needs from a RIFF WAVE file: the PCM layout and where its samples lie.
// Plain C++: the bytes are checked before each read, whatever the chunk sizes claim.

#include <cstddef>
#include <cstdint>
#include <span>

namespace telvor {

enum class WaveProblem {
    kNone,
    kNotRiffWave, // no "RIFF" ... "WAVE" at the start
    kTruncated,   // a chunk runs past the end of the bytes
    kNoFormat,    // no "fmt " chunk before the samples, or one too short to hold the layout
    kNotPcm,      // a compressed or floating-point format
    kBadLayout,   // no channels, no rate, or a sample size other than 8, 16, 24 or 32 bits
    kNoData,      // no "data" chunk, or one without a whole frame
};

struct WavePcm {
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t bitsPerSample = 0; // 8: unsigned; 16, 24, 32: signed little-endian
    // The samples, inside the bytes given, cut to whole frames.
    std::span<const std::uint8_t> samples;
};

struct WaveParse {
    WaveProblem problem = WaveProblem::kNone;
    WavePcm pcm; // meaningful when problem is kNone
};

WaveParse ParseWave(std::span<const std::uint8_t> bytes);

} // namespace telvor
