/*
 * Converts an examination to the JSON text of a results file and back, checking the text strictly
 * on the way in. Writing builds an insertion-ordered tree and dumps it without validating. Reading
 * bounds the nesting, parses, then walks the tree with small checkers that each take a value and
 * the path to name in a message. The first check that objects throws Invalid; ReadChecked turns
 * that into a ParseError, and ReadResultsJson into a bounded BadData Problem. Order matters inside
 * a set: the panel is checked against the keys, then the answers against the panel.
 */
#include "results/results_file.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

#include "results/text_encoding.h"
#include "stimuli/number_pool.h"

namespace telvor {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// --- writing -----------------------------------------------------------------

OrderedJson OptionalInt(const std::optional<std::int64_t>& v) {
    // A default-constructed JSON value is null, so the key stays in the file even with no number.
    // The reader depends on that: it looks example_clicks up with Member, which refuses a missing
    // key.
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

// Null for an absent duration. NullableMs is the counterpart and insists that the key is there.
OrderedJson OptionalMs(const std::optional<std::chrono::milliseconds>& v) {
    return v ? OrderedJson(v->count()) : OrderedJson();
}

// Only what a reader accepts: a clock that says something odd leaves the offset out.
bool WritableOffset(const std::optional<int>& minutes) {
    // 14 * 60 is 840 minutes, the same limit ParseUtcOffset applies: 841 would be written as
    // +14:01 and refused on reading. The two limits have to move together.
    return minutes && *minutes >= -14 * 60 && *minutes <= 14 * 60;
}

// OptionalRefresh reads this back and needs both keys once the object exists.
OrderedJson RefreshToJson(const RefreshStamp& refresh) {
    return OrderedJson{{"counter", refresh.counter}, {"us", refresh.time.count()}};
}

// Empty texts are written too; TimingText would read a missing one as empty anyway.
OrderedJson TimingToJson(const TimingRecord& timing) {
    return OrderedJson{{"frames", timing.frames},
                       {"frames_note", timing.framesNote},
                       {"priority", timing.priority},
                       {"priority_detail", timing.priorityDetail}};
}

// Optional parts are left out of the object rather than written as null; Set() accepts either.
// Keys appear in the file in the order they are assigned here.
OrderedJson SetToJson(const SetRecord& set) {
    OrderedJson j;
    j["set"] = set.set;
    j["keys"] = set.keys;
    j["panel"] = set.panel;
    j["answers"] = set.answers;
    j["clicks"] = set.clicks;
    j["time_ms"] = FileCount(set.timeMs);
    // Made an array explicitly: a default value would be dumped as null, not [], for a set without
    // clicks.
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
        // The note accompanies the frames text, so with no frames neither key is written.
        if (!set.exposure->frames.empty()) {
            exposure["frames"] = set.exposure->frames;
            exposure["frames_note"] = set.exposure->framesNote;
        }
        j["exposure"] = std::move(exposure);
    }
    if (set.enterEventMs) {
        j["enter_event_ms"] = FileCount(*set.enterEventMs);
    }
    if (set.enterHandlerMs) {
        j["enter_handler_ms"] = FileCount(*set.enterHandlerMs);
    }
    return j;
}

// Null for a measure that is not known. The library also dumps a non-finite double as null, so
// such a value reads back as absent.
OrderedJson OptionalNumber(const std::optional<double>& v) {
    return v ? OrderedJson(*v) : OrderedJson();
}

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

// --- reading -----------------------------------------------------------------

struct Invalid {
    // Path of the offending value, such as sets[2].panel[7], with indexes from 0. Empty when the
    // document as a whole is at fault.
    std::string field;
    std::string message;
};

// Throwing lets a checker deep in the tree give up without passing errors back through each
// caller, and [[noreturn]] lets callers go on as if the check held. Invalid does not derive from
// std::exception, so ReadChecked needs a separate catch for it.
[[noreturn]] void Fail(const std::string& field, const std::string& message) {
    throw Invalid{field, message};
}

// A key that must exist, though its value may be null; the caller decides what null means. The
// reference points into the parsed tree and is valid only while that tree lives. `path` is used
// for the message alone, `name` for the lookup.
const Json& Member(const Json& object, const std::string& path, const char* name) {
    const auto it = object.find(name);
    if (it == object.end()) {
        Fail(path, "missing");
    }
    return *it;
}

// Missing and null are the same here: both give a null pointer. Use Member where a file without
// the key has to be refused.
const Json* OptionalMember(const Json& object, const char* name) {
    const auto it = object.find(name);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// Accepts only numbers written as integers: 3.0 is a floating-point value to the parser and is
// refused.
std::int64_t Integer(const Json& v, const std::string& path) {
    if (!v.is_number_integer()) {
        Fail(path, "expected a whole number");
    }
    // The parser stores non-negative integers as unsigned 64-bit. One above 9223372036854775807
    // would turn negative in the conversion below and could then slip past a later range check.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max()) {
        Fail(path, "number out of range");
    }
    return v.get<std::int64_t>();
}

// Both ends are included. Callers that narrow the result to int rely on this range to make the
// cast lossless.
std::int64_t IntegerIn(const Json& v, const std::string& path, std::int64_t low, std::int64_t high) {
    const std::int64_t n = Integer(v, path);
    if (n < low || n > high) {
        Fail(path, "expected a number from " + std::to_string(low) + " to " + std::to_string(high) +
                       ", found " + std::to_string(n));
    }
    return n;
}

// Returns 64 bits but admits only 0 to 2147483647, so a count also fits a 32-bit int.
std::int64_t Count(const Json& v, const std::string& path) {
    const std::int64_t n = Integer(v, path);
    if (n < 0) {
        Fail(path, "negative count " + std::to_string(n));
    }
    if (n > std::numeric_limits<std::int32_t>::max()) {
        Fail(path, "count out of range");
    }
    return n;
}

// A time in the file's milliseconds, a duration or a clock reading; negative ones read too.
std::int64_t Milliseconds(const Json& v, const std::string& path) {
    return IntegerIn(v, path, -kMaxFileMs, kMaxFileMs);
}

// For members of the root object only, since the name doubles as the path in messages. The key
// must exist; null means the stage was not reached or not timed.
std::optional<std::chrono::milliseconds> NullableMs(const Json& object, const char* name) {
    const Json& v = Member(object, name, name);
    if (v.is_null()) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(Milliseconds(v, name));
}

// Inverse of FileCount for clock readings: the number counts from the clock's own epoch, so it can
// be compared only with readings of that same clock.
ClockTime Reading(std::int64_t ms) {
    return ClockTime(std::chrono::milliseconds(ms));
}

// Hands its argument back so that the check can wrap a Member call in one expression. ObjectOf
// works the same way.
const Json& ArrayOf(const Json& v, const std::string& path) {
    if (!v.is_array()) {
        Fail(path, "expected an array");
    }
    return v;
}

const Json& ObjectOf(const Json& v, const std::string& path) {
    if (!v.is_object()) {
        Fail(path, "expected an object");
    }
    return v;
}

// Expects valid UTF-8, so callers run IsValidUtf8 first: in valid text C2 occurs only as a lead
// byte, which makes the two-byte test exact. C2 85 (U+0085) is found, C2 A0 (no-break space) is
// not. Tabs and line breaks count as control characters.
bool HasControlCharacter(const std::string& utf8) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x20 || b == 0x7F) {
            return true;
        }
        // U+0080..U+009F are C2 80..C2 9F.
        if (b == 0xC2 && i + 1 < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                return true;
            }
        }
    }
    return false;
}

