/*
 * Turns the text of a results file into an ExaminationData, or into a Problem that names one
 * field. ReadChecked drives the work: it measures the nesting, parses, then hands the document to
 * Examination, which goes through the members in a fixed order and uses small checkers that each
 * take a value and the path to blame. A failed check throws ReadError, which ReadChecked catches,
 * so the first bad field ends the reading and no half-filled examination gets out. When the parser
 * itself refuses the text, SyntaxError parses it a second time with PathTracker to find where it
 * broke. ReadResultsJson escapes and shortens whichever error comes back.
 */
#include "results/results_file.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <variant>

#include <nlohmann/json.hpp>

#include "results/iso_time.h"
#include "results/text_encoding.h"
#include "stimuli/number_pool.h"

namespace telvor {

namespace {

using Json = nlohmann::json;

// The field to blame ("" for the document as a whole) and what is wrong with it: thrown by the
// checks, returned for a syntax error or a document nested too deep.
struct ReadError {
    std::string field;
    std::string message;
};

// Being noreturn, this lets a caller use a value straight after its check, with no else branch.
// The exception is meant for ReadChecked, so the checks have to run beneath it.
[[noreturn]] void Fail(const std::string& field, const std::string& message) {
    throw ReadError{field, message};
}

// Looks up `name`; `path` serves the message alone. A member holding null counts as present, so
// callers that allow null test for it themselves. The reference points into the parsed document
// and is good only as long as that document lives.
const Json& Member(const Json& object, const std::string& path, const char* name) {
    const auto it = object.find(name);
    if (it == object.end()) {
        Fail(path, "missing");
    }
    return *it;
}

// An absent member and one holding null give the same nullptr, so callers cannot tell the two
// apart. Use Member where leaving the field out must be an error.
const Json* OptionalMember(const Json& object, const char* name) {
    const auto it = object.find(name);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// Accepts integer literals alone: 5 passes, while 5.0 is held as a floating-point number and
// refused.
std::int64_t Integer(const Json& v, const std::string& path) {
    if (!v.is_number_integer()) {
        Fail(path, "expected a whole number");
    }
    // The parser keeps non-negative integers as unsigned 64-bit values. Without this test
    // 9223372036854775808, one above the signed maximum, would turn negative in the conversion
    // below and could slip past a later range check.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max()) {
        Fail(path, "number out of range");
    }
    return v.get<std::int64_t>();
}

// Both ends belong to the range. Callers that narrow the result to int rely on these limits to
// lose nothing in the cast.
std::int64_t IntegerIn(const Json& v, const std::string& path, std::int64_t low, std::int64_t high) {
    const std::int64_t n = Integer(v, path);
    if (n < low || n > high) {
        Fail(path, "expected a number from " + std::to_string(low) + " to " + std::to_string(high) +
                       ", found " + std::to_string(n));
    }
    return n;
}

// Takes 0 to 2147483647, although the result is 64 bits wide.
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

// The member has to be there, but may be null, which means no value. The name doubles as the path
// in messages, so this suits members of the root object only.
std::optional<std::chrono::milliseconds> NullableMs(const Json& object, const char* name) {
    const Json& v = Member(object, name, name);
    if (v.is_null()) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(Milliseconds(v, name));
}

// The count is taken from the clock's own epoch, the reverse of what the writer does with a
// ClockTime. The result is a point on that clock and not a duration.
ClockTime Reading(std::int64_t ms) {
    return ClockTime(std::chrono::milliseconds(ms));
}

const Json& ArrayOf(const Json& v, const std::string& path) {
    if (!v.is_array()) {
        Fail(path, "expected an array");
    }
    return v;
}

// Goes before any Member call on a nested value: a lookup in something that is not an object finds
// nothing, and the message would then say "missing" instead of naming the wrong type. Returning
// the argument lets the check wrap an expression.
const Json& ObjectOf(const Json& v, const std::string& path) {
    if (!v.is_object()) {
        Fail(path, "expected an object");
    }
    return v;
}

// Works on bytes and expects valid UTF-8, where the bytes of a longer character are all 0x80 or
// above and cannot be taken for ASCII controls. U+0085, stored as C2 85, is caught; U+00A0, stored
// as C2 A0, passes.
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

// Reads a required text and reports it as "subject.code" or the like. An empty text is accepted.
// UTF-8 is checked before control characters because that scan depends on well-formed input.
std::string TextIn(const Json& object, const char* objectName, const char* name) {
    const std::string path = std::string(objectName) + "." + name;
    const Json& v = Member(object, path, name);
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

// The type test has to come first: asking a non-text value for a string throws the library's own
// exception, which would end as "cannot read" with no field named. The UTC offset is a separate
// member, and the caller fills it in.
LocalDateTime DateTime(const Json& v, const std::string& path) {
    LocalDateTime t;
    if (!v.is_string() || !ParseIsoLocal(v.get<std::string>(), t)) {
        Fail(path, "expected a local date and time like 2024-12-21T10:15:02.345");
    }
    return t;
}

// Optional beside its timestamp: files from before offsets were recorded have none.
std::optional<int> UtcOffset(const Json& root, const char* name) {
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

// Absent or null means the version is unknown; an empty text is refused, so a version that is
// present has something to show. The limit of 64 counts bytes, not characters.
std::optional<std::string> ProgramVersionOf(const Json& root) {
    const Json* v = OptionalMember(root, "program_version");
    if (v == nullptr) {
        return std::nullopt;
    }
    if (!v->is_string()) {
        Fail("program_version", "expected a text");
    }
    const std::string text = v->get<std::string>();
    if (text.empty() || text.size() > 64 || !IsValidUtf8(text) || HasControlCharacter(text)) {
        Fail("program_version", "expected a version like 2.1.0");
    }
    return text;
}

// Positions count from 0, as in JSON paths: the third set is "sets[2]", though its own "set"
// member says 3.
std::string Index(const std::string& path, std::size_t i) {
    return path + "[" + std::to_string(i) + "]";
}

// `N` different numbers that the pool can hold.
template <std::size_t N> std::array<int, N> DistinctNumbers(const Json& v, const std::string& path) {
    ArrayOf(v, path);
    // The exact size is settled before any element is touched, because indexing a constant JSON
    // array past its end is undefined.
    if (v.size() != N) {
        Fail(path, "expected " + std::to_string(N) + " numbers, found " + std::to_string(v.size()));
    }
    std::array<int, N> numbers{};
    for (std::size_t i = 0; i < N; ++i) {
        const int n = static_cast<int>(IntegerIn(v[i], Index(path, i), 10, 99));
        if (!IsEligibleNumber(n)) {
            Fail(Index(path, i), "number " + std::to_string(n) + " is not used by the test");
        }
        // Compares with the numbers already accepted, so the later of two equal ones gets the
        // blame: if elements 1 and 4 match, the message names element 4.
        for (std::size_t k = 0; k < i; ++k) {
            if (numbers[k] == n) {
                Fail(Index(path, i), "number " + std::to_string(n) + " repeated");
            }
        }
        numbers[i] = n;
    }
    return numbers;
}

// Nine different numbers that the pool can hold.
std::array<int, kTargets> Keys(const Json& v, const std::string& path) {
    return DistinctNumbers<kTargets>(v, path);
}

// Expects keys that have already passed their own checks. Beyond being distinct and usable
// numbers, the panel must contain all the keys; a missing one is blamed on the panel, not on the
// key list.
std::array<int, kPanelCells> Panel(const Json& v, const std::string& path,
                                   const std::array<int, kTargets>& keys) {
    const std::array<int, kPanelCells> panel = DistinctNumbers<kPanelCells>(v, path);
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
    // The search resumes one cell after the last match and never goes back. If a panel began 23,
    // 47, 61, the answers 23 and 61 would match cells 0 and 2 and leave nextCell at 3; a following
    // 47 would run to the end and fail. A repeated answer fails the same way, since its cell has
    // been passed.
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

// A set without events, with null or with an empty array gives the same empty list. The events are
// kept in file order; their times are not compared with one another, nor their number with the
// set's click count.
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
        // Cells count from 1 here, unlike the 0-based positions used while matching answers. The
        // value is kept as read, so code that indexes a panel with it must subtract 1.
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
    if (!v.is_number()) {
        Fail(path, "expected a number");
    }
    const double n = v.get<double>();
    // NaN compares false with both limits, so the comparisons alone would let it through; the
    // finiteness test closes that gap.
    if (!std::isfinite(n) || n <= low || n > high) {
        Fail(path, "expected a number above " + std::to_string(low) + " up to " + std::to_string(high));
    }
    return n;
}

// No value stays distinct from any number: an unknown size comes back empty and not as 0, which
// the check would refuse in the uses here.
std::optional<double> OptionalNumberIn(const Json& object, const std::string& path, const char* name,
                                       double low, double high) {
    const Json* v = OptionalMember(object, name);
    if (v == nullptr) {
        return std::nullopt;
    }
    return NumberIn(*v, path + "." + name, low, high);
}

// The pixel sizes, pixel ratio and area scale are required. The physical sizes, refresh rate and
// digit height may be null or absent, which matches the nulls the writer puts there for unknown
// values.
ScreenRecord Screen(const Json& v) {
    const std::string path = "screen";
    ObjectOf(v, path);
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

// The stamp as a whole may be missing, but once it is there both its members are required. The
// lower limit of 0 on the counter is what keeps the cast to unsigned from wrapping; the time may
// be negative.
std::optional<RefreshStamp> OptionalRefresh(const Json& exposure, const std::string& path, const char* name) {
    const Json* v = OptionalMember(exposure, name);
    if (v == nullptr) {
        return std::nullopt;
    }
    const std::string at = path + "." + name;
    ObjectOf(*v, at);
    RefreshStamp refresh;
    refresh.counter = static_cast<std::uint64_t>(
        IntegerIn(Member(*v, at + ".counter", "counter"), at + ".counter", 0, kMaxRefreshCounter));
    refresh.time = std::chrono::microseconds(
        IntegerIn(Member(*v, at + ".us", "us"), at + ".us", -kMaxFileUs, kMaxFileUs));
    return refresh;
}

// Absent, null and empty all come back as an empty text, so a caller cannot learn which it was. It
// serves the timing, exposure and workstation objects; `at` is the path of the object that holds
// the member.
std::string TimingText(const Json& timing, const std::string& at, const char* name) {
    const std::string path = at + "." + name;
    const Json* v = OptionalMember(timing, name);
    if (v == nullptr) {
        return {};
    }
    if (!v->is_string() || !IsValidUtf8(v->get<std::string>())) {
        Fail(path, "expected a text");
    }
    const std::string text = v->get<std::string>();
    if (HasControlCharacter(text)) {
        Fail(path, "control character in the text");
    }
    return text;
}

// An empty "timing" object still yields a record, with four empty texts; only an absent or null
// member yields none.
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

// An operation's or a platform's name: lower-case letters, digits and '-', as the writer gives them.
bool IsName(const std::string& text) {
    // The empty test is needed because all_of holds for an empty range. The letter ranges are
    // spelled out so that the result does not depend on the locale.
    return !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

std::string NameOf(const Json& v, const std::string& path) {
    if (!v.is_string() || !IsName(v.get<std::string>())) {
        Fail(path, "expected a name of lower-case letters, digits and '-'");
    }
    return v.get<std::string>();
}

// A missing list is read as an empty one. Order and repeats are kept as found, and a bad entry is
// blamed by its position, such as "workstation.failed[1]".
std::vector<std::string> Names(const Json& object, const std::string& at, const char* name) {
    const std::string path = at + "." + name;
    const Json* v = OptionalMember(object, name);
    if (v == nullptr) {
        return {};
    }
    ArrayOf(*v, path);
    // More than the workstation has operations is not a list it wrote.
    constexpr std::size_t kMaxOperations = 32;
    if (v->size() > kMaxOperations) {
        Fail(path, "more than " + std::to_string(kMaxOperations) + " operations");
    }
    std::vector<std::string> names;
    for (std::size_t i = 0; i < v->size(); ++i) {
        names.push_back(NameOf((*v)[i], Index(path, i)));
    }
    return names;
}

// When the object is present its platform is required, while the two lists and the frames text may
// be left out.
std::optional<WorkstationRecord> OptionalWorkstation(const Json& root) {
    const Json* v = OptionalMember(root, "workstation");
    if (v == nullptr) {
        return std::nullopt;
    }
    ObjectOf(*v, "workstation");
    WorkstationRecord workstation;
    workstation.platform = NameOf(Member(*v, "workstation.platform", "platform"), "workstation.platform");
    workstation.unavailable = Names(*v, "workstation", "unavailable");
    workstation.failed = Names(*v, "workstation", "failed");
    workstation.frames = TimingText(*v, "workstation", "frames");
    return workstation;
}

// Keys, panel and answers must be read in this order, because the panel is checked against the
// keys and the answers against the panel. `i` is the position in the array and supplies the path
// for all messages about this set.
SetRecord Set(const Json& v, std::size_t i) {
    const std::string path = Index("sets", i);
    ObjectOf(v, path);
    SetRecord set;
    // The stored number must agree with the position, so sets can be neither skipped, repeated nor
    // reordered: the element at index 2 has to say 3.
    const std::int64_t number = Integer(Member(v, path + ".set", "set"), path + ".set");
    if (number != static_cast<std::int64_t>(i) + 1) {
        Fail(path + ".set", "expected set " + std::to_string(i + 1) + ", found " + std::to_string(number));
    }
    set.set = static_cast<int>(number);
    set.keys = Keys(Member(v, path + ".keys", "keys"), path + ".keys");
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
        // The counters are compared only when both stamps exist, and equal counters are allowed.
        // The millisecond readings are range-checked but not compared with each other.
        if (exposure.onsetRefresh && exposure.offsetRefresh &&
            exposure.offsetRefresh->counter < exposure.onsetRefresh->counter) {
            Fail(at + ".offset_refresh.counter", "before the onset's refresh");
        }
        // The period may be from 1 nanosecond to one second; refusing 0 means that a period which
        // is present can be divided by.
        if (const Json* period = OptionalMember(*e, "refresh_period_ns")) {
            exposure.refreshPeriodNs =
                std::chrono::nanoseconds(IntegerIn(*period, at + ".refresh_period_ns", 1, 1'000'000'000));
        }
        exposure.frames = TimingText(*e, at, "frames");
        exposure.framesNote = TimingText(*e, at, "frames_note");
        set.exposure = exposure;
    }
    // The two Enter times have different types: this one is a plain count of milliseconds, while
    // enter_handler_ms becomes a reading of the clock, like the exposure's onset and offset.
    if (const Json* e = OptionalMember(v, "enter_event_ms")) {
        set.enterEventMs = std::chrono::milliseconds(Milliseconds(*e, path + ".enter_event_ms"));
    }
    if (const Json* e = OptionalMember(v, "enter_handler_ms")) {
        set.enterHandlerMs = Reading(Milliseconds(*e, path + ".enter_handler_ms"));
    }
    return set;
}

// Runs before any other check, so that JSON of another kind is reported as a wrong format and not
// as some missing field. It also settles that the root is an object, on which the later lookups
// rely. The version must match exactly; higher and lower ones are both refused.
void CheckFormatAndVersion(const Json& root) {
    if (!root.is_object()) {
        Fail("", "the document is not a JSON object");
    }
    const Json& format = Member(root, "format", "format");
    if (!format.is_string() || format.get<std::string>() != kResultsFormat) {
        Fail("format", std::string("expected \"") + kResultsFormat + "\"");
    }
    const std::int64_t version = Integer(Member(root, "version", "version"), "version");
    if (version != kResultsVersion) {
        Fail("version", "unsupported version " + std::to_string(version));
    }
}

// The parts must tell one story: the test starts, then sets are done, then it ends.
void CheckOneStory(const ExaminationData& data) {
    // Together these rules form a chain: complete requires finished_at, finished_at requires all
    // five sets, and sets require instruction_ms. The reverse does not hold: five sets without
    // finished_at pass, and so does a finished test whose complete is false. Each pair is compared
    // by presence alone, so a zero duration or zero clicks counts as set.
    if (data.instructionMs.has_value() != data.exampleClicks.has_value()) {
        Fail("example_clicks", "instruction_ms and example_clicks must both be set or both be null");
    }
    if (!data.sets.empty() && !data.instructionMs) {
        Fail("instruction_ms", "null although sets were done");
    }
    if (data.finishedAt.has_value() != data.durationMs.has_value()) {
        Fail("duration_ms", "finished_at and duration_ms must both be set or both be null");
    }
    if (data.finishedAt && data.sets.size() != kSets) {
        Fail("finished_at", "set although not all 5 sets were done");
    }
    if (data.complete && !data.finishedAt) {
        Fail("complete", "true although the test has not finished");
    }
}

// The order of reading decides which field is named when several are bad. Members that are not
// looked up here are ignored, so an unknown extra one does not make the file unreadable.
ExaminationData Examination(const Json& root) {
    CheckFormatAndVersion(root);
    ExaminationData data;
    data.programVersion = ProgramVersionOf(root);
    const Json& complete = Member(root, "complete", "complete");
    if (!complete.is_boolean()) {
        Fail("complete", "expected true or false");
    }
    data.complete = complete.get<bool>();
    const Json& subject = ObjectOf(Member(root, "subject", "subject"), "subject");
    data.code = TextIn(subject, "subject", "code");
    data.name = TextIn(subject, "subject", "name");
    // The operator may be left out altogether, but an operator object without a name is an error.
    if (const Json* op = OptionalMember(root, "operator")) {
        data.operatorName = TextIn(ObjectOf(*op, "operator"), "operator", "name");
    }
    data.registeredAt = DateTime(Member(root, "registered_at", "registered_at"), "registered_at");
    // Comes after the assignment above, which replaces the whole value and would wipe an offset
    // set earlier.
    data.registeredAt.utcOffsetMinutes = UtcOffset(root, "registered_utc_offset");
    // The three formats come together or not at all: once the object is there, lacking one of them
    // is an error.
    if (const Json* forms = OptionalMember(root, "regional_formats")) {
        const Json& object = ObjectOf(*forms, "regional_formats");
        data.formats = RegionalFormats{TextIn(object, "regional_formats", "decimal_separator"),
                                       TextIn(object, "regional_formats", "short_date"),
                                       TextIn(object, "regional_formats", "long_time")};
    }
    data.instructionMs = NullableMs(root, "instruction_ms");
    const Json& clicks = Member(root, "example_clicks", "example_clicks");
    if (!clicks.is_null()) {
        data.exampleClicks = Count(clicks, "example_clicks");
    }
    const Json& finished = Member(root, "finished_at", "finished_at");
    if (!finished.is_null()) {
        data.finishedAt = DateTime(finished, "finished_at");
        // The offset is looked at only when there is a finishing time; beside a null finished_at
        // it is not read.
        data.finishedAt->utcOffsetMinutes = UtcOffset(root, "finished_utc_offset");
    }
    data.durationMs = NullableMs(root, "duration_ms");
    const Json& sets = ArrayOf(Member(root, "sets", "sets"), "sets");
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
    data.workstation = OptionalWorkstation(root);
    // Needs every part in place, as it compares members read far apart, such as the number of sets
    // with finished_at.
    CheckOneStory(data);
    return data;
}

// Follows the parser to name the place of a syntax error.
class PathTracker final : public nlohmann::json_sax<Json> {
public:
    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override {
        frames_.push_back({false, 0, {}});
        return true;
    }
    // Remembers the member whose value comes next. The name is escaped and limited here, so a huge
    // key in the input does not make the path huge.
    bool key(string_t& name) override {
        if (!frames_.empty()) {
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
    // Returning false stops the parse. The open frames stay as they were at that moment, and Path
    // is built from them afterwards.
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        position_ = position;
        what_ = ex.what();
        return false;
    }

    // Joins the open containers from the outermost inwards. With "sets" open at index 2 and its
    // "keys" at index 4, the result is "sets[2].keys[4]". An object between members has an empty
    // key and adds nothing, so the error is then placed in the object itself.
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
        std::size_t index;
        std::string key;
    };
    // A finished value moves an array on and leaves an object between members.
    bool Value() {
        if (!frames_.empty()) {
            if (frames_.back().array) {
                ++frames_.back().index;
            } else {
                frames_.back().key.clear();
            }
        }
        return true;
    }
    // The frame goes first, then the closed container counts as a finished value of its parent.
    // Without that second step an array of objects would stay at index 0.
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
    std::string out;
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        // Replacement goes byte by byte, so a two-byte letter turns into two question marks.
        out += b >= 0x20 && b < 0x7F ? c : '?';
    }
    return out;
}

// Called once Json::parse has refused the text, as that call says nothing about the place. The
// extra parse is therefore spent on broken files alone.
ReadError SyntaxError(const std::string& text) {
    PathTracker tracker;
    try {
        Json::sax_parse(text, &tracker);
    } catch (...) {
        // sax_parse reports through the tracker; anything else leaves the message below.
    }
    std::string what = tracker.What();
    // The library begins its messages with a tag such as "[json.exception.parse_error.101] "; what
    // follows it is kept. A message without that beginning is left whole.
    const std::size_t bracket = what.find("] ");
    if (what.rfind("[json.exception", 0) == 0 && bracket != std::string::npos) {
        what.erase(0, bracket + 2);
    }
    // Bad encoding takes precedence over the parser's own words. The position is where the parser
    // stopped, which is why the message says "near".
    if (!IsValidUtf8(text)) {
        return {tracker.Path(), "invalid UTF-8 near byte " + std::to_string(tracker.Position())};
    }
    return {tracker.Path(), "not JSON: " + PrintableAscii(what)};
}

// What a reader of the message sees: one bounded line, whatever the input held.
ReadError Bounded(ReadError error) {
    return {EscapedForMessage(error.field, 256), EscapedForMessage(error.message, 512)};
}

std::variant<ExaminationData, ReadError> ReadChecked(const std::string& text) {
    try {
        // Must precede both parses: it is a flat loop over the bytes, and it keeps deeply nested
        // input from reaching the parser or the building of the document.
        const std::size_t deep = JsonNestingExceededAt(text);
        if (deep != std::string::npos) {
            return ReadError{"", "nested deeper than " + std::to_string(kMaxJsonNesting) +
                                     " levels at byte " + std::to_string(deep)};
        }
        // With exceptions switched off, a syntax error gives a discarded value, which is told
        // apart from a valid document here.
        const Json root = Json::parse(text, nullptr, false);
        if (root.is_discarded()) {
            return SyntaxError(text);
        }
        return Examination(root);
    } catch (const ReadError& error) {
        return error;
    } catch (const std::exception& e) {
        // ReadError does not derive from std::exception, so it needs the handler above. This one
        // takes what the library or the standard library throws, and no field can be named for
        // that.
        return ReadError{"", std::string("cannot read: ") + PrintableAscii(e.what())};
    } catch (...) {
        return ReadError{"", "cannot read"};
    }
}

} // namespace

Result<ExaminationData> ReadResultsJson(const std::string& text) {
    std::variant<ExaminationData, ReadError> read = ReadChecked(text);
    if (auto* error = std::get_if<ReadError>(&read)) {
        ReadError bounded = Bounded(std::move(*error));
        return Problem{ProblemCode::BadData, std::move(bounded.field), std::move(bounded.message)};
    }
    return std::get<ExaminationData>(std::move(read));
}

std::string DescribeParseError(const Problem& problem) {
    return problem.where.empty() ? problem.detail : problem.where + ": " + problem.detail;
}

// Counts brackets without judging the JSON, so it works on malformed text too. Depth is what
// counts, not the number of brackets: with maxDepth 2, "[[[" gives offset 2, while "[][][]" stays
// at level 1. The kinds of bracket are not matched, as that is left to the parser.
std::size_t JsonNestingExceededAt(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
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
            // Stray closing brackets stop at 0. A negative depth would let that many further
            // levels open unnoticed.
            depth = depth > 0 ? depth - 1 : 0;
            break;
        default:
            break;
        }
    }
    return std::string::npos;
}

} // namespace telvor
