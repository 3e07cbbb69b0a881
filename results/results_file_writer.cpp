/*
 * Builds the JSON text of an examination, member by member, in the form that ReadResultsJson
 * accepts. WriteResultsJson fills the root object and calls one helper for each nested part; the
 * ordered JSON type keeps members in the order they are assigned, so moving a line moves the field
 * in the file. Missing values take two forms: fields the reader insists on are written as null,
 * while most others are left out. Apart from the range of UTC offsets and ill-formed UTF-8, the
 * data is written as given, without checks.
 */
#include "results/results_file.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "results/iso_time.h"

namespace telvor {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// A default-made JSON value is null, so the member still appears in the file. The reader treats an
// absent example_clicks as an error and a null one as no value.
OrderedJson OptionalInt(const std::optional<std::int64_t>& v) {
    return v ? OrderedJson(*v) : OrderedJson();
}

// The file counts durations in the units its field names say, and clock readings
// as the clock's count since its own start.
std::int64_t FileCount(std::chrono::milliseconds duration) {
    return duration.count();
}

std::int64_t FileCount(ClockTime reading) {
    return reading.time_since_epoch().count();
}

OrderedJson OptionalMs(const std::optional<std::chrono::milliseconds>& v) {
    return v ? OrderedJson(v->count()) : OrderedJson();
}

// Only what a reader accepts: a clock that says something odd leaves the offset out.
bool WritableOffset(const std::optional<int>& minutes) {
    // The limits are 840 minutes either way: 180 is written, 841 is left out. A missing offset
    // gives false as well, so callers may dereference it after a true result.
    return minutes && *minutes >= -14 * 60 && *minutes <= 14 * 60;
}

OrderedJson RefreshToJson(const RefreshStamp& refresh) {
    // A braced list whose items are all pairs starting with a text becomes a JSON object, not an
    // array; the helpers below build theirs the same way.
    return OrderedJson{{"counter", refresh.counter}, {"us", refresh.time.count()}};
}

OrderedJson TimingToJson(const TimingRecord& timing) {
    return OrderedJson{{"frames", timing.frames},
                       {"frames_note", timing.framesNote},
                       {"priority", timing.priority},
                       {"priority_detail", timing.priorityDetail}};
}

OrderedJson WorkstationToJson(const WorkstationRecord& workstation) {
    return OrderedJson{{"platform", workstation.platform},
                       {"unavailable", workstation.unavailable},
                       {"failed", workstation.failed},
                       {"frames", workstation.frames}};
}

OrderedJson SetToJson(const SetRecord& set) {
    OrderedJson j;
    j["set"] = set.set;
    j["keys"] = set.keys;
    j["panel"] = set.panel;
    j["answers"] = set.answers;
    j["clicks"] = set.clicks;
    j["time_ms"] = FileCount(set.timeMs);
    // Made an array explicitly so that a set without events shows [] and not null.
    OrderedJson events = OrderedJson::array();
    for (const ClickEvent& e : set.events) {
        events.push_back(OrderedJson{{"ms", FileCount(e.ms)}, {"cell", e.cell}, {"marked", e.marked}});
    }
    j["events"] = std::move(events);
    if (set.exposure) {
        OrderedJson exposure{{"onset_ms", FileCount(set.exposure->onsetMs)},
                             {"offset_ms", FileCount(set.exposure->offsetMs)}};
        if (set.exposure->onsetRefresh) {
            exposure["onset_refresh"] = RefreshToJson(*set.exposure->onsetRefresh);
        }
        if (set.exposure->offsetRefresh) {
            exposure["offset_refresh"] = RefreshToJson(*set.exposure->offsetRefresh);
        }
        if (set.exposure->refreshPeriodNs) {
            exposure["refresh_period_ns"] = set.exposure->refreshPeriodNs->count();
        }
        // The note depends on the frames text: when that is empty, neither member is written, and
        // the reader gives back two empty texts.
        if (!set.exposure->frames.empty()) {
            exposure["frames"] = set.exposure->frames;
            exposure["frames_note"] = set.exposure->framesNote;
        }
        j["exposure"] = std::move(exposure);
    }
    // Left out when unknown, not written as null; the reader takes both forms as no value.
    if (set.enterEventMs) {
        j["enter_event_ms"] = FileCount(*set.enterEventMs);
    }
    // The type picks the FileCount overload: this is a clock reading, counted from the clock's
    // epoch, while enterEventMs above is a duration.
    if (set.enterHandlerMs) {
        j["enter_handler_ms"] = FileCount(*set.enterHandlerMs);
    }
    return j;
}

// Null keeps an unknown measure apart from 0, which the reader would refuse for these fields.
OrderedJson OptionalNumber(const std::optional<double>& v) {
    return v ? OrderedJson(*v) : OrderedJson();
}

// All ten members are written each time, with null for the measures that are not known.
OrderedJson ScreenToJson(const ScreenRecord& screen) {
    OrderedJson j;
    j["logical_width_px"] = screen.logicalWidthPx;
    j["logical_height_px"] = screen.logicalHeightPx;
    j["device_width_px"] = screen.deviceWidthPx;
    j["device_height_px"] = screen.deviceHeightPx;
    j["device_pixel_ratio"] = screen.devicePixelRatio;
    j["physical_width_mm"] = OptionalNumber(screen.physicalWidthMm);
    j["physical_height_mm"] = OptionalNumber(screen.physicalHeightMm);
    j["refresh_hz"] = OptionalNumber(screen.refreshHz);
    j["area_scale"] = screen.areaScale;
    j["digit_height_mm"] = OptionalNumber(screen.digitHeightMm);
    return j;
}
} // namespace