// The key must exist and hold a string, but the string may be empty.
std::string SubjectText(const Json& subject, const char* name) {
    const std::string path = std::string("subject.") + name;
    const Json& v = Member(subject, path, name);
    if (!v.is_string()) {
        Fail(path, "expected a text");
    }
    const std::string text = v.get<std::string>();
    if (!IsValidUtf8(text)) {
        Fail(path, "invalid UTF-8");
    }
    if (HasControlCharacter(text)) {
        Fail(path, "control character in the text");
    }
    return text;
}

// Leaves the UTC offset to the caller, because the file keeps it in a member of its own.
LocalDateTime DateTime(const Json& v, const std::string& path) {
    LocalDateTime t;
    if (!v.is_string() || !ParseIsoLocal(v.get<std::string>(), t)) {
        Fail(path, "expected a local date and time like 2024-12-21T10:15:02.345");
    }
    return t;
}

// Optional beside its timestamp: files from before offsets were recorded have none.
std::optional<int> UtcOffset(const Json& root, const char* name) {
    // A null offset counts as absent too, but a present one that does not parse fails the whole
    // file.
    const Json* v = OptionalMember(root, name);
    if (v == nullptr) {
        return std::nullopt;
    }
    int minutes = 0;
    if (!v->is_string() || !ParseUtcOffset(v->get<std::string>(), minutes)) {
        Fail(name, "expected a UTC offset like +03:00");
    }
    return minutes;
}

std::optional<std::string> ProgramVersionOf(const Json& root) {
    const Json* v = OptionalMember(root, "program_version");
    if (v == nullptr) {
        return std::nullopt;
    }
    if (!v->is_string()) {
        Fail("program_version", "expected a text");
    }
    const std::string text = v->get<std::string>();
    // The limit is 64 bytes, not characters. The UTF-8 check has to stand before the
    // control-character check, which assumes well-formed text.
    if (text.empty() || text.size() > 64 || !IsValidUtf8(text) || HasControlCharacter(text)) {
        Fail("program_version", "expected a version like 2.1.0");
    }
    return text;
}

