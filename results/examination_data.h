#pragma once
// What is kept of one examination: the stored form behind the results file
// (format "telvor-quent-results" v1), the journal and the re-rendered report.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/refresh_schedule.h"
#include "method/test_record.h"
#include "results/program_version.h"
#include "results/regional_formats.h"
#include "results/report.h"

namespace telvor {

struct ClickEvent {
    std::chrono::milliseconds ms{0}; // since the answer panel appeared
    int cell = 0;                    // panel position 1..36
    bool marked = false;             // the cell's mark after the click
    friend bool operator==(const ClickEvent&, const ClickEvent&) = default;
};

struct Exposure {
    Exposure() = default;
    Exposure(ClockTime onset, ClockTime offset) : onsetMs(onset), offsetMs(offset) {}

    ClockTime onsetMs{};  // stimulus frame handed to the window system
    ClockTime offsetMs{}; // answer panel frame handed to the window system
    // Where the display reports its refreshes: the refresh each frame appeared at, and the period.
    std::optional<RefreshStamp> onsetRefresh;
    std::optional<RefreshStamp> offsetRefresh;
    std::optional<std::chrono::nanoseconds> refreshPeriodNs;
    // How this exposure was timed (kFramesOnRefresh or kFramesOnTimer) and why the timer;
    // empty in files written before each exposure's was kept.
    std::string frames;
    std::string framesNote;
    friend bool operator==(const Exposure&, const Exposure&) = default;
};

struct SetRecord {
    int set = 0;                          // 1..5
    std::array<int, kTargets> keys{};     // the nine targets
    std::array<int, kPanelCells> panel{}; // numbers of the answer cells, panel order
    std::vector<int> answers;             // captured answers, panel order, 0..36
    std::int64_t clicks = 0;
    std::chrono::milliseconds timeMs{0}; // answer time
    std::vector<ClickEvent> events;
    std::optional<Exposure> exposure;
    // The Enter's input event on the window system's own clock, when known.
    std::optional<std::chrono::milliseconds> enterEventMs;
    std::optional<ClockTime> enterHandlerMs; // the handler's reading of the clock
    friend bool operator==(const SetRecord&, const SetRecord&) = default;
};

// The screen the examination ran on, taken when the subject was registered.
struct ScreenRecord {
    int logicalWidthPx = 0;
    int logicalHeightPx = 0;
    int deviceWidthPx = 0;
    int deviceHeightPx = 0;
    double devicePixelRatio = 1.0;
    std::optional<double> physicalWidthMm; // where the system knows the screen's size
    std::optional<double> physicalHeightMm;
    std::optional<double> refreshHz;
    double areaScale = 1.0;              // the designed area's scale: 1, or below 1 where it did not fit
    std::optional<double> digitHeightMm; // a stimulus digit's drawn height, with the physical size
    friend bool operator==(const ScreenRecord&, const ScreenRecord&) = default;
};

// How the exposures were timed and the scheduling priority they ran at.
struct TimingRecord {
    std::string frames;         // kFramesOnRefresh while every exposure was, else kFramesOnTimer
    std::string framesNote;     // why the timer, when the display's refreshes were not used
    std::string priority;       // what was granted, e.g. "realtime", "nice", "none"
    std::string priorityDetail; // the policy and level granted, or why none was
    friend bool operator==(const TimingRecord&, const TimingRecord&) = default;
};

inline constexpr const char* kFramesOnRefresh = "display-refresh";
inline constexpr const char* kFramesOnTimer = "timer";
// Present on XWayland: the X server's own ticks, not the compositor's repaints.
inline constexpr const char* kFramesOnXwaylandPresent = "xwayland-present";

// The desktop the examination ran on and what it refused.
struct WorkstationRecord {
    std::string platform;                 // "windows", "x11", "xwayland", "wayland", or the toolkit's name
    std::vector<std::string> unavailable; // operations the desktop does not offer, e.g. "pointer-placement"
    std::vector<std::string> failed;      // operations offered that failed during the examination
    std::string frames;                   // how the exposures were timed, as the timing record says
    friend bool operator==(const WorkstationRecord&, const WorkstationRecord&) = default;
};

struct ExaminationData {
    // The program that recorded it: this build for a new examination, unknown
    // for files written before versions were recorded.
    std::optional<std::string> programVersion = std::string(ProgramVersion());
    bool complete = false;
    std::string code;
    std::string name;
    // The operator's user name that opened the gate for this examination; absent where no
    // operator settings protect the results, and in files written before it was kept.
    std::optional<std::string> operatorName;
    LocalDateTime registeredAt;
    // The regional forms the report was written in at registration; absent in files written
    // before they were kept, whose report takes the reading machine's.
    std::optional<RegionalFormats> formats;
    std::optional<std::chrono::milliseconds> instructionMs;
    std::optional<std::int64_t> exampleClicks;
    std::optional<LocalDateTime> finishedAt;
    std::optional<std::chrono::milliseconds> durationMs;
    std::vector<SetRecord> sets;                  // finished sets only
    std::optional<ScreenRecord> screen;           // absent in files written before it was kept
    std::optional<TimingRecord> timing;           // absent in files written before it was kept
    std::optional<WorkstationRecord> workstation; // absent in files written before it was kept
    friend bool operator==(const ExaminationData&, const ExaminationData&) = default;
};

// The report lines the program writes for what the data holds: 1-4, then 5-6
// once the test has started, then the rest once set 5 is done.
ReportLines RenderReport(const ExaminationData& data, const RegionalFormats& formats);

// The forms recorded with the examination, `reading` (the reading machine's) where none were.
RegionalFormats ReportFormats(const ExaminationData& data, const RegionalFormats& reading);

} // namespace telvor
