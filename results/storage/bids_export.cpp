#include "results/storage/bids_export.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>

#include "results/iso_time.h"
#include "results/program_version.h"
#include "results/storage/durable_file.h"

namespace telvor {

namespace fs = std::filesystem;

namespace {

using OrderedJson = nlohmann::ordered_json;

constexpr const char* kNotApplicable = "n/a";

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A cell of a TSV file: never a tab or a line break inside, "n/a" for nothing.
std::string TsvCell(const std::string& text) {
    if (text.empty()) {
        return kNotApplicable;
    }
    std::string cell = text;
    std::replace_if(
        cell.begin(), cell.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    return cell;
}

std::string TsvRow(const std::vector<std::string>& cells) {
    std::string row;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        row += (i == 0 ? "" : "\t") + TsvCell(cells[i]);
    }
    return row + "\n";
}

std::string Seconds(std::chrono::milliseconds duration) {
    return ExactSeconds(duration, ".");
}

std::string Flag(bool value) {
    return value ? "1" : "0";
}

std::string Json(const OrderedJson& j) {
    return j.dump(2) + "\n";
}

OrderedJson Column(const char* description, const char* units = nullptr) {
    OrderedJson c;
    c["Description"] = description;
    if (units != nullptr) {
        c["Units"] = units;
    }
    return c;
}

OrderedJson YesNo(const char* description, const char* yes, const char* no) {
    OrderedJson c = Column(description);
    c["Levels"] = OrderedJson{{"1", yes}, {"0", no}};
    return c;
}

const char* const kBehaviourColumns[] = {
    "onset",  "set", "trial_type", "response_time", "cell",    "number", "marked",
    "target", "N",   "N_plus",     "N_minus",       "N_extra", "clicks"};

// A row of the events table: cells not given are n/a.
std::string EventRow(std::vector<std::string> cells) {
    cells.resize(std::size(kBehaviourColumns));
    return TsvRow(cells);
}

OrderedJson BehaviourSidecar(const ExaminationData& data) {
    OrderedJson j;
    j["TaskName"] = kBidsTask;
    j["TaskDescription"] =
        "Short-term visual memory for numbers: in each of 5 sets 9 two-digit numbers are shown for 15 s, "
        "then the subject marks them among 36 numbers on an answer panel and ends the set with Enter.";
    if (data.programVersion) {
        j["SoftwareVersions"] = std::string(kProgramName) + " " + *data.programVersion;
    }
    j["onset"] = Column("Time of the event from the moment the first recorded set's numbers reached the "
                        "screen (monotonic clock). Exposure onsets and offsets are the times their frames "
                        "were handed to the window system; a click or the end of a set is the offset of "
                        "its set's exposure plus its response_time. n/a for a set whose frame times were "
                        "not recorded.",
                        "s");
    j["set"] = Column("The set of the test, 1 to 5.");
    j["trial_type"] = Column("What happened.");
    j["trial_type"]["Levels"] =
        OrderedJson{{"exposure_onset", "the set's 9 numbers appeared"},
                    {"exposure_offset", "the numbers were replaced by the answer panel of 36 numbers"},
                    {"click", "the subject clicked a cell of the answer panel, setting or clearing its mark"},
                    {"set_end", "the subject pressed Enter and the set's answers were taken"}};
    j["response_time"] = Column("Time from the appearance of the answer panel: to the click, or to the Enter "
                                "that ended the set (the set's answer time). n/a for exposure events.",
                                "s");
    j["cell"] = Column("Position of the clicked cell on the answer panel, 1 to 36 in panel order (rows of "
                       "the panel from the top, left to right).");
    j["number"] = Column("The two-digit number in the clicked cell.");
    j["marked"] = YesNo("The cell's mark after the click.", "marked", "mark cleared");
    j["target"] = YesNo("Whether the clicked number was one of the 9 numbers shown in the set.",
                        "one of the set's numbers", "not shown in the set");
    j["N"] = Column("Set end: the number of answers, the cells marked when Enter was pressed.");
    j["N_plus"] = Column("Set end: answers that were among the set's numbers.");
    j["N_minus"] = Column("Set end: answers that were not among the set's numbers.");
    j["N_extra"] = Column("Set end: clicks beyond the answers (clicks minus N).");
    j["clicks"] = Column("Set end: all clicks on the answer panel during the set.");
    if (data.workstation) {
        const WorkstationRecord& w = *data.workstation;
        j["Workstation"] = OrderedJson{
            {"Description",
             "The desktop the examination ran on: its platform (windows, x11, xwayland or wayland), the "
             "operations it did not offer (the taskbar hidden, the cursor hidden, the pointer moved or "
             "placed, the keyboard layout switched, sounds) and those that failed during the examination, "
             "and how the exposures' frames were timed: display-refresh on the display's refreshes, "
             "xwayland-present on the X server's own ticks under XWayland (not the compositor's repaints), "
             "timer by the program's timer."},
            {"Platform", w.platform},
            {"UnavailableOperations", w.unavailable},
            {"FailedOperations", w.failed},
            {"Frames", w.frames}};
    }
    return j;
}

OrderedJson ParticipantsSidecar(bool withNames) {
    OrderedJson j;
    j["participant_id"] = Column("Label of the examination's subject, made from the subject's code.");
    j["code"] = Column("The subject's code as the operator entered it.");
    if (withNames) {
        j["name"] = Column("The subject's surname and initials as the operator entered them.");
    }
    j["source_file"] = Column("Name of the results file the examination was read from, without \".json\".");
    j["registered_at"] = Column("Local date and time the subject was registered, with the offset from UTC "
                                "when the results file records it (ISO 8601).");
    j["finished_at"] = Column("Local date and time the fifth set ended, with the offset from UTC when the "
                              "results file records it (ISO 8601); n/a for an examination that did not end.");
    j["complete"] = Column("Whether all 5 sets were done.");
    j["complete"]["Levels"] = OrderedJson{{"true", "all 5 sets done"}, {"false", "examination not finished"}};
    j["sets_done"] = Column("Number of sets done, 0 to 5.");
    j["program_version"] = Column(
        "Version of the program that recorded the examination; n/a for results files that do not say.");
    return j;
}

OrderedJson DatasetDescription() {
    OrderedJson j;
    j["Name"] = "TELVOR-Quent: short-term visual memory for numbers";
    j["BIDSVersion"] = "1.8.0";
    j["DatasetType"] = "raw";
    j["GeneratedBy"] =
        OrderedJson::array({OrderedJson{{"Name", kProgramName},
                                        {"Version", ProgramVersion()},
                                        {"Description", "Export of the program's results files."}}});
    return j;
}

const char* const kReadme =
    "TELVOR-Quent: short-term visual memory for numbers\n"
    "\n"
    "Behavioural data of examinations with TELVOR-Quent. In each of 5 sets 9 two-digit numbers\n"
    "are shown for 15 s; then the subject marks the numbers he remembers among 36 on an answer\n"
    "panel and ends the set with Enter.\n"
    "\n"
    "Every examination is one subject. participants.tsv maps each label to the subject's code and\n"
    "to the results file it comes from, and says whether the examination was complete. Each\n"
    "subject's beh/ file has one row per event: the onset and offset of each exposure, each click\n"
    "on the answer panel and the end of each set with its scores; its JSON sidecar describes\n"
    "every column and its units.\n";

std::string FormatOptionalIso(const std::optional<LocalDateTime>& t) {
    return t ? FormatIsoWithOffset(*t) : "";
}

// The label of a long code cut to kMaxBidsLabel, a hash of it all in its last 8 characters.
std::string BoundedLabel(const std::string& label) {
    if (label.size() <= kMaxBidsLabel) {
        return label;
    }
    // FNV-1a: the same code gives the same label on every export and every system.
    std::uint32_t hash = 2166136261u;
    for (const char c : label) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(hash));
    return label.substr(0, kMaxBidsLabel - 8) + hex;
}

} // namespace

