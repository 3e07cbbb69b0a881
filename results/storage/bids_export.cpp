/*
 * Renders examinations as the files of a BIDS dataset held in memory, and separately puts such a
 * list of files on disk. BidsDataset first labels all the codes together, groups the examinations
 * by label, then builds each subject's tables and sidecars from small helpers that return text and
 * share no state. WriteBidsDataset takes the finished list, fills a temporary folder with it and
 * renames that folder into place, so rendering and disk errors never mix. Tables and their JSON
 * sidecars are built by different functions and agree only through matching column names and level
 * strings.
 */
#include "results/storage/bids_export.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "results/iso_time.h"
#include "results/program_version.h"
#include "results/results_file.h"
#include "results/storage/durable_file.h"

namespace telvor {

namespace fs = std::filesystem;

namespace {

using OrderedJson = nlohmann::ordered_json;

// Callers pass an empty string for a missing value and leave this marker to TsvCell.
constexpr const char* kNotApplicable = "n/a";

// A cell of a TSV file: never a tab or a line break inside, "n/a" for nothing.
std::string TsvCell(const std::string& text) {
    if (text.empty()) {
        return kNotApplicable;
    }
    // Each tab or break becomes one space, so "\r\n" gives two. The test for emptiness came first:
    // a cell holding only a tab ends up as a space, not as n/a.
    std::string cell = text;
    std::replace_if(
        cell.begin(), cell.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    return cell;
}

// Every cell goes through TsvCell and a tab precedes all but the first, so {"a", "", "b"} gives
// "a", "n/a" and "b" with two tabs and one line feed.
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

// These two strings are the level keys that YesNo describes in the sidecar; the two have to change
// together.
std::string Flag(bool value) {
    return value ? "1" : "0";
}

// The ordered JSON type keeps keys in the order they were assigned, so the order of statements in
// the builders below is the order in the file. By default dump throws on a string that is not
// valid UTF-8.
std::string Json(const OrderedJson& j) {
    return j.dump(2) + "\n";
}

// Null units leave the Units key out altogether, rather than writing it empty.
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
    // A braced list of pairs that start with a string becomes a JSON object, not an array, so this
    // gives the keys "1" and "0" as Flag writes them.
    c["Levels"] = OrderedJson{{"1", yes}, {"0", no}};
    return c;
}

// Cells are matched to these names by position alone. BehaviourTsv fills its rows in this order,
// so moving or inserting a name means changing every EventRow call there as well.
const char* const kBehaviourColumns[] = {
    "onset",  "set", "trial_type", "response_time", "cell",    "number", "marked",
    "target", "N",   "N_plus",     "N_minus",       "N_extra", "clicks"};

// A row of the events table: cells not given are n/a.
std::string EventRow(std::vector<std::string> cells) {
    // The added cells are empty strings, which TsvRow turns into n/a: a row given as onset, set
    // and trial_type gets ten of them to reach the 13 columns. Cells beyond the last column would
    // be cut off here.
    cells.resize(std::size(kBehaviourColumns));
    return TsvRow(cells);
}

// Built anew for each examination because the software version and the workstation come from its
// data. The keys from onset to clicks must equal the names in kBehaviourColumns, since nothing
// else ties a description to its column.
OrderedJson BehaviourSidecar(const ExaminationData& data) {
    OrderedJson j;
    j["TaskName"] = kBidsTask;
    j["TaskDescription"] =
        "Short-term visual memory for numbers: in each of 5 sets 9 two-digit numbers are shown for 15 s, "
        "then the subject marks them among 36 numbers on an answer panel and ends the set with Enter.";
    // This is the version that recorded the examination, whereas DatasetDescription names the
    // version doing the export. Without a recorded one the key is left out.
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
    j["trial_type"] = Column("What happened, or what the row describes.");
    // Indexing again reaches the object stored just above, so Levels is added beside its
    // Description. The level names are the literal trial_type strings in BehaviourTsv.
    j["trial_type"]["Levels"] = OrderedJson{
        {"exposure_onset", "the set's 9 numbers appeared"},
        {"stimulus", "one of the 9 numbers shown, at the exposure's onset: one row per number"},
        {"exposure_offset", "the numbers were replaced by the answer panel of 36 numbers"},
        {"panel", "one cell of the answer panel, at the exposure's offset: one row per cell, in panel order"},
        {"click", "the subject clicked a cell of the answer panel, setting or clearing its mark"},
        {"set_end", "the subject pressed Enter and the set's answers were taken"}};
    j["response_time"] = Column("Time from the appearance of the answer panel: to the click, or to the Enter "
                                "that ended the set (the set's answer time). n/a for the other rows.",
                                "s");
    j["cell"] = Column("Stimulus rows: the number's place on the exposure's 3 x 3 grid, 1 to 9, rows from "
                       "the top, left to right (row = (cell - 1) div 3 + 1, column = (cell - 1) mod 3 + 1). "
                       "Panel and click rows: the cell's place on the answer panel of 3 rows of 12, 1 to 36 "
                       "in panel order, rows from the top, left to right (row = (cell - 1) div 12 + 1, "
                       "column = (cell - 1) mod 12 + 1).");
    j["number"] = Column("The two-digit number shown in the cell.");
    j["marked"] =
        YesNo("Click rows: the cell's mark after the click. Panel rows: whether the cell was marked "
              "when the set ended, that is whether its number is one of the set's answers.",
              "marked", "not marked");
    j["target"] = YesNo("Whether the number was one of the 9 numbers shown in the set (always 1 on stimulus "
                        "rows).",
                        "one of the set's numbers", "not shown in the set");
    j["N"] = Column("Set end: the number of answers, the cells marked when Enter was pressed.");
    j["N_plus"] = Column("Set end: answers that were among the set's numbers.");
    j["N_minus"] = Column("Set end: answers that were not among the set's numbers.");
    j["N_extra"] = Column("Set end: clicks beyond the answers (clicks minus N).");
    j["clicks"] = Column("Set end: all clicks on the answer panel during the set.");
    // Workstation is a key about the whole examination and has no column in the table; it is
    // absent when no workstation was recorded.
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

OrderedJson ParticipantsSidecar() {
    OrderedJson j;
    j["participant_id"] = Column("Label of the subject, made from the subject's code alone (see README).");
    j["code"] = Column("The subject's code exactly as the operator entered it; every examination of one code "
                       "is a session of one subject.");
    return j;
}

// Has to get the same withNames as SessionsTsv, so that name is described exactly when the column
// is there.
OrderedJson SessionsSidecar(bool withNames) {
    OrderedJson j;
    j["session_id"] =
        Column("Label of the examination: the local date and time its subject was registered, "
               "YYYYMMDDThhmmss; followed by 8 hex digits of a hash of the examination's content "
               "where two examinations of the subject were registered in the same second.");
    j["acq_time"] =
        Column("When the subject was registered: in UTC (ending in Z) where the results file records "
               "the offset from UTC, the local time otherwise.");
    j["source_file"] = Column("Name of the results file the examination was read from, without \".json\".");
    if (withNames) {
        j["name"] = Column("The subject's surname and initials as the operator entered them for this "
                           "examination.");
    }
    j["operator"] =
        Column("User name of the operator who opened the program's operator settings for this "
               "examination; n/a where no operator settings protected the results, and for results "
               "files that do not record it.");
    j["registered_at"] = Column("Local date and time the subject was registered, with the offset from UTC "
                                "when the results file records it (ISO 8601).");
    j["finished_at"] = Column("Local date and time the fifth set ended, with the offset from UTC when the "
                              "results file records it (ISO 8601); n/a for an examination that did not end.");
    j["complete"] = Column("Whether all 5 sets were done.");
    // The levels are the words true and false, as SessionsTsv writes them, so YesNo with its "1"
    // and "0" does not fit here.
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
    // The explicit array keeps GeneratedBy a list even though it holds a single generator.
    j["GeneratedBy"] =
        OrderedJson::array({OrderedJson{{"Name", kProgramName},
                                        {"Version", ProgramVersion()},
                                        {"Description", "Export of the program's results files."}}});
    return j;
}

// The rules for labels are restated here by hand from BidsSubjectLabel and BidsLabels; a change to
// their cuts, hashes or letter table has to be carried into this text.
const char* const kReadme =
    "TELVOR-Quent: short-term visual memory for numbers\n"
    "\n"
    "Behavioural data of examinations with TELVOR-Quent. In each of 5 sets 9 two-digit numbers\n"
    "are shown for 15 s; then the subject marks the numbers he remembers among 36 on an answer\n"
    "panel and ends the set with Enter.\n"
    "\n"
    "Each subject's code is one subject, each examination of it one session. participants.tsv\n"
    "maps each label to the code exactly as it was entered. sub-<label>_sessions.tsv lists the\n"
    "subject's examinations: the results file each comes from, when it was registered and\n"
    "finished, whether it was complete, and the operator. Each session's beh/ file has, for\n"
    "every set, the onset and offset of the exposure, the 9 numbers shown with their places on\n"
    "the exposure's 3 x 3 grid, the 36 numbers of the answer panel in panel order with the\n"
    "answers marked, each click on the panel, and the end of the set with its scores; its JSON\n"
    "sidecar describes every column and its units.\n"
    "\n"
    "Labels\n"
    "\n"
    "A subject's label comes from its code alone, so that a later export with more examinations\n"
    "gives the same labels and paths. A code of up to 64 ASCII letters and digits is its own\n"
    "label. Any other code keeps its ASCII letters and digits, gives its Cyrillic letters in\n"
    "Latin by the transliteration of ICAO Doc 9303 (a b v g d e e zh z i i k l m n o p r s t u f\n"
    "kh ts ch sh shch ie y - e iu ia for the Russian alphabet, soft sign dropped; Ukrainian and\n"
    "Belarusian g ie i i u), drops every other character, is cut to 56 characters and ends in 8\n"
    "hex digits of the 32-bit FNV-1a hash of the code's UTF-8 bytes: \"0-07\" never takes the\n"
    "label of \"007\". Where two codes still give labels equal but for letter case, each gets\n"
    "its letters cut to 48 and 16 hex digits of the 64-bit FNV-1a hash of the code instead.\n"
    "A session's label is the local date and time of the registration, to the second.\n";

// An absent time becomes an empty string, which TsvRow then writes as n/a.
std::string FormatOptionalIso(const std::optional<LocalDateTime>& t) {
    return t ? FormatIsoWithOffset(*t) : "";
}

} // namespace

// Converts by subtracting the offset: 01:30 at an offset of 180 minutes becomes 22:30Z of the day
// before. An unknown offset is not taken as zero, since a Z would then claim a UTC time nobody
// recorded.
std::string BidsAcquisitionTime(const LocalDateTime& t) {
    if (!t.utcOffsetMinutes) {
        return FormatIsoLocal(t);
    }
    using namespace std::chrono;
    // The variable day already hides the chrono type of the same name inside its own initialiser,
    // hence the full std::chrono::day.
    const sys_days day = year_month_day{year{t.year}, month{static_cast<unsigned>(t.month)},
                                        std::chrono::day{static_cast<unsigned>(t.day)}};
    const sys_time<milliseconds> utc = day + hours{t.hour} + minutes{t.minute} + seconds{t.second} +
                                       milliseconds{t.millisecond} - minutes{*t.utcOffsetMinutes};
    // Rounding down, not towards zero, keeps the remainder between midnight and midnight also for
    // times before 1970, so the fields printed below are not negative.
    const sys_days utcDay = floor<days>(utc);
    const year_month_day ymd{utcDay};
    const hh_mm_ss<milliseconds> time{utc - utcDay};
    // With a four-digit year the text takes 24 characters and its terminator.
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return text;
}

// Goes over the sets twice: once to find the zero of the time axis, once to write the rows. Within
// a set the rows follow the course of the test, with the stimuli under the exposure's onset and
// the panel cells under its offset.
std::string BehaviourTsv(const ExaminationData& data) {
    std::string tsv =
        TsvRow(std::vector<std::string>(std::begin(kBehaviourColumns), std::end(kBehaviourColumns)));
    // Scored once for the whole examination; each set later picks its own entry by number.
    const ExaminationScore score = ScoreRecorded(data);
    // Zero is the onset of the first set that has frame times, which need not be the first set: if
    // set 1 has none and set 2 has, set 2 begins at 0 and set 1 shows n/a.
    std::optional<ClockTime> origin;
    for (const SetRecord& s : data.sets) {
        if (s.exposure) {
            origin = s.exposure->onsetMs;
            break;
        }
    }
    for (const SetRecord& s : data.sets) {
        const std::string set = std::to_string(s.set);
        // Without an exposure there is no clock reading to relate the set to the others, so the
        // result is empty and shows as n/a. With an origin at 1000 ms, a reading of 16000 ms gives
        // 15 seconds.
        const auto onset = [&](ClockTime reading) {
            return s.exposure && origin ? Seconds(reading - *origin) : std::string();
        };
        // Clicks and the set's end are stored relative to the panel's appearance, so this reading
        // is added to them to reach the common clock. The default value for a set without exposure
        // never gets into the table, because onset tests the exposure before using its argument.
        const ClockTime panelMs = s.exposure ? s.exposure->offsetMs : ClockTime{};
        const auto shown = [&](int n) {
            return Flag(std::find(s.keys.begin(), s.keys.end(), n) != s.keys.end());
        };
        const std::string exposureOnset = s.exposure ? onset(s.exposure->onsetMs) : std::string();
        const std::string panelOnset = s.exposure ? onset(s.exposure->offsetMs) : std::string();
        if (s.exposure) {
            tsv += EventRow({exposureOnset, set, "exposure_onset"});
        }
        // Written even when the exposure has no frame times; only the onset is n/a then. Places
        // count from 1 and the array from 0, hence k - 1. The target cell is a plain "1" because
        // these are the set's own numbers.
        for (int k = 1; k <= kTargets; ++k) {
            tsv += EventRow({exposureOnset, set, "stimulus", "", std::to_string(k),
                             std::to_string(s.keys[static_cast<std::size_t>(k - 1)]), "", "1"});
        }
        if (s.exposure) {
            tsv += EventRow({panelOnset, set, "exposure_offset"});
        }
        for (int p = 1; p <= kPanelCells; ++p) {
            const int n = s.panel[static_cast<std::size_t>(p - 1)];
            // The answers hold numbers, not cells, so the mark is found by the cell's number. It
            // tells the state at the end of the set, while click rows carry the state after that
            // click.
            const bool answered = std::find(s.answers.begin(), s.answers.end(), n) != s.answers.end();
            tsv += EventRow({panelOnset, set, "panel", "", std::to_string(p), std::to_string(n),
                             Flag(answered), shown(n)});
        }
        for (const ClickEvent& e : s.events) {
            std::string number;
            std::string target;
            // The test guards the array access. A click with a cell outside the panel still gets
            // its row with the cell as recorded, but number and target stay n/a.
            if (e.cell >= 1 && e.cell <= kPanelCells) {
                const int n = s.panel[static_cast<std::size_t>(e.cell - 1)];
                number = std::to_string(n);
                target = shown(n);
            }
            tsv += EventRow({onset(panelMs + e.ms), set, "click", Seconds(e.ms), std::to_string(e.cell),
                             number, Flag(e.marked), target});
        }
        // The scores are indexed by the set's number itself, unlike keys and panel, which start at
        // 0. A number outside 1 to kSets gets a default score instead of reading outside the
        // array.
        const SetScore sc =
            s.set >= 1 && s.set <= kSets ? score.scores[static_cast<std::size_t>(s.set)] : SetScore{};
        // The four empty cells skip cell, number, marked and target, so that the scores land under
        // N and the columns after it. The last value is the stored click count, not a count of the
        // click rows above.
        tsv += EventRow({onset(panelMs + s.timeMs), set, "set_end", Seconds(s.timeMs), "", "", "", "",
                         std::to_string(sc.N), std::to_string(sc.NPlus), std::to_string(sc.NMinus),
                         std::to_string(sc.Extra), std::to_string(s.clicks)});
    }
    return tsv;
}

namespace {

// The label comes without its "ses-" prefix. The pointer does not own the examination: it leads
// into the vector given to BidsDataset, which must outlive the session.
struct BidsSession {
    std::string label;
    const FolderExamination* examination;
};

// A subject's sessions by label. Two examinations registered in the same second are told
// apart by a hash of what they hold, and by their file's name too where they hold the same.
std::vector<BidsSession> Sessions(const std::vector<const FolderExamination*>& examinations) {
    // Works in passes, because a label may change only after all have been counted. Of three
    // examinations, two registered in the same second both get a hash added, and the third keeps
    // its plain time.
    std::vector<BidsSession> sessions;
    std::map<std::string, int> perSecond;
    for (const FolderExamination* e : examinations) {
        sessions.push_back({BidsSessionLabel(e->data.registeredAt), e});
        ++perSecond[sessions.back().label];
    }
    std::map<std::string, std::string> content; // stem: the results file it would be written as
    std::map<std::string, int> perContent;
    for (const BidsSession& s : sessions) {
        // Only examinations that share their second are turned into JSON, and the text is kept for
        // hashing in the next loop.
        if (perSecond[s.label] > 1) {
            content[s.examination->stem] = WriteResultsJson(s.examination->data);
            // The label is part of the key, so equal content counts as a clash only within the
            // same second.
            ++perContent[s.label + "\n" + content[s.examination->stem]];
        }
    }
    for (BidsSession& s : sessions) {
        if (perSecond[s.label] > 1) {
            const std::string& held = content[s.examination->stem];
            // The lookup needs the label as it was counted, and it is done before the hash is
            // appended. Two examinations with equal content and second hash that content plus
            // their own stems, so the hashed texts differ when the stems do.
            s.label +=
                ShortHash(perContent[s.label + "\n" + held] > 1 ? held + "\n" + s.examination->stem : held);
        }
    }
    // Labels start with the time in fixed-width digits, so for four-digit years the order by text
    // is also the order in time, with the hash deciding inside one second.
    std::sort(sessions.begin(), sessions.end(),
              [](const BidsSession& a, const BidsSession& b) { return a.label < b.label; });
    return sessions;
}

// Header and rows are built separately and must push their cells in the same order; withNames is
// tested in both so that neither gets a name without the other.
std::string SessionsTsv(const std::vector<BidsSession>& sessions, const BidsOptions& options) {
    std::vector<std::string> header{"session_id", "acq_time", "source_file"};
    if (options.withNames) {
        header.push_back("name");
    }
    for (const char* c :
         {"operator", "registered_at", "finished_at", "complete", "sets_done", "program_version"}) {
        header.push_back(c);
    }
    std::string tsv = TsvRow(header);
    for (const BidsSession& s : sessions) {
        const ExaminationData& d = s.examination->data;
        std::vector<std::string> row{"ses-" + s.label, BidsAcquisitionTime(d.registeredAt),
                                     s.examination->stem};
        if (options.withNames) {
            row.push_back(d.name);
        }
        row.push_back(d.operatorName.value_or(""));
        row.push_back(FormatIsoWithOffset(d.registeredAt));
        row.push_back(FormatOptionalIso(d.finishedAt));
        row.push_back(d.complete ? "true" : "false");
        // Counts the set records held, so an unfinished examination shows how far it got.
        row.push_back(std::to_string(d.sets.size()));
        row.push_back(d.programVersion.value_or(""));
        tsv += TsvRow(row);
    }
    return tsv;
}

} // namespace

std::vector<BidsFile> BidsDataset(const std::vector<FolderExamination>& examinations,
                                  const BidsOptions& options) {
    // One code per examination, repeats included, so that labels[i] belongs to examinations[i] in
    // the loop below.
    std::vector<std::string> codes;
    for (const FolderExamination& e : examinations) {
        codes.push_back(e.data.code);
    }
    // All codes go in at once because a clash between two labels shows only when they are
    // compared.
    const std::vector<std::string> labels = BidsLabels(codes);
    // The map brings repeated codes together under one subject and orders the subjects by label,
    // whatever the order of the input. Its pointers hold for as long as the caller's vector is
    // unchanged.
    std::map<std::string, std::vector<const FolderExamination*>> subjects; // label: its examinations
    std::map<std::string, std::string> codeOf;
    for (std::size_t i = 0; i < examinations.size(); ++i) {
        subjects[labels[i]].push_back(&examinations[i]);
        codeOf[labels[i]] = codes[i];
    }

    std::vector<BidsFile> files;
    files.push_back({"dataset_description.json", Json(DatasetDescription())});
    files.push_back({"README", kReadme});
    std::string participants = TsvRow({"participant_id", "code"});
    for (const auto& [label, _] : subjects) {
        participants += TsvRow({"sub-" + label, codeOf[label]});
    }
    files.push_back({"participants.tsv", participants});
    files.push_back({"participants.json", Json(ParticipantsSidecar())});

    // The order of the files matters to WriteDatasetInto: each subject's folder gets a file before
    // its session folders do, and each session folder before its beh folder.
    for (const auto& [label, held] : subjects) {
        const std::string sub = "sub-" + label;
        const std::vector<BidsSession> sessions = Sessions(held);
        files.push_back({sub + "/" + sub + "_sessions.tsv", SessionsTsv(sessions, options)});
        files.push_back({sub + "/" + sub + "_sessions.json", Json(SessionsSidecar(options.withNames))});
        for (const BidsSession& s : sessions) {
            const std::string ses = "ses-" + s.label;
            const std::string folder = sub + "/" + ses + "/";
            const std::string beh = sub + "_" + ses + "_task-" + kBidsTask + "_beh";
            const ExaminationData& d = s.examination->data;
            // The filename cell is relative to the session's folder and so starts at "beh/", while
            // the path of the file itself starts at the dataset's root.
            files.push_back({folder + sub + "_" + ses + "_scans.tsv",
                             TsvRow({"filename", "acq_time"}) +
                                 TsvRow({"beh/" + beh + ".tsv", BidsAcquisitionTime(d.registeredAt)})});
            files.push_back({folder + "beh/" + beh + ".tsv", BehaviourTsv(d)});
            files.push_back({folder + "beh/" + beh + ".json", Json(BehaviourSidecar(d))});
        }
    }
    return files;
}

// The answer holds only for the moment of the call, so WriteBidsDataset asks again and
// MoveIntoPlace still copes with a folder that was filled in between.
Status BidsFolderUsable(const fs::path& folder) {
    std::error_code ec;
    // Follows symbolic links, so a link to an empty folder is judged as that folder.
    const fs::file_status status = fs::status(folder, ec);
    if (!fs::exists(status)) {
        return {};
    }
    if (!fs::is_directory(status)) {
        return Problem{ProblemCode::NotAFolder, PathToUtf8(folder), {}};
    }
    // Never mixed with what is there: an earlier export, or anything else.
    const bool empty = fs::is_empty(folder, ec);
    // Has to come before the test of empty: is_empty also returns false when it fails, and an
    // unreadable folder would be reported as AlreadyExists.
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
    // Swaps only the leading part of the path: a problem at README inside the temporary folder is
    // told as README inside the chosen one. A problem that lies elsewhere passes unchanged.
    const std::string from = PathToUtf8(temporary);
    if (problem.where.starts_with(from)) {
        problem.where = PathToUtf8(folder) + problem.where.substr(from.size());
    }
    return problem;
}

// Stops at the first failure and leaves what was written so far; removing it is up to
// WriteBidsDataset.
Status WriteDatasetInto(const fs::path& folder, const std::vector<BidsFile>& files) {
    std::error_code ec;
    // Leaves its error in the shared ec, which the callers report right after a false. A folder
    // already there counts as success and keeps its permissions.
    const auto makeFolder = [&](const fs::path& dir) -> bool {
        if (fs::is_directory(dir, ec)) {
            return true;
        }
        // create_directories also returns false, without an error, when the folder exists by now,
        // so only false together with ec is a failure.
        if (!fs::create_directories(dir, ec) && ec) {
            return false;
        }
        // Only the last folder of the path is restricted to its owner, not others created on the
        // way to it. Since every level of the dataset gets a file before a deeper one, each is
        // made by its own call and gets 0700.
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
        // remove takes away an empty folder only, so a failure here is told as the folder having
        // been filled since the check.
        if (ec) {
            return Problem{ProblemCode::AlreadyExists, PathToUtf8(folder), ec.message()};
        }
    }
#endif
    // POSIX rename replaces an empty folder and refuses one that holds something, so the last
    // check and the replacement are a single step there. The refusal may come as either of the two
    // errors tested next.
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
    // canonical needs a path that exists, so a folder not there yet is only tidied as text,
    // "a/../b" becoming "b".
    fs::path place = fs::exists(folder, ec) ? fs::canonical(folder, ec) : folder.lexically_normal();
    // A folder that is merely missing leaves ec clear, so this returns for real failures only.
    if (ec) {
        return FileProblem(ec, folder, true);
    }
    // A path ending in a slash has no last name: the parent of "out/data/" is "out/data" itself,
    // and the dataset would be staged inside its own target. Dropping the slash makes the parent
    // "out".
    if (!place.has_filename()) {
        place = place.parent_path();
    }
    // A bare name such as "data" has an empty parent, which stands for the current folder.
    const fs::path parent = place.parent_path().empty() ? fs::path(".") : place.parent_path();
    // ec is judged after create_directories, which overwrites whatever is_directory left in it for
    // a missing parent.
    if (!fs::is_directory(parent, ec) && !fs::create_directories(parent, ec) && ec) {
        return FileProblem(ec, parent, true);
    }
    // The temporary folder shares the parent with the final place because a rename cannot cross
    // file systems.
    const fs::path temporary = TemporaryNameFor(place);
    Status done = WriteDatasetInto(temporary, files);
    if (done) {
        done = MoveIntoPlace(temporary, place);
    }
    if (!done) {
        // An error of this clean-up goes to ec and is not reported; done still holds the failure
        // that caused it.
        fs::remove_all(temporary, ec);
        SyncFolder(parent);
        // Named by the folder as the caller gave it, not by the resolved place.
        return Relocated(done.problem(), temporary, folder);
    }
    // The rename changed the parent's entries, so the parent is what gets synced.
    SyncFolder(parent);
    return {};
}

} // namespace telvor