// Extends a path by an array position counted from 0: "sets" and 2 give sets[2].
std::string Index(const std::string& path, std::size_t i) {
    return path + "[" + std::to_string(i) + "]";
}

// Nine different numbers that the pool can hold.
std::array<int, kTargets> Keys(const Json& v, const std::string& path) {
    ArrayOf(v, path);
    // The exact size is checked first because the loop below indexes the array without bounds
    // checks.
    if (v.size() != kTargets) {
        Fail(path, "expected 9 numbers, found " + std::to_string(v.size()));
    }
    std::array<int, kTargets> keys{};
    for (std::size_t i = 0; i < kTargets; ++i) {
        // The range check bounds the value before the cast and before the pool is asked about it.
        const int n = static_cast<int>(IntegerIn(v[i], Index(path, i), 10, 99));
        if (!IsEligibleNumber(n)) {
            Fail(Index(path, i), "number " + std::to_string(n) + " is not used by the test");
        }
        // Compares with the entries already accepted; those from i on are still zero.
        for (std::size_t k = 0; k < i; ++k) {
            if (keys[k] == n) {
                Fail(Index(path, i), "number " + std::to_string(n) + " repeated");
            }
        }
        keys[i] = n;
    }
    return keys;
}

// The same checks as Keys, on 36 numbers, and then each key must appear among them. `keys` has to
// be validated already.
std::array<int, kPanelCells> Panel(const Json& v, const std::string& path,
                                   const std::array<int, kTargets>& keys) {
    ArrayOf(v, path);
    if (v.size() != kPanelCells) {
        Fail(path, "expected 36 numbers, found " + std::to_string(v.size()));
    }
    std::array<int, kPanelCells> panel{};
    for (std::size_t i = 0; i < kPanelCells; ++i) {
        const int n = static_cast<int>(IntegerIn(v[i], Index(path, i), 10, 99));
        if (!IsEligibleNumber(n)) {
            Fail(Index(path, i), "number " + std::to_string(n) + " is not used by the test");
        }
        // A plain scan is enough at this size: 36 cells make at most 630 comparisons.
        for (std::size_t k = 0; k < i; ++k) {
            if (panel[k] == n) {
                Fail(Index(path, i), "number " + std::to_string(n) + " repeated");
            }
        }
        panel[i] = n;
    }
    // Panel numbers are all different by now, so a key that is found has exactly one cell.
    for (const int key : keys) {
        bool shown = false;
        for (const int n : panel) {
            shown = shown || n == key;
        }
        if (!shown) {
            Fail(path, "key " + std::to_string(key) + " is not on the panel");
        }
    }
    return panel;
}

// Answers are panel cells in panel order, so each lies further along the panel than the last.
std::vector<int> Answers(const Json& v, const std::string& path, const std::array<int, kPanelCells>& panel) {
    ArrayOf(v, path);
    if (v.size() > kPanelCells) {
        Fail(path, "more than 36 answers");
    }
    std::vector<int> answers;
    // First cell the next answer may come from. Answers from cells 1 and 3 pass: after the first,
    // nextCell is 2 and the search reaches 3. In the reverse order the search for cell 1's number
    // starts at 4 and runs off the end, so the file is refused. A repeated answer fails the same
    // way, and an empty list passes.
    std::size_t nextCell = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const int n = static_cast<int>(IntegerIn(v[i], Index(path, i), 10, 99));
        std::size_t cell = nextCell;
        while (cell < panel.size() && panel[cell] != n) {
            ++cell;
        }
        if (cell == panel.size()) {
            Fail(Index(path, i),
                 "answer " + std::to_string(n) + " is not on the panel after the answers before it");
        }
        nextCell = cell + 1;
        answers.push_back(n);
    }
    return answers;
}

// A set without the key, or with null, simply has no events. A present list must be well formed in
// each entry.
std::vector<ClickEvent> Events(const Json& set, const std::string& setPath) {
    std::vector<ClickEvent> events;
    const Json* v = OptionalMember(set, "events");
    if (v == nullptr) {
        return events;
    }
    const std::string path = setPath + ".events";
    ArrayOf(*v, path);
    for (std::size_t i = 0; i < v->size(); ++i) {
        const std::string at = Index(path, i);
        const Json& e = ObjectOf((*v)[i], at);
        ClickEvent click;
        click.ms = std::chrono::milliseconds(Milliseconds(Member(e, at + ".ms", "ms"), at + ".ms"));
        // Cells are numbered from 1 to 36 in the file, unlike the panel array, which is indexed
        // from 0.
        click.cell =
            static_cast<int>(IntegerIn(Member(e, at + ".cell", "cell"), at + ".cell", 1, kPanelCells));
        const Json& marked = Member(e, at + ".marked", "marked");
        if (!marked.is_boolean()) {
            Fail(at + ".marked", "expected true or false");
        }
        click.marked = marked.get<bool>();
        events.push_back(click);
    }
    return events;
}