std::vector<std::string> BidsLabels(const std::vector<std::string>& codes) {
    std::vector<std::string> labels(codes.size());
    std::set<std::string> taken; // lower case
    std::vector<bool> numbered(codes.size(), false);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        std::string label;
        for (char c : codes[i]) {
            if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) {
                label += c;
            }
        }
        label = BoundedLabel(label);
        if (label.empty() || !taken.insert(Lower(label)).second) {
            numbered[i] = true;
        } else {
            labels[i] = label;
        }
    }
    int next = 1;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (!numbered[i]) {
            continue;
        }
        std::string label;
        do {
            label = "n" + std::to_string(next++);
        } while (taken.count(label) != 0);
        taken.insert(label);
        labels[i] = label;
    }
    return labels;
}

std::string BidsAcquisitionTime(const LocalDateTime& t) {
    if (!t.utcOffsetMinutes) {
        return FormatIsoLocal(t);
    }
    using namespace std::chrono;
    const sys_days day = year_month_day{year{t.year}, month{static_cast<unsigned>(t.month)},
                                        std::chrono::day{static_cast<unsigned>(t.day)}};
    const sys_time<milliseconds> utc = day + hours{t.hour} + minutes{t.minute} + seconds{t.second} +
                                       milliseconds{t.millisecond} - minutes{*t.utcOffsetMinutes};
    const sys_days utcDay = floor<days>(utc);
    const year_month_day ymd{utcDay};
    const hh_mm_ss<milliseconds> time{utc - utcDay};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return text;
}

