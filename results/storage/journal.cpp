#include "results/storage/journal.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "results/program_version.h"
#include "results/results_file.h"

namespace telvor {

using Json = nlohmann::ordered_json;

namespace {

const char* EventName(JournalEvent event) {
    switch (event) {
    case JournalEvent::Registered:
        return "registered";
    case JournalEvent::TestStarted:
        return "test_started";
    case JournalEvent::SetFinished:
        return "set_finished";
    case JournalEvent::TestFinished:
        return "test_finished";
    }
    return "";
}

// The first line of a journal, judged on its own.
enum class HeaderKind {
    Ours,    // this format and version, whole
    Damaged, // ours with a damaged format name or version, or a line that does not read
    Foreign, // whole, naming a format far from ours: another program's
};

// How many single-character edits (insertions, deletions, replacements) turn `a` into `b`.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// A format name this many edits from ours is ours damaged; one further off is another program's.
constexpr std::size_t kDamagedNameEdits = 2;

HeaderKind HeaderOf(std::string_view lineText) {
    if (JsonNestingExceededAt(lineText) != std::string::npos) {
        return HeaderKind::Damaged;
    }
    const Json line = Json::parse(lineText, nullptr, false);
    if (line.is_discarded() || !line.is_object()) {
        return HeaderKind::Damaged;
    }
    const auto format = line.find("journal");
    if (format == line.end() || !format->is_string()) {
        return HeaderKind::Damaged;
    }
    const std::string name = format->get<std::string>();
    if (name != kJournalFormat) {
        const bool near = name.size() < 2 * std::string_view(kJournalFormat).size() &&
                          EditDistance(name, kJournalFormat) <= kDamagedNameEdits;
        return near ? HeaderKind::Damaged : HeaderKind::Foreign;
    }
    const auto version = line.find("version");
    const auto event = line.find("event");
    const bool whole = version != line.end() && version->is_number_integer() &&
                       version->get<std::int64_t>() == kJournalVersion && event != line.end() &&
                       *event == "registered";
    // A later version in the header is taken for damage only when the snapshots prove otherwise.
    return whole ? HeaderKind::Ours : HeaderKind::Damaged;
}

// The numbers of a version such as "2.1.0"; nullopt for text that is not one.
std::optional<std::vector<std::uint64_t>> VersionNumbers(std::string_view text) {
    std::vector<std::uint64_t> numbers;
    std::size_t at = 0;
    while (true) {
        std::size_t end = at;
        std::uint64_t n = 0;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - at < 9) {
            n = n * 10 + static_cast<std::uint64_t>(text[end] - '0');
            ++end;
        }
        if (end == at) {
            return std::nullopt;
        }
        numbers.push_back(n);
        if (end == text.size()) {
            while (numbers.size() > 1 && numbers.back() == 0) {
                numbers.pop_back(); // 2.1 is 2.1.0
            }
            return numbers;
        }
        if (text[end] != '.') {
            return std::nullopt;
        }
        at = end + 1;
    }
}

// Every program up to this one writes journal version 1: an examination one of them recorded
// is in a journal of that version, whatever its damaged header says.
bool RecordedByThisOrAnEarlierProgram(const ExaminationData& data) {
    if (!data.programVersion) {
        return true; // recorded before versions were kept
    }
    const auto recorded = VersionNumbers(*data.programVersion);
    const auto ours = VersionNumbers(ProgramVersion());
    return recorded && ours &&
           !std::lexicographical_compare(ours->begin(), ours->end(), recorded->begin(), recorded->end());
}

// `newest` as it stood at registration: what the header's snapshot must hold.
ExaminationData AsRegistered(const ExaminationData& newest) {
    ExaminationData data = newest;
    data.complete = false;
    data.instructionMs.reset();
    data.exampleClicks.reset();
    data.finishedAt.reset();
    data.durationMs.reset();
    data.sets.clear();
    data.timing.reset(); // taken at F1
    data.workstation.reset();
    return data;
}

} // namespace