// A finite number above `low` (exclusive) and at most `high`.
double NumberIn(const Json& v, const std::string& path, double low, double high) {
    // Integers pass as well, so a ratio written as 1 is as good as 1.0.
    if (!v.is_number()) {
        Fail(path, "expected a number");
    }
    const double n = v.get<double>();
    // The lower bound is excluded so that 0 can be passed as `low` to demand a positive size. With
    // 0 and 1, as for area_scale, 1 is accepted and 0 is not.
    if (!std::isfinite(n) || n <= low || n > high) {
        Fail(path, "expected a number above " + std::to_string(low) + " up to " + std::to_string(high));
    }
    return n;
}

// Absent or null gives no value, but a present value outside the range is still an error, not
// treated as unknown.
std::optional<double> OptionalNumberIn(const Json& object, const std::string& path, const char* name,
                                       double low, double high) {
    const Json* v = OptionalMember(object, name);
    if (v == nullptr) {
        return std::nullopt;
    }
    return NumberIn(*v, path + "." + name, low, high);
}

ScreenRecord Screen(const Json& v) {
    const std::string path = "screen";
    ObjectOf(v, path);
    // Both helpers build the full path from the key, so the name looked up and the name reported
    // cannot drift apart. They serve the required members; the measures that may be unknown go
    // through OptionalNumberIn.
    const auto pixels = [&](const char* name) {
        return static_cast<int>(IntegerIn(Member(v, path + "." + name, name), path + "." + name, 1, 100000));
    };
    const auto number = [&](const char* name, double low, double high) {
        return NumberIn(Member(v, path + "." + name, name), path + "." + name, low, high);
    };
    ScreenRecord screen;
    screen.logicalWidthPx = pixels("logical_width_px");
    screen.logicalHeightPx = pixels("logical_height_px");
    screen.deviceWidthPx = pixels("device_width_px");
    screen.deviceHeightPx = pixels("device_height_px");
    screen.devicePixelRatio = number("device_pixel_ratio", 0, 64);
    screen.physicalWidthMm = OptionalNumberIn(v, path, "physical_width_mm", 0, 100000);
    screen.physicalHeightMm = OptionalNumberIn(v, path, "physical_height_mm", 0, 100000);
    screen.refreshHz = OptionalNumberIn(v, path, "refresh_hz", 0, 10000);
    screen.areaScale = number("area_scale", 0, 1);
    screen.digitHeightMm = OptionalNumberIn(v, path, "digit_height_mm", 0, 100000);
    return screen;
}

// The stamp as a whole may be missing or null. Once present, both counter and time are required.
std::optional<RefreshStamp> OptionalRefresh(const Json& exposure, const std::string& path, const char* name) {
    const Json* v = OptionalMember(exposure, name);
    if (v == nullptr) {
        return std::nullopt;
    }
    const std::string at = path + "." + name;
    ObjectOf(*v, at);
    RefreshStamp refresh;
    // The lower bound of 0 is what makes the cast to unsigned lossless.
    refresh.counter = static_cast<std::uint64_t>(
        IntegerIn(Member(*v, at + ".counter", "counter"), at + ".counter", 0, kMaxRefreshCounter));
    refresh.time = std::chrono::microseconds(
        IntegerIn(Member(*v, at + ".us", "us"), at + ".us", -kMaxFileUs, kMaxFileUs));
    return refresh;
}

// Missing or null reads as an empty text, the same value SetToJson takes to mean there are no
// frames to write.
std::string TimingText(const Json& timing, const std::string& at, const char* name) {
    const std::string path = at + "." + name;
    const Json* v = OptionalMember(timing, name);
    if (v == nullptr) {
        return {};
    }
    // The type test must come first: get<std::string>() throws the library's own exception on
    // other types, and the message would then lose the path.
    if (!v->is_string() || !IsValidUtf8(v->get<std::string>())) {
        Fail(path, "expected a text");
    }
    const std::string text = v->get<std::string>();
    if (HasControlCharacter(text)) {
        Fail(path, "control character in the text");
    }
    return text;
}

// An empty object gives a record with four empty texts, which is distinct from no record at all.
std::optional<TimingRecord> OptionalTiming(const Json& root) {
    const Json* v = OptionalMember(root, "timing");
    if (v == nullptr) {
        return std::nullopt;
    }
    ObjectOf(*v, "timing");
    TimingRecord timing;
    timing.frames = TimingText(*v, "timing", "frames");
    timing.framesNote = TimingText(*v, "timing", "frames_note");
    timing.priority = TimingText(*v, "timing", "priority");
    timing.priorityDetail = TimingText(*v, "timing", "priority_detail");
    return timing;
}

