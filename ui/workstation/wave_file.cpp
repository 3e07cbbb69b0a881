/*
 * Walks the chunks of a RIFF WAVE file held in memory, takes the layout from "fmt " and stops at
 * the first "data" chunk after it. Other chunks are skipped by their size. The result copies no
 * samples: it points into the caller's bytes, which must outlive it.
 */
#include "ui/workstation/wave_file.h"

#include <cstring>
#include <optional>

namespace telvor {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::size_t kChunkHeader = 8;
constexpr std::size_t kPcmFormatSize = 16;

// Starts from the last byte, the most significant: 44 AC 00 00 (hex) gives 0xAC = 172, then 172 *
// 256 + 68 = 44100. The caller makes sure that the bytes exist and that `size` is at most 4.
std::uint32_t LittleEndian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i > 0; --i) {
        value = (value << 8) | bytes[at + i - 1];
    }
    return value;
}

// Compares four characters, without the literal's closing null; the caller checks the length
// first.
bool HasId(std::span<const std::uint8_t> bytes, std::size_t at, const char (&id)[5]) {
    return std::memcmp(bytes.data() + at, id, 4) == 0;
}

} // namespace

WaveParse ParseWave(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 12 || !HasId(bytes, 0, "RIFF") || !HasId(bytes, 8, "WAVE")) {
        return {WaveProblem::kNotRiffWave, {}};
    }
    std::optional<WavePcm> format;
    std::size_t at = 12;
    // The RIFF size is not trusted: writers often leave it wrong, and the chunks say enough.
    while (at < bytes.size()) {
        if (bytes.size() - at < kChunkHeader) {
            return {WaveProblem::kTruncated, {}};
        }
        const std::size_t size = LittleEndian(bytes, at + 4, 4);
        const std::size_t body = at + kChunkHeader;
        // The header check above keeps `body` within the bytes, so the subtraction cannot wrap,
        // while adding a huge `size` to `body` could where size_t has 32 bits.
        if (size > bytes.size() - body) {
            return {WaveProblem::kTruncated, {}};
        }
        if (HasId(bytes, at, "fmt ")) {
            if (size < kPcmFormatSize) {
                return {WaveProblem::kNoFormat, {}};
            }
            if (LittleEndian(bytes, body, 2) != kFormatPcm) {
                return {WaveProblem::kNotPcm, {}};
            }
            WavePcm pcm;
            pcm.channels = static_cast<std::uint16_t>(LittleEndian(bytes, body + 2, 2));
            pcm.sampleRate = LittleEndian(bytes, body + 4, 4);
            pcm.bitsPerSample = static_cast<std::uint16_t>(LittleEndian(bytes, body + 14, 2));
            const bool knownSize = pcm.bitsPerSample == 8 || pcm.bitsPerSample == 16 ||
                                   pcm.bitsPerSample == 24 || pcm.bitsPerSample == 32;
            if (pcm.channels == 0 || pcm.sampleRate == 0 || !knownSize) {
                return {WaveProblem::kBadLayout, {}};
            }
            format = pcm;
        } else if (HasId(bytes, at, "data")) {
            if (!format) {
                return {WaveProblem::kNoFormat, {}};
            }
            // Never zero, since a layout with no channels or an odd sample size was refused above;
            // the remainder below depends on that. Stereo at 16 bits makes frames of 4 bytes, so
            // 10 bytes of data are cut to 8.
            const std::size_t frame = std::size_t{format->channels} * (format->bitsPerSample / 8);
            const std::size_t whole = size - size % frame;
            if (whole == 0) {
                return {WaveProblem::kNoData, {}};
            }
            format->samples = bytes.subspan(body, whole);
            return {WaveProblem::kNone, *format};
        }
        // Chunks are padded to an even size; a missing pad byte at the very end is harmless.
        at = body + size + (size % 2);
    }
    // The chunks ran out before any "data" was met.
    return {format ? WaveProblem::kNoData : WaveProblem::kNoFormat, {}};
}

} // namespace telvor