std::string BehaviourTsv(const ExaminationData& data) {
    std::string tsv =
        TsvRow(std::vector<std::string>(std::begin(kBehaviourColumns), std::end(kBehaviourColumns)));
    const ExaminationScore score = ScoreRecorded(data);
    std::optional<ClockTime> origin;
    for (const SetRecord& s : data.sets) {
        if (s.exposure) {
            origin = s.exposure->onsetMs;
            break;
        }
    }
    for (const SetRecord& s : data.sets) {
        const std::string set = std::to_string(s.set);
        const auto onset = [&](ClockTime reading) {
            return s.exposure && origin ? Seconds(reading - *origin) : std::string();
        };
        const ClockTime panelMs = s.exposure ? s.exposure->offsetMs : ClockTime{};
        if (s.exposure) {
            tsv += EventRow({onset(s.exposure->onsetMs), set, "exposure_onset"});
            tsv += EventRow({onset(s.exposure->offsetMs), set, "exposure_offset"});
        }
        for (const ClickEvent& e : s.events) {
            std::string number;
            std::string target;
            if (e.cell >= 1 && e.cell <= kPanelCells) {
                const int n = s.panel[static_cast<std::size_t>(e.cell - 1)];
                number = std::to_string(n);
                target = Flag(std::find(s.keys.begin(), s.keys.end(), n) != s.keys.end());
            }
            tsv += EventRow({onset(panelMs + e.ms), set, "click", Seconds(e.ms), std::to_string(e.cell),
                             number, Flag(e.marked), target});
        }
        const SetScore sc =
            s.set >= 1 && s.set <= kSets ? score.scores[static_cast<std::size_t>(s.set)] : SetScore{};
        tsv += EventRow({onset(panelMs + s.timeMs), set, "set_end", Seconds(s.timeMs), "", "", "", "",
                         std::to_string(sc.N), std::to_string(sc.NPlus), std::to_string(sc.NMinus),
                         std::to_string(sc.Extra), std::to_string(s.clicks)});
    }
    return tsv;
}

std::vector<BidsFile> BidsDataset(const std::vector<FolderExamination>& examinations,
                                  const BidsOptions& options) {
    std::vector<std::string> codes;
    for (const FolderExamination& e : examinations) {
        codes.push_back(e.data.code);
    }
    const std::vector<std::string> labels = BidsLabels(codes);

    std::vector<BidsFile> files;
    files.push_back({"dataset_description.json", Json(DatasetDescription())});
    files.push_back({"README", kReadme});

    std::vector<std::string> header{"participant_id", "code"};
    if (options.withNames) {
        header.push_back("name");
    }
    for (const char* c :
         {"source_file", "registered_at", "finished_at", "complete", "sets_done", "program_version"}) {
        header.push_back(c);
    }
    std::string participants = TsvRow(header);
    for (std::size_t i = 0; i < examinations.size(); ++i) {
        const ExaminationData& d = examinations[i].data;
        std::vector<std::string> row{"sub-" + labels[i], d.code};
        if (options.withNames) {
            row.push_back(d.name);
        }
        row.push_back(examinations[i].stem);
        row.push_back(FormatIsoWithOffset(d.registeredAt));
        row.push_back(FormatOptionalIso(d.finishedAt));
        row.push_back(d.complete ? "true" : "false");
        row.push_back(std::to_string(d.sets.size()));
        row.push_back(d.programVersion.value_or(""));
        participants += TsvRow(row);
    }
    files.push_back({"participants.tsv", participants});
    files.push_back({"participants.json", Json(ParticipantsSidecar(options.withNames))});

    for (std::size_t i = 0; i < examinations.size(); ++i) {
        const ExaminationData& d = examinations[i].data;
        const std::string sub = "sub-" + labels[i];
        const std::string beh = sub + "_task-" + kBidsTask + "_beh";
        files.push_back({sub + "/" + sub + "_scans.tsv",
                         TsvRow({"filename", "acq_time"}) +
                             TsvRow({"beh/" + beh + ".tsv", BidsAcquisitionTime(d.registeredAt)})});
        files.push_back({sub + "/beh/" + beh + ".tsv", BehaviourTsv(d)});
        files.push_back({sub + "/beh/" + beh + ".json", Json(BehaviourSidecar(d))});
    }
    return files;
}

