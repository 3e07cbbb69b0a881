#include "results/storage/journal.h"

#include <chrono>
#include <limits>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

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

Result<JournalContents> ReplayJournal(const std::string& text) {
    JournalContents contents;
    bool snapshotRead = false;
    struct PendingClick {
        int set;
        ClickEvent click;
    };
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
        const int damaged = torn ? 0 : 1;
        // Const throughout: a lookup never adds a key (and never moves what was looked up before).
        if (JsonNestingExceededAt(lineText) != std::string::npos) {
            contents.damagedLines += damaged;
            continue;
        }
        const Json line = Json::parse(lineText, nullptr, false);
        if (line.is_discarded() || !line.is_object()) {
            contents.damagedLines += damaged;
            continue;
        }
        const auto eventIt = line.find("event");
        if (eventIt == line.end() || !eventIt->is_string()) {
            contents.damagedLines += damaged;
            continue;
        }
        const std::string event = eventIt->get<std::string>();
        const auto member = [&line](const char* name) -> const Json* {
            const auto it = line.find(name);
            return it == line.end() ? nullptr : &*it;
        };
        if (event == "click") {
            const auto inRange = [](const Json* v, std::int64_t low, std::int64_t high) {
                return v != nullptr && v->is_number_integer() && v->get<std::int64_t>() >= low &&
                       v->get<std::int64_t>() <= high;
            };
            const Json* s = member("set");
            const Json* ms = member("ms");
            const Json* cell = member("cell");
            const Json* marked = member("marked");
            if (!inRange(s, 1, kSets) || !inRange(cell, 1, kPanelCells) ||
                !inRange(ms, std::numeric_limits<std::int64_t>::min(),
                         std::numeric_limits<std::int64_t>::max()) ||
                marked == nullptr || !marked->is_boolean()) {
                contents.damagedLines += damaged;
                continue;
            }
            clicks.push_back({s->get<int>(),
                              {std::chrono::milliseconds(ms->get<std::int64_t>()), cell->get<int>(),
                               marked->get<bool>()}});
            continue;
        }
        if (event != "registered" && event != "test_started" && event != "set_finished" &&
            event != "test_finished") {
            contents.damagedLines += damaged;
            continue;
        }
        // A journal of another program or version is not read as ours.
        if (const Json* format = member("journal")) {
            const Json* version = member("version");
            if (!format->is_string() || format->get<std::string>() != kJournalFormat || version == nullptr ||
                !version->is_number_integer() || version->get<std::int64_t>() != kJournalVersion) {
                return Problem{ProblemCode::BadData, "", "not a journal of version 1"};
            }
        }
        const Json* examination = member("examination");
        if (examination == nullptr) {
            contents.damagedLines += damaged;
            continue;
        }
        Result<ExaminationData> read = ReadResultsJson(examination->dump());
        if (!read) {
            contents.damagedLines += damaged;
            continue;
        }
        contents.data = std::move(read).value();
        // Only an end with its time is one: a damaged journal may put the event on an earlier snapshot.
        contents.finished = event == "test_finished" && contents.data.finishedAt.has_value();
        snapshotRead = true;
    }
    if (!snapshotRead) {
        return Problem{ProblemCode::BadData, "", "no examination recorded"};
    }
    // Clicks of finished sets are in the snapshot already.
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
