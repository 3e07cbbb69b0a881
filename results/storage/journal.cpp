#include "results/storage/journal.h"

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
    line["ms"] = click.ms;
    line["cell"] = click.cell;
    line["marked"] = click.marked;
    return line.dump() + "\n";
}

std::variant<JournalContents, std::string> ReplayJournal(const std::string& text) {
    JournalContents contents;
    bool registered = false;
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
        const std::string lineText = text.substr(begin, end - begin);
        begin = end + 1;
        if (lineText.empty()) {
            continue;
        }
        Json line = Json::parse(lineText, nullptr, false);
        const bool isObject =
            !line.is_discarded() && line.is_object() && line.contains("event") && line["event"].is_string();
        if (!isObject) {
            contents.damagedLines += torn ? 0 : 1;
            continue;
        }
        const std::string event = line["event"].get<std::string>();
        if (event == "click") {
            const Json& s = line["set"];
            const Json& ms = line["ms"];
            const Json& cell = line["cell"];
            const Json& marked = line["marked"];
            const auto inRange = [](const Json& v, std::int64_t low, std::int64_t high) {
                return v.is_number_integer() && v.get<std::int64_t>() >= low && v.get<std::int64_t>() <= high;
            };
            if (!inRange(s, 1, kSets) || !inRange(cell, 1, kPanelCells) || !ms.is_number_integer() ||
                !marked.is_boolean()) {
                contents.damagedLines += torn ? 0 : 1;
                continue;
            }
            clicks.push_back({s.get<int>(), {ms.get<std::int64_t>(), cell.get<int>(), marked.get<bool>()}});
            continue;
        }
        if (!line.contains("examination")) {
            contents.damagedLines += torn ? 0 : 1;
            continue;
        }
        if (event == "registered") {
            if (line.value("journal", std::string()) != kJournalFormat ||
                line.value("version", 0) != kJournalVersion) {
                return std::string("not a journal of version 1");
            }
        } else if (event != "test_started" && event != "set_finished" && event != "test_finished") {
            contents.damagedLines += torn ? 0 : 1;
            continue;
        } else if (!registered) {
            contents.damagedLines += torn ? 0 : 1;
            continue;
        }
        auto read = ReadResultsJson(line["examination"].dump());
        if (auto* error = std::get_if<ParseError>(&read)) {
            if (!registered) {
                return "registration unreadable: " + error->field + ": " + error->message;
            }
            contents.damagedLines += torn ? 0 : 1;
            continue;
        }
        contents.data = std::get<ExaminationData>(std::move(read));
        registered = true;
        contents.finished = event == "test_finished";
    }
    if (!registered) {
        return std::string("no registration recorded");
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

} // namespace telvor