// `i` is the position in the array, from 0. The caller has already limited the array to kSets
// entries.
SetRecord Set(const Json& v, std::size_t i) {
    const std::string path = Index("sets", i);
    ObjectOf(v, path);
    SetRecord set;
    const std::int64_t number = Integer(Member(v, path + ".set", "set"), path + ".set");
    // The stored number must match the position: sets[2] has to say 3. Gaps, repeats and reordered
    // sets all fail here.
    if (number != static_cast<std::int64_t>(i) + 1) {
        Fail(path + ".set", "expected set " + std::to_string(i + 1) + ", found " + std::to_string(number));
    }
    set.set = static_cast<int>(number);
    set.keys = Keys(Member(v, path + ".keys", "keys"), path + ".keys");
    // Panel needs the keys and Answers needs the panel, so these three lines cannot be reordered.
    set.panel = Panel(Member(v, path + ".panel", "panel"), path + ".panel", set.keys);
    set.answers = Answers(Member(v, path + ".answers", "answers"), path + ".answers", set.panel);
    set.clicks = Count(Member(v, path + ".clicks", "clicks"), path + ".clicks");
    set.timeMs =
        std::chrono::milliseconds(Milliseconds(Member(v, path + ".time_ms", "time_ms"), path + ".time_ms"));
    set.events = Events(v, path);
    if (const Json* e = OptionalMember(v, "exposure")) {
        const std::string at = path + ".exposure";
        ObjectOf(*e, at);
        Exposure exposure;
        exposure.onsetMs = Reading(Milliseconds(Member(*e, at + ".onset_ms", "onset_ms"), at + ".onset_ms"));
        exposure.offsetMs =
            Reading(Milliseconds(Member(*e, at + ".offset_ms", "offset_ms"), at + ".offset_ms"));
        exposure.onsetRefresh = OptionalRefresh(*e, at, "onset_refresh");
        exposure.offsetRefresh = OptionalRefresh(*e, at, "offset_refresh");
        // Checked only when both stamps are present. Equal counters are accepted.
        if (exposure.onsetRefresh && exposure.offsetRefresh &&
            exposure.offsetRefresh->counter < exposure.onsetRefresh->counter) {
            Fail(at + ".offset_refresh.counter", "before the onset's refresh");
        }
        // From 1 ns to one second; a 60 Hz screen has a period of about 16,666,667 ns.
        if (const Json* period = OptionalMember(*e, "refresh_period_ns")) {
            exposure.refreshPeriodNs =
                std::chrono::nanoseconds(IntegerIn(*period, at + ".refresh_period_ns", 1, 1'000'000'000));
        }
        exposure.frames = TimingText(*e, at, "frames");
        exposure.framesNote = TimingText(*e, at, "frames_note");
        set.exposure = exposure;
    }
    // The event's time is kept as a plain count of milliseconds and the handler's as a reading of
    // the program's clock, hence two types that cannot be subtracted by accident.
    if (const Json* e = OptionalMember(v, "enter_event_ms")) {
        set.enterEventMs = std::chrono::milliseconds(Milliseconds(*e, path + ".enter_event_ms"));
    }
    if (const Json* e = OptionalMember(v, "enter_handler_ms")) {
        set.enterHandlerMs = Reading(Milliseconds(*e, path + ".enter_handler_ms"));
    }
    return set;
}

// Reads the whole document into a record, or throws Invalid at the first problem. Format and
// version come first, so a different kind of JSON file is reported as that and not as one with
// some field missing. Rules that span several fields wait until all of them have been read.
ExaminationData Examination(const Json& root) {
    if (!root.is_object()) {
        Fail("", "the document is not a JSON object");
    }
    const Json& format = Member(root, "format", "format");
    if (!format.is_string() || format.get<std::string>() != kResultsFormat) {
        Fail("format", std::string("expected \"") + kResultsFormat + "\"");
    }
    const std::int64_t version = Integer(Member(root, "version", "version"), "version");
    // Only the exact version is read; lower and higher numbers are refused alike.
    if (version != kResultsVersion) {
        Fail("version", "unsupported version " + std::to_string(version));
    }
    ExaminationData data;
    data.programVersion = ProgramVersionOf(root);
    const Json& complete = Member(root, "complete", "complete");
    if (!complete.is_boolean()) {
        Fail("complete", "expected true or false");
    }
    data.complete = complete.get<bool>();
    const Json& subject = ObjectOf(Member(root, "subject", "subject"), "subject");
    data.code = SubjectText(subject, "code");
    data.name = SubjectText(subject, "name");
    data.registeredAt = DateTime(Member(root, "registered_at", "registered_at"), "registered_at");
    // Has to follow the assignment above, which replaces the whole date and time, offset included.
    data.registeredAt.utcOffsetMinutes = UtcOffset(root, "registered_utc_offset");
    data.instructionMs = NullableMs(root, "instruction_ms");
    // The key is required even when its value is null, matching what WriteResultsJson produces.
    const Json& clicks = Member(root, "example_clicks", "example_clicks");
    if (!clicks.is_null()) {
        data.exampleClicks = Count(clicks, "example_clicks");
    }
    const Json& finished = Member(root, "finished_at", "finished_at");
    // With a null finished_at, finished_utc_offset is not looked at.
    if (!finished.is_null()) {
        data.finishedAt = DateTime(finished, "finished_at");
        data.finishedAt->utcOffsetMinutes = UtcOffset(root, "finished_utc_offset");
    }
    data.durationMs = NullableMs(root, "duration_ms");
    const Json& sets = ArrayOf(Member(root, "sets", "sets"), "sets");
    // Limits the work and the record size before any set is read.
    if (sets.size() > kSets) {
        Fail("sets", "more than 5 sets");
    }
    for (std::size_t i = 0; i < sets.size(); ++i) {
        data.sets.push_back(Set(sets[i], i));
    }
    if (const Json* screen = OptionalMember(root, "screen")) {
        data.screen = Screen(*screen);
    }
    data.timing = OptionalTiming(root);

    // The parts must tell one story: the test starts, then sets are done, then it ends.
    if (data.instructionMs.has_value() != data.exampleClicks.has_value()) {
        Fail("example_clicks", "instruction_ms and example_clicks must both be set or both be null");
    }
    // An interrupted examination is valid: once instruction_ms is set, anything from 0 to 5 sets
    // is accepted while finished_at is null.
    if (!data.sets.empty() && !data.instructionMs) {
        Fail("instruction_ms", "null although sets were done");
    }
    if (data.finishedAt.has_value() != data.durationMs.has_value()) {
        Fail("duration_ms", "finished_at and duration_ms must both be set or both be null");
    }
    if (data.finishedAt && data.sets.size() != kSets) {
        Fail("finished_at", "set although not all 5 sets were done");
    }
    // With the checks above, complete being true implies a finish time, a duration, all 5 sets,
    // the instruction time and the example clicks. The reverse does not hold: a finished test may
    // be marked incomplete.
    if (data.complete && !data.finishedAt) {
        Fail("complete", "true although the test has not finished");
    }
    return data;
}

// Follows the parser to name the place of a syntax error.
class PathTracker final : public nlohmann::json_sax<Json> {
public:
    // The values themselves do not matter, only that one has ended. Returning true tells the
    // parser to go on.
    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    // Opens a frame without counting the object as a value yet; that happens in End(), once it
    // closes.
    bool start_object(std::size_t) override {
        frames_.push_back({false, 0, {}});
        return true;
    }
    bool key(string_t& name) override {
        if (!frames_.empty()) {
            // Escaped and limited as it is stored, because the key is input text that ends up in a
            // message.
            frames_.back().key = EscapedForMessage(name, kMaxKeyBytes);
        }
        return true;
    }
    bool end_object() override { return End(); }
    bool start_array(std::size_t) override {
        frames_.push_back({true, 0, {}});
        return true;
    }
    bool end_array() override { return End(); }
    // Returning false stops the parse. The frames still open at that moment are what Path()
    // describes.
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        position_ = position;
        what_ = ex.what();
        return false;
    }

    // Joins the open frames from the outside in. An object at "sets", an array at 2, an object at
    // "panel" and an array at 7 give sets[2].panel[7]. An object between members has an empty key
    // and adds nothing.
    std::string Path() const {
        std::string path;
        for (const Frame& f : frames_) {
            if (f.array) {
                path += "[" + std::to_string(f.index) + "]";
            } else if (!f.key.empty()) {
                path += (path.empty() ? "" : ".") + f.key;
            }
        }
        return path;
    }
    std::size_t Position() const { return position_; }
    const std::string& What() const { return what_; }

private:
    static constexpr std::size_t kMaxKeyBytes = 64;
    struct Frame {
        bool array;
        // Element being read, from 0; used for arrays only.
        std::size_t index;
        std::string key;
    };
    // A finished value moves an array on and leaves an object between members.
    bool Value() {
        // No frame is open for a value at the top level, or once the outermost container has
        // closed.
        if (!frames_.empty()) {
            if (frames_.back().array) {
                ++frames_.back().index;
            } else {
                frames_.back().key.clear();
            }
        }
        return true;
    }
    // Pops first, so that the closed container is then counted as a finished value of its parent.
    // In [[1],2] closing the inner array moves the outer index from 0 to 1.
    bool End() {
        if (!frames_.empty()) {
            frames_.pop_back();
        }
        return Value();
    }
    std::vector<Frame> frames_;
    std::size_t position_ = 0;
    std::string what_;
};

// Keeps what the parser said readable on any terminal: no raw bytes of the input.
std::string PrintableAscii(const std::string& s) {
    // Works byte by byte, so a two-byte letter becomes two question marks. The cast to unsigned
    // keeps bytes from 0x80 up from comparing as negative.
    std::string out;
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        out += b >= 0x20 && b < 0x7F ? c : '?';
    }
    return out;
}

