/*
 * Gives tests a folder of their own, plain helpers to list, read and write files, and examinations
 * whose values are the same on every run. The examinations build on each other: a registration
 * gains the instruction's figures, then the finished sets. AtTestStart() and AtRegistration() go
 * the other way and strip a fuller record back to an earlier stage, so a test can compare what was
 * stored at each stage with one source.
 */
#pragma once
// Temporary folders and examinations with known contents.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "results/examination_data.h"
#include "stimuli/number_pool.h"

namespace telvor::testing {

// Owns a newly made folder and removes it with all its contents at the end. Copying is deleted
// because two owners would remove the same folder.
class TempFolder {
public:
    TempFolder() {
        const char* base = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset; otherwise the path would start at the root folder.
        std::string pattern =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/telvor-store.XXXXXX";
        // mkdtemp overwrites the six X characters in place, so it needs the string's own writable
        // buffer, and `pattern` then holds the real name.
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    ~TempFolder() {
        // With an error code a failed removal is ignored; an exception leaving a destructor would
        // end the program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline std::vector<std::string> FileNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // Copies the UTF-8 bytes one by one, because a u8string does not convert to std::string.
        const std::u8string n = entry.path().filename().u8string();
        names.emplace_back(n.begin(), n.end());
    }
    // The directory iterator promises no order, so sorting lets tests compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string Slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened gives an empty string, the same as an empty file.
    s << in.rdbuf();
    return s.str();
}

inline void Spit(const std::filesystem::path& file, const std::string& bytes) {
    // Replaces any earlier contents; binary mode writes the bytes as they are.
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

inline std::vector<int> EligibleList() {
    std::vector<int> numbers;
    for (int v = 10; v <= 99; ++v) {
        if (IsEligibleNumber(v)) {
            numbers.push_back(v);
        }
    }
    return numbers;
}

// Set n: 36 consecutive eligible numbers, keys at every fourth cell; the subject
// found the first `hits` keys and marked the cell after the last key by mistake.
inline SetRecord SampleSet(int n, int hits = 7) {
    using namespace std::chrono_literals;
    const std::vector<int> numbers = EligibleList();
    SetRecord set;
    set.set = n;
    for (int p = 0; p < kPanelCells; ++p) {
        // Each set starts seven numbers further on and wraps at the end of the list: set 1 starts
        // at index 7, set 2 at index 14.
        set.panel[p] =
            numbers[(static_cast<std::size_t>(n) * 7 + static_cast<std::size_t>(p)) % numbers.size()];
    }
    for (int k = 0; k < kTargets; ++k) {
        set.keys[k] = set.panel[k * 4];
    }
    std::chrono::milliseconds ms = 900ms;
    for (int k = 0; k < hits; ++k) {
        set.answers.push_back(set.keys[k]);
        // Events count cells from 1 while the panel counts from 0, so the key at panel[4] is
        // clicked as cell 5.
        set.events.push_back({ms, k * 4 + 1, true});
        // The pace depends on the set, so sets differ in their times: set 1 has hits at 900, 2037
        // and 3174 ms.
        ms += std::chrono::milliseconds(1100 + 37 * n);
    }
    // Cell 34 in the event below is the same cell as panel[33].
    set.answers.push_back(set.panel[33]);
    set.events.push_back({ms, 34, true});
    // One mark set and cleared again: two clicks that leave no answer.
    set.events.push_back({ms + 400ms, 36, true});
    set.events.push_back({ms + 800ms, 36, false});
    set.clicks = static_cast<std::int64_t>(set.events.size());
    // For set 1 with 5 hits the mistake falls at 6585 ms, so the time is 6585 + 1500 + 1 = 8086
    // ms, later than the last click at 7385 ms.
    set.timeMs = ms + 1500ms + std::chrono::milliseconds(n);
    // Onsets lie a minute apart: 160000 ms for set 1, 220000 ms for set 2.
    const ClockTime onset(std::chrono::milliseconds(100000 + n * 60000));
    set.exposure = Exposure{onset, onset + kExposure};
    // The answer time runs from the end of the exposure, so Enter comes at onset plus exposure
    // plus timeMs.
    set.enterHandlerMs = onset + kExposure + set.timeMs;
    return set;
}

inline ExaminationData SampleRegistration(const std::string& code = "417",
                                          const std::string& name = "Тестов Т.Т.") {
    ExaminationData data;
    data.code = code;
    data.name = name;
    // The same moment at which a ScriptedClock's local time starts.
    data.registeredAt = LocalDateTime{2024, 12, 21, 10, 15, 2, 345};
    return data;
}

inline ExaminationData SampleStarted(const std::string& code = "417") {
    using namespace std::chrono_literals;
    ExaminationData data = SampleRegistration(code);
    data.instructionMs = 95123ms;
    data.exampleClicks = 12;
    return data;
}

inline ExaminationData SampleComplete(const std::string& code = "417") {
    using namespace std::chrono_literals;
    ExaminationData data = SampleStarted(code);
    for (int n = 1; n <= kSets; ++n) {
        // Set n has 4 + n hits, so sets mixed up in storage show in their results too.
        data.sets.push_back(SampleSet(n, 4 + n));
    }
    data.finishedAt = LocalDateTime{2024, 12, 21, 10, 20, 41, 7};
    data.durationMs = 339456ms;
    data.complete = true;
    return data;
}

// `full` as it stood when its test started: no set yet, nothing finished.
inline ExaminationData AtTestStart(const ExaminationData& full) {
    // Works on a copy; the instruction time and the example clicks stay, as they are known by
    // then.
    ExaminationData data = full;
    data.complete = false;
    data.sets.clear();
    data.finishedAt.reset();
    data.durationMs.reset();
    return data;
}

// `full` as it stood when it was registered: before the instruction too.
inline ExaminationData AtRegistration(const ExaminationData& full) {
    ExaminationData data = AtTestStart(full);
    data.instructionMs.reset();
    data.exampleClicks.reset();
    return data;
}

} // namespace telvor::testing
