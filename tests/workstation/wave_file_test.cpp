// The WAVE reader on whole, damaged and foreign files. Every input lies right before a page
// the process may not read, so a read past its end crashes the test instead of passing.

#include "support/case_name.h"
#include "ui/workstation/wave_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace telvor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Emits the lowest byte first and drops what lies above the given size: 44100 is 0xAC44, so size 2
// gives 44 AC and size 4 gives 44 AC 00 00.
void PutLittleEndian(Bytes& out, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// A chunk whose header claims `claimed` bytes (by default the body's size), padded to even.
Bytes Chunk(const char* id, const Bytes& body, std::int64_t claimed = -1) {
    // Takes exactly four characters of the id, without the terminating zero, so a shorter id must
    // be filled with spaces as "fmt " is.
    Bytes out(id, id + 4);
    PutLittleEndian(out, static_cast<std::uint32_t>(claimed < 0 ? body.size() : claimed), 4);
    out.insert(out.end(), body.begin(), body.end());
    // The pad byte is not counted in the size field: a body of 5 bytes claims 5 but the chunk
    // takes 8 + 5 + 1 = 14.
    if (body.size() % 2 != 0) {
        out.push_back(0);
    }
    return out;
}

// Builds a format body of 16 bytes (2 + 2 + 4 + 4 + 2 + 2) plus the extra ones, without checking
// the values, so impossible layouts can be made as easily as good ones.
Bytes Format(std::uint16_t format, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
             std::size_t extra = 0) {
    Bytes body;
    PutLittleEndian(body, format, 2);
    PutLittleEndian(body, channels, 2);
    PutLittleEndian(body, rate, 4);
    // Bytes per second: 44100 Hz, mono, 16 bits gives 44100 * 1 * 2 = 88200. The division is
    // whole, so 12 bits counts as one byte.
    PutLittleEndian(body, rate * channels * (bits / 8), 4);
    PutLittleEndian(body, static_cast<std::uint32_t>(channels * (bits / 8)), 2);
    PutLittleEndian(body, bits, 2);
    body.resize(body.size() + extra, 0);
    return Chunk("fmt ", body);
}

Bytes Samples(std::size_t count) {
    Bytes out(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The bytes run 1, 8, 15 and so on, cut to eight bits.
        out[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    return Chunk("data", out);
}

Bytes Riff(std::initializer_list<Bytes> chunks, const char* form = "WAVE") {
    Bytes body(form, form + 4);
    for (const Bytes& chunk : chunks) {
        body.insert(body.end(), chunk.begin(), chunk.end());
    }
    Bytes out{'R', 'I', 'F', 'F'};
    // The size covers the form name and the chunks but not the eight bytes before them. For a
    // 24-byte format chunk and a 208-byte data chunk it is 4 + 24 + 208 = 236.
    PutLittleEndian(out, static_cast<std::uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Works on its own copy and leaves the size fields as they were, so the shortened file still
// promises the full length.
Bytes Cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// The bytes copied to the end of a readable page that a PROT_NONE page follows.
class GuardedBytes {
public:
    explicit GuardedBytes(const Bytes& bytes) {
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        // Rounds up to whole pages and adds the guard page. With 4096-byte pages, 244 bytes need 1
        // + 1 pages and start at offset 4096 - 244 = 3852. An empty input gets the guard page
        // alone, so reading even one byte crashes.
        pages_ = (bytes.size() + page - 1) / page + 1;
        length_ = pages_ * page;
        void* map = mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(map, MAP_FAILED);
        base_ = static_cast<std::uint8_t*>(map);
        EXPECT_EQ(mprotect(base_ + length_ - page, page, PROT_NONE), 0);
        data_ = base_ + length_ - page - bytes.size();
        // An empty vector may give a null pointer, which memcpy must not receive even for zero
        // bytes.
        if (!bytes.empty()) {
            std::memcpy(data_, bytes.data(), bytes.size());
        }
        size_ = bytes.size();
    }
    ~GuardedBytes() { munmap(base_, length_); }
    // A copy would unmap the same pages a second time.
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    // The view points into the mapping and is good as long as this object lives.
    std::span<const std::uint8_t> Span() const { return {data_, size_}; }

private:
    std::uint8_t* base_ = nullptr;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pages_ = 0;
    std::size_t length_ = 0;
};

struct WaveCase {
    const char* name;
    Bytes bytes;
    WaveProblem problem;
    // For a readable file: its layout and where the samples start and how many bytes they take.
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t bits = 0;
    std::size_t offset = 0;
    std::size_t size = 0;
};

class WaveFileTest : public ::testing::TestWithParam<WaveCase> {};

TEST_P(WaveFileTest, ReadsTheLayoutOrNamesTheProblem) {
    const WaveCase& c = GetParam();
    const GuardedBytes bytes(c.bytes);
    const WaveParse parse = ParseWave(bytes.Span());
    // A wrong verdict ends the test here, since the layout fields would then mean nothing.
    ASSERT_EQ(parse.problem, c.problem);
    if (c.problem != WaveProblem::kNone) {
        return;
    }
    EXPECT_EQ(parse.pcm.channels, c.channels);
    EXPECT_EQ(parse.pcm.sampleRate, c.rate);
    EXPECT_EQ(parse.pcm.bitsPerSample, c.bits);
    // Subtracting the pointers requires the samples to be a view into the input, not a copy. For
    // Mono16 they start at 12 + 24 + 8 = 44.
    EXPECT_EQ(parse.pcm.samples.data() - bytes.Span().data(), static_cast<std::ptrdiff_t>(c.offset));
    EXPECT_EQ(parse.pcm.samples.size(), c.size);
}

const Bytes kMono16 = Riff({Format(1, 1, 44100, 16), Samples(200)});

// The cuts of the 244-byte file fall in different places: 30 is inside the format body (20 to 36),
// 40 inside the data header (36 to 44), 100 among the samples. In "PartFrameLeftOut" a frame is 2
// * 2 = 4 bytes, so of 11 bytes 8 count; in "LessThanAFrame" a frame is 8 bytes and 7 are there.
INSTANTIATE_TEST_SUITE_P(
    Cases, WaveFileTest,
    ::testing::Values(
        WaveCase{"Mono16", kMono16, WaveProblem::kNone, 1, 44100, 16, 44, 200},
        // A list chunk of odd size before the samples: its pad byte is skipped too.
        WaveCase{"Stereo8AfterOddChunk",
                 Riff({Format(1, 2, 22050, 8), Chunk("LIST", Bytes(5, 'x')), Samples(10)}),
                 WaveProblem::kNone, 2, 22050, 8, 58, 10},
        WaveCase{"FormatWithExtension", Riff({Format(1, 1, 8000, 24, 2), Samples(9)}), WaveProblem::kNone, 1,
                 8000, 24, 46, 9},
        WaveCase{"PartFrameLeftOut", Riff({Format(1, 2, 48000, 16), Samples(11)}), WaveProblem::kNone, 2,
                 48000, 16, 44, 8},
        WaveCase{"EmptyFile", Bytes{}, WaveProblem::kNotRiffWave},
        WaveCase{"ShorterThanTheRiffHeader", Cut(kMono16, 11), WaveProblem::kNotRiffWave},
        WaveCase{"NotWave", Riff({Format(1, 1, 44100, 16), Samples(4)}, "AVI "), WaveProblem::kNotRiffWave},
        WaveCase{"NoChunks", Riff({}), WaveProblem::kNoFormat},
        WaveCase{"TruncatedInTheSamples", Cut(kMono16, 100), WaveProblem::kTruncated},
        WaveCase{"TruncatedInAChunkHeader", Cut(kMono16, 40), WaveProblem::kTruncated},
        WaveCase{"TruncatedInTheFormat", Cut(kMono16, 30), WaveProblem::kTruncated},
        WaveCase{"ChunkSizeNearFourGigabytes",
                 Riff({Format(1, 1, 44100, 16), Chunk("data", Bytes(4), 0xFFFFFFFF)}),
                 WaveProblem::kTruncated},
        WaveCase{"NoDataChunk", Riff({Format(1, 1, 44100, 16), Chunk("LIST", Bytes(4))}),
                 WaveProblem::kNoData},
        WaveCase{"NoFormatChunk", Riff({Samples(8)}), WaveProblem::kNoFormat},
        WaveCase{"DataBeforeFormat", Riff({Samples(8), Format(1, 1, 44100, 16)}), WaveProblem::kNoFormat},
        WaveCase{"FormatTooShort", Riff({Chunk("fmt ", Bytes(14)), Samples(8)}), WaveProblem::kNoFormat},
        WaveCase{"FloatingPoint", Riff({Format(3, 1, 44100, 32), Samples(8)}), WaveProblem::kNotPcm},
        WaveCase{"Mp3", Riff({Format(0x55, 1, 44100, 16), Samples(8)}), WaveProblem::kNotPcm},
        WaveCase{"Extensible", Riff({Format(0xFFFE, 1, 44100, 16, 24), Samples(8)}), WaveProblem::kNotPcm},
        WaveCase{"NoChannels", Riff({Format(1, 0, 44100, 16), Samples(8)}), WaveProblem::kBadLayout},
        WaveCase{"NoRate", Riff({Format(1, 1, 0, 16), Samples(8)}), WaveProblem::kBadLayout},
        WaveCase{"TwelveBits", Riff({Format(1, 1, 44100, 12), Samples(8)}), WaveProblem::kBadLayout},
        WaveCase{"EmptyData", Riff({Format(1, 1, 44100, 16), Samples(0)}), WaveProblem::kNoData},
        WaveCase{"LessThanAFrame", Riff({Format(1, 2, 44100, 32), Samples(7)}), WaveProblem::kNoData}),
    testing::CaseName());

// Tries each length from 0 to 243, so every field boundary is cut on both sides. Each piece gets
// its own guard page, which also catches a header read that starts inside the data and ends
// outside it.
TEST(WaveFileTest, NoShorterPieceOfAFileReadsAsWhole) {
    for (std::size_t size = 0; size < kMono16.size(); ++size) {
        const GuardedBytes bytes(Cut(kMono16, size));
        EXPECT_NE(ParseWave(bytes.Span()).problem, WaveProblem::kNone) << size << " bytes";
    }
}

} // namespace
} // namespace telvor