struct ParseError {
    // Same path convention as Invalid. Neither text is limited in length until Bounded() has run.
    std::string field;
    std::string message;
};

// Called after a parse has failed without giving a reason. It parses the same text again, this
// time through the tracker, to learn the place and the cause.
ParseError SyntaxError(const std::string& text) {
    PathTracker tracker;
    try {
        Json::sax_parse(text, &tracker);
    } catch (...) {
        // sax_parse reports through the tracker; anything else leaves the message below.
    }
    std::string what = tracker.What();
    // Drops the library's prefix, such as "[json.exception.parse_error.101] ", and keeps the
    // readable part after it.
    const std::size_t bracket = what.find("] ");
    if (what.rfind("[json.exception", 0) == 0 && bracket != std::string::npos) {
        what.erase(0, bracket + 2);
    }
    // Tests the whole text, while the position is where the parser stopped, so the message says
    // "near" and does not claim the exact byte.
    if (!IsValidUtf8(text)) {
        return {tracker.Path(), "invalid UTF-8 near byte " + std::to_string(tracker.Position())};
    }
    return {tracker.Path(), "not JSON: " + PrintableAscii(what)};
}

} // namespace

// Writes what it is given without checking it against the reader's rules. Keys the reader requires
// are written as null when unset; the optional ones are left out.
std::string WriteResultsJson(const ExaminationData& data) {
    OrderedJson j;
    j["format"] = kResultsFormat;
    j["version"] = kResultsVersion;
    if (data.programVersion) {
        j["program_version"] = *data.programVersion;
    }
    j["complete"] = data.complete;
    j["subject"] = OrderedJson{{"code", data.code}, {"name", data.name}};
    j["registered_at"] = FormatIsoLocal(data.registeredAt);
    // WritableOffset is false for an empty optional, which is what allows the dereference below.
    if (WritableOffset(data.registeredAt.utcOffsetMinutes)) {
        j["registered_utc_offset"] = FormatUtcOffset(*data.registeredAt.utcOffsetMinutes);
    }
    j["instruction_ms"] = OptionalMs(data.instructionMs);
    j["example_clicks"] = OptionalInt(data.exampleClicks);
    j["finished_at"] = data.finishedAt ? OrderedJson(FormatIsoLocal(*data.finishedAt)) : OrderedJson();
    if (data.finishedAt && WritableOffset(data.finishedAt->utcOffsetMinutes)) {
        j["finished_utc_offset"] = FormatUtcOffset(*data.finishedAt->utcOffsetMinutes);
    }
    j["duration_ms"] = OptionalMs(data.durationMs);
    // An explicit array again, because the reader refuses null for sets.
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
    // Replacing ill-formed bytes keeps the examination writable whatever was typed in.
    return j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

namespace {

// What a reader of the message sees: one bounded line, whatever the input held.
ParseError Bounded(ParseError error) {
    // Applied once at the way out, so the checkers can quote input without limiting it themselves.
    return {EscapedForMessage(error.field, 256), EscapedForMessage(error.message, 512)};
}

// Turns each kind of failure into a ParseError, so callers need no exception handling for bad
// input. The record is returned by value and the parsed tree is gone afterwards.
std::variant<ExaminationData, ParseError> ReadChecked(const std::string& text) {
    try {
        // Runs on the raw text before any tree is built, so an absurdly deep input costs no more
        // than one scan.
        const std::size_t deep = JsonNestingExceededAt(text);
        if (deep != std::string::npos) {
            return ParseError{"", "nested deeper than " + std::to_string(kMaxJsonNesting) + " levels at byte " +
                                      std::to_string(deep)};
        }
        // The arguments mean no callback and no exceptions: a syntax error gives a discarded value
        // instead.
        const Json root = Json::parse(text, nullptr, false);
        if (root.is_discarded()) {
            return SyntaxError(text);
        }
        return Examination(root);
    } catch (const Invalid& invalid) {
        return ParseError{invalid.field, invalid.message};
    } catch (const std::exception& e) {
        // Catches what the checkers did not foresee, such as an error thrown by the library. No
        // path is known here, so the field stays empty.
        return ParseError{"", std::string("cannot read: ") + PrintableAscii(e.what())};
    } catch (...) {
        return ParseError{"", "cannot read"};
    }
}

} // namespace

Result<ExaminationData> ReadResultsJson(const std::string& text) {
    std::variant<ExaminationData, ParseError> read = ReadChecked(text);
    if (auto* error = std::get_if<ParseError>(&read)) {
        ParseError bounded = Bounded(std::move(*error));
        return Problem{ProblemCode::BadData, std::move(bounded.field), std::move(bounded.message)};
    }
    // The error case has returned above, so the variant is sure to hold the record.
    return std::get<ExaminationData>(std::move(read));
}

// Gives for example "sets[1].clicks: negative count -3", or the detail alone when no field is
// known.
std::string DescribeParseError(const Problem& problem) {
    return problem.where.empty() ? problem.detail : problem.where + ": " + problem.detail;
}

// Index of the first bracket that opens a level beyond maxDepth, or npos if there is none. With a
// limit of 2, "[[[" gives 2. It only counts: whether brackets match, or the text is JSON at all,
// is left to the parser.
std::size_t JsonNestingExceededAt(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Brackets inside strings are text and must not count. A backslash covers just the next
        // character, so an escaped quote keeps the string open while a quote after an escaped
        // backslash closes it.
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > maxDepth) {
                return i;
            }
            break;
        case ']':
        case '}':
            // Held at zero: if stray closing brackets took the depth below it, the openers after
            // them could go that much deeper unnoticed.
            depth = depth > 0 ? depth - 1 : 0;
            break;
        default:
            break;
        }
    }
    return std::string::npos;
}