Status BidsFolderUsable(const fs::path& folder) {
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    if (!fs::exists(status)) {
        return {};
    }
    if (!fs::is_directory(status)) {
        return Problem{ProblemCode::NotAFolder, PathToUtf8(folder), {}};
    }
    // Never mixed with what is there: an earlier export, or anything else.
    const bool empty = fs::is_empty(folder, ec);
    if (ec) {
        return FileProblem(ec, folder, false);
    }
    if (!empty) {
        return Problem{ProblemCode::AlreadyExists, PathToUtf8(folder), {}};
    }
    return {};
}

namespace {

// A problem met in the temporary folder, told of the place it stands for.
Problem Relocated(Problem problem, const fs::path& temporary, const fs::path& folder) {
    const std::string from = PathToUtf8(temporary);
    if (problem.where.starts_with(from)) {
        problem.where = PathToUtf8(folder) + problem.where.substr(from.size());
    }
    return problem;
}

Status WriteDatasetInto(const fs::path& folder, const std::vector<BidsFile>& files) {
    std::error_code ec;
    const auto makeFolder = [&](const fs::path& dir) -> bool {
        if (fs::is_directory(dir, ec)) {
            return true;
        }
        if (!fs::create_directories(dir, ec) && ec) {
            return false;
        }
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
        return !ec;
    };
    if (!makeFolder(folder)) {
        return FileProblem(ec, folder, true);
    }
    for (const BidsFile& f : files) {
        const fs::path target = folder / PathFromUtf8(f.path);
        if (!makeFolder(target.parent_path())) {
            return FileProblem(ec, target.parent_path(), true);
        }
        if (Status written = WriteFileAtomically(target, f.bytes, ExistingFile::Keep, 0600); !written) {
            return written;
        }
    }
    return {};
}

// An empty folder gives way to the whole dataset; one that got anything meanwhile stays.
Status MoveIntoPlace(const fs::path& temporary, const fs::path& folder) {
    std::error_code ec;
#ifdef _WIN32
    // Windows renames no folder over another: the empty one goes first (remove takes no other).
    if (fs::is_directory(folder, ec)) {
        fs::remove(folder, ec);
        if (ec) {
            return Problem{ProblemCode::AlreadyExists, PathToUtf8(folder), ec.message()};
        }
    }
#endif
    fs::rename(temporary, folder, ec);
    if (ec == std::errc::directory_not_empty || ec == std::errc::file_exists) {
        return Problem{ProblemCode::AlreadyExists, PathToUtf8(folder), ec.message()};
    }
    if (ec) {
        return FileProblem(ec, folder, true);
    }
    return {};
}

} // namespace

Status WriteBidsDataset(const fs::path& folder, const std::vector<BidsFile>& files) {
    if (Status usable = BidsFolderUsable(folder); !usable) {
        return usable;
    }
    // Written whole beside its place and moved there at once: a failure leaves no half of it.
    // The place is where a link given for it leads, as a write into the link would go.
    std::error_code ec;
    fs::path place = fs::exists(folder, ec) ? fs::canonical(folder, ec) : folder.lexically_normal();
    if (ec) {
        return FileProblem(ec, folder, true);
    }
    if (!place.has_filename()) {
        place = place.parent_path();
    }
    const fs::path parent = place.parent_path().empty() ? fs::path(".") : place.parent_path();
    if (!fs::is_directory(parent, ec) && !fs::create_directories(parent, ec) && ec) {
        return FileProblem(ec, parent, true);
    }
    const fs::path temporary = TemporaryNameFor(place);
    Status done = WriteDatasetInto(temporary, files);
    if (done) {
        done = MoveIntoPlace(temporary, place);
    }
    if (!done) {
        fs::remove_all(temporary, ec);
        SyncFolder(parent);
        return Relocated(done.problem(), temporary, folder);
    }
    SyncFolder(parent);
    return {};
}

} // namespace telvor