std::string JournalSnapshotLine(JournalEvent event, const ExaminationData& data) {
    Json line;
    if (event == JournalEvent::Registered) {
        line["journal"] = kJournalFormat;
        line["version"] = kJournalVersion;
    }
    line["event"] = EventName(event);
    line["examination"] = Json::parse(WriteResultsJson(data));
    return line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string JournalClickLine(int set, const ClickEvent& click) {
    Json line;
    line["event"] = "click";
    line["set"] = set;
    line["ms"] = click.ms.count();
    line["cell"] = click.cell;
    line["marked"] = click.marked;
    return line.dump() + "\n";
}

namespace {

struct PendingClick {
    int set;
    ClickEvent click;
};

// What one line of a journal holds: a click, a snapshot, or neither when it does not read.
struct LineContents {
    std::optional<PendingClick> click;
    std::optional<ExaminationData> snapshot;
    bool testFinished = false; // the snapshot's event
};

bool IsSnapshotEvent(const std::string& event) {
    return event == "registered" || event == "test_started" || event == "set_finished" ||
           event == "test_finished";
}

std::optional<PendingClick> ClickOf(const Json& line) {
    const auto member = [&line](const char* name) -> const Json* {
        const auto it = line.find(name);
        return it == line.end() ? nullptr : &*it;
    };
    const auto inRange = [](const Json* v, std::int64_t low, std::int64_t high) {
        return v != nullptr && v->is_number_integer() && v->get<std::int64_t>() >= low &&
               v->get<std::int64_t>() <= high;
    };
    const Json* s = member("set");
    const Json* ms = member("ms");
    const Json* cell = member("cell");
    const Json* marked = member("marked");
    if (!inRange(s, 1, kSets) || !inRange(cell, 1, kPanelCells) ||
        !inRange(ms, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()) ||
        marked == nullptr || !marked->is_boolean()) {
        return std::nullopt;
    }
    return PendingClick{
        s->get<int>(),
        {std::chrono::milliseconds(ms->get<std::int64_t>()), cell->get<int>(), marked->get<bool>()}};
}

std::optional<ExaminationData> SnapshotOf(const Json& line, bool isHeader) {
    const auto examination = line.find("examination");
    // Only the first line names the format: a later line that does is not one of ours.
    if (examination == line.end() || (!isHeader && line.contains("journal"))) {
        return std::nullopt;
    }
    Result<ExaminationData> read = ReadResultsJson(examination->dump());
    if (!read) {
        return std::nullopt;
    }
    return std::move(read).value();
}

// Each line is read on its own content, whatever the lines around it hold.
LineContents ReadLine(std::string_view lineText, bool isHeader) {
    LineContents contents;
    if (JsonNestingExceededAt(lineText) != std::string::npos) {
        return contents;
    }
    // Const throughout: a lookup never adds a key (and never moves what was looked up before).
    const Json line = Json::parse(lineText, nullptr, false);
    if (line.is_discarded() || !line.is_object()) {
        return contents;
    }
    const auto eventIt = line.find("event");
    if (eventIt == line.end() || !eventIt->is_string()) {
        return contents;
    }
    const std::string event = eventIt->get<std::string>();
    if (event == "click") {
        contents.click = ClickOf(line);
    } else if (IsSnapshotEvent(event)) {
        contents.snapshot = SnapshotOf(line, isHeader);
        contents.testFinished = event == "test_finished";
    }
    return contents;
}

// The clicks of the set the journal ends in; those of finished sets are in the snapshot already.
void KeepUnfinishedClicks(JournalContents& contents, const std::vector<PendingClick>& clicks) {
    const int finishedSets = static_cast<int>(contents.data.sets.size());
    for (const PendingClick& c : clicks) {
        if (c.set <= finishedSets || contents.finished) {
            continue;
        }
        if (c.set != contents.unfinishedSet) {
            contents.unfinishedSet = c.set;
            contents.unfinishedClicks.clear();
        }
        contents.unfinishedClicks.push_back(c.click);
    }
}

} // namespace

Result<JournalContents> ReplayJournal(const std::string& text) {
    JournalContents contents;
    bool snapshotRead = false;
    bool firstLine = true;
    HeaderKind header = HeaderKind::Damaged;
    std::optional<ExaminationData> registration; // the header's own snapshot, when it reads
    bool laterProgram = false;                   // a snapshot recorded by a program later than this one
    std::vector<PendingClick> clicks;

    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        // A line without its newline is the one the crash interrupted.
        const bool torn = end == std::string::npos;
        if (torn) {
            end = text.size();
        }
        const std::string_view lineText(text.data() + begin, end - begin);
        begin = end + 1;
        if (lineText.empty()) {
            continue;
        }
        const bool isHeader = std::exchange(firstLine, false);
        if (isHeader) {
            header = HeaderOf(lineText);
            if (header == HeaderKind::Foreign) {
                return Problem{ProblemCode::BadData, "", "a journal of another program or format"};
            }
        }
        LineContents line = ReadLine(lineText, isHeader);
        if (line.click) {
            clicks.push_back(*line.click);
            continue;
        }
        if (!line.snapshot) {
            contents.damagedLines += torn ? 0 : 1;
            continue;
        }
        contents.data = std::move(*line.snapshot);
        // Only an end with its time is one: a damaged journal may put the event on an earlier snapshot.
        contents.finished = line.testFinished && contents.data.finishedAt.has_value();
        snapshotRead = true;
        laterProgram = laterProgram || !RecordedByThisOrAnEarlierProgram(contents.data);
        if (isHeader) {
            registration = contents.data;
        }
    }
    if (!snapshotRead) {
        return Problem{ProblemCode::BadData, "", "no examination recorded"};
    }
    if (header == HeaderKind::Damaged && laterProgram) {
        // A later program may write a later format: its journal is not guessed at.
        return Problem{ProblemCode::BadData, "", "a damaged header and a later program's examination"};
    }
    contents.headerDamaged =
        header != HeaderKind::Ours || !registration || *registration != AsRegistered(contents.data);
    KeepUnfinishedClicks(contents, clicks);
    return contents;
}

bool CompleteFromLastSet(ExaminationData& data) {
    if (data.sets.size() != static_cast<std::size_t>(kSets)) {
        return false;
    }
    // The window records the finish time and the duration with the fifth set.
    if (!data.finishedAt || !data.durationMs) {
        return false;
    }
    data.complete = true;
    return true;
}

} // namespace telvor