std::string WriteResultsJson(const ExaminationData& data) {
    OrderedJson j;
    j["format"] = kResultsFormat;
    j["version"] = kResultsVersion;
    if (data.programVersion) {
        j["program_version"] = *data.programVersion;
    }
    j["complete"] = data.complete;
    j["subject"] = OrderedJson{{"code", data.code}, {"name", data.name}};
    if (data.operatorName) {
        j["operator"] = OrderedJson{{"name", *data.operatorName}};
    }
    j["registered_at"] = FormatIsoLocal(data.registeredAt);
    // The offset goes into a member of its own, beside the local time, and an unusable one drops
    // out without affecting the time.
    if (WritableOffset(data.registeredAt.utcOffsetMinutes)) {
        j["registered_utc_offset"] = FormatUtcOffset(*data.registeredAt.utcOffsetMinutes);
    }
    if (data.formats) {
        j["regional_formats"] = OrderedJson{{"decimal_separator", data.formats->decimalSeparator},
                                            {"short_date", data.formats->shortDateFormat},
                                            {"long_time", data.formats->longTimeFormat}};
    }
    // This field, example_clicks, finished_at and duration_ms are written even when empty, because
    // the reader requires them to be present. It also expects the first two to be set or null
    // together, and likewise the last two.
    j["instruction_ms"] = OptionalMs(data.instructionMs);
    j["example_clicks"] = OptionalInt(data.exampleClicks);
    j["finished_at"] = data.finishedAt ? OrderedJson(FormatIsoLocal(*data.finishedAt)) : OrderedJson();
    if (data.finishedAt && WritableOffset(data.finishedAt->utcOffsetMinutes)) {
        j["finished_utc_offset"] = FormatUtcOffset(*data.finishedAt->utcOffsetMinutes);
    }
    j["duration_ms"] = OptionalMs(data.durationMs);
    // Has to be an array even with no sets done: a default value would be written as null, which
    // the reader refuses here.
    OrderedJson sets = OrderedJson::array();
    for (const SetRecord& set : data.sets) {
        sets.push_back(SetToJson(set));
    }
    j["sets"] = std::move(sets);
    if (data.screen) {
        j["screen"] = ScreenToJson(*data.screen);
    }
    if (data.timing) {
        j["timing"] = TimingToJson(*data.timing);
    }
    if (data.workstation) {
        j["workstation"] = WorkstationToJson(*data.workstation);
    }
    // Replacing ill-formed bytes keeps the examination writable whatever was typed in.
    return j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

} // namespace telvor