// Gives 23 characters for a date in the usual ranges, the longer of the two forms ParseIsoLocal
// takes. The offset is not included.
std::string FormatIsoLocal(const LocalDateTime& t) {
    char buffer[64];
    // Out-of-range fields print wider than their width; snprintf then cuts the text at the
    // buffer's end and does not run past it.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.millisecond);
    return buffer;
}

// `out` is assigned only on success. The length check comes first because everything below indexes
// fixed positions.
bool ParseIsoLocal(const std::string& text, LocalDateTime& out) {
    // YYYY-MM-DDTHH:MM:SS with an optional .mmm
    if (text.size() != 19 && text.size() != 23) {
        return false;
    }
    // Takes exactly `count` digits, so signs and spaces are refused where a general number parser
    // might skip them.
    const auto digits = [&](std::size_t at, std::size_t count, int& value) {
        value = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                return false;
            }
            value = value * 10 + (text[i] - '0');
        }
        return true;
    };
    LocalDateTime t;
    if (!digits(0, 4, t.year) || text[4] != '-' || !digits(5, 2, t.month) || text[7] != '-' ||
        !digits(8, 2, t.day) || text[10] != 'T' || !digits(11, 2, t.hour) || text[13] != ':' ||
        !digits(14, 2, t.minute) || text[16] != ':' || !digits(17, 2, t.second)) {
        return false;
    }
    t.millisecond = 0;
    if (text.size() == 23 && (text[19] != '.' || !digits(20, 3, t.millisecond))) {
        return false;
    }
    // February is given 29 days here and the leap-year test follows: 2023-02-29 passes the table
    // and fails below, as does 1900-02-29, while 2000-02-29 is valid.
    static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be tested before the day, since it indexes the table. A leap second, written
    // as 60, is refused.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > kDays[t.month - 1] || t.hour > 23 ||
        t.minute > 59 || t.second > 59) {
        return false;
    }
    const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
    if (t.month == 2 && t.day == 29 && !leap) {
        return false;
    }
    out = t;
    return true;
}

