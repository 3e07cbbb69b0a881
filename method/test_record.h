#pragma once
// The whole state of one examination. Arrays keep the method's 1-based
// numbering (index 0 is unused) so that every rule reads as the method states it.

#include <array>
#include <chrono>
#include <cstdint>

#include "base/clock.h"

namespace telvor {

inline constexpr int kSets = 5;         // sets per examination
inline constexpr int kTargets = 9;      // numbers to memorise per set
inline constexpr int kPanelCells = 36;  // numbers on the answer panel
inline constexpr int kCellsPerRow = 12; // answer panel: 3 rows of 12
inline constexpr int kPoolSize = 72;    // eligible two-digit numbers
inline constexpr std::chrono::milliseconds kExposure{15000};
// The report prints the exposure from this constant, not from a measurement.
inline constexpr double kExposureSeconds = 15.0;

struct AnswerEntry {
    std::uint8_t Answer = 0; // the row-th selected number in panel order, 0 = none
    std::uint8_t Key = 0;    // target of the row (rows 1..9 only)
    std::uint8_t Hit = 0;    // 1 when Answer is one of the set's keys
};

struct TestRecord {
    std::array<std::uint8_t, kPoolSize + 1> NumberPool{};
    std::array<std::uint8_t, kPanelCells + 1> CellLayout{};
    // AnswerSheet[row][set], rows 1..36, sets 1..5.
    std::array<std::array<AnswerEntry, kSets + 1>, kPanelCells + 1> AnswerSheet{};
    // Every click counts: 32-bit, so a busy set never wraps to a small count.
    std::array<std::int32_t, kSets + 1> SetClicks{};
    std::array<double, kSets + 1> SetTimes{}; // seconds, millisecond resolution
    std::uint8_t CurrentSet = 0;
    std::int32_t ClickCount = 0;
    bool RegistrationMode = false;
    ClockTime PhaseStartMs{};
    ClockTime LastClockMs{};
    ClockTime ExamStartMs{};

    // New examination: keys and click counts are left, each set rewrites its own.
    void Reset();

    // Target k (1..9) of set n (1..5).
    std::uint8_t Target(int n, int k) const { return NumberPool[(n - 1) * kTargets + k]; }

    // Number shown by answer cell p (1..36) in set n under the current layout.
    std::uint8_t PanelNumber(int n, int p) const;
};

} // namespace telvor