std::string FormatUtcOffset(int minutes) {
    // Wide enough to negate the lowest int.
    const long long magnitude = minutes < 0 ? -static_cast<long long>(minutes) : minutes;
    char buffer[16];
    // The sign is printed on its own because it would be lost in a zero hour: -30 gives -00:30.
    // The remainder by 100 keeps the hours to two digits, so the result always has six characters.
    std::snprintf(buffer, sizeof buffer, "%c%02lld:%02lld", minutes < 0 ? '-' : '+', (magnitude / 60) % 100,
                  magnitude % 60);
    return buffer;
}

// Takes only a sign, two digits, a colon and two digits. `minutes` is left untouched on failure.
bool ParseUtcOffset(const std::string& text, int& minutes) {
    if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':') {
        return false;
    }
    for (const std::size_t i : {1u, 2u, 4u, 5u}) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    const int hours = (text[1] - '0') * 10 + (text[2] - '0');
    const int mins = (text[4] - '0') * 10 + (text[5] - '0');
    const int total = hours * 60 + mins;
    // +14:00 is 840 minutes and passes; +14:01 does not. WritableOffset keeps the writer inside
    // the same limit.
    if (mins > 59 || total > 14 * 60) {
        return false;
    }
    minutes = text[0] == '-' ? -total : total;
    return true;
}

// Gives for example 2024-12-21T10:15:02.345+03:00, or just the local time when no offset is known.
// ParseIsoLocal does not take the form with an offset, so this text is not for the file's date
// fields.
std::string FormatIsoWithOffset(const LocalDateTime& t) {
    return FormatIsoLocal(t) + (t.utcOffsetMinutes ? FormatUtcOffset(*t.utcOffsetMinutes) : "");
}

} // namespace telvor
