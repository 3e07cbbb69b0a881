/*
 * Tests the export of examinations as a BIDS folder tree, in the two stages the export has.
 * BidsDataset turns a list of examinations, each with its file name, into paths and bytes in
 * memory, and WriteBidsDataset then puts such a list on disk. The behaviour table that goes into
 * the tree is tested first by itself, cell by cell, so the dataset tests only compare its bytes.
 * Tables are read back as rows of text cells and files are looked up by path, which keeps the
 * expectations independent of the order of the list. The tests of writing use a temporary folder
 * and look at what stands beside the target as well as in it, because a failed or repeated export
 * must leave no remains there.
 */
#include "results/storage/bids_export.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "results/results_file.h"
#include "results/storage/durable_file.h"
#include "support/case_name.h"
#include "support/storage_fixtures.h"

namespace telvor {
namespace {

using testing::SampleComplete;
using testing::SampleSet;
using testing::SampleStarted;
using testing::Slurp;
using testing::Spit;
using testing::TempFolder;
using namespace std::chrono_literals;

// Splits on tabs and line feeds alone, with no quoting or trimming. Each line starts with one cell
// and each tab opens another, so "a\t" gives two cells, the second empty. A final line feed adds
// no row, and an empty text gives no rows.
std::vector<std::vector<std::string>> Table(const std::string& tsv) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(tsv);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells(1);
        for (char c : line) {
            if (c == '\t') {
                cells.emplace_back();
            } else {
                cells.back() += c;
            }
        }
        rows.push_back(cells);
    }
    return rows;
}

// The fields of `local` run from year to millisecond, and the last is the offset from UTC in
// minutes, which may be absent.
struct TimeCase {
    LocalDateTime local;
    const char* text;
};

class AcquisitionTimeTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(AcquisitionTimeTest, UtcWhenTheOffsetIsKnown) {
    EXPECT_EQ(BidsAcquisitionTime(GetParam().local), GetParam().text);
}

// With a known offset the time is moved to UTC and ends in Z: 10:15:02 at +180 minutes becomes
// 07:15:02Z. Without one the local time stays and has no Z, which is not the same as an offset of
// 0. The other cases carry across a year (01:30 less 3 hours) and a month: 20:00 at -330 is 01:30
// the next day, 29 February in 2024 but 1 March in 2023.
INSTANTIATE_TEST_SUITE_P(
    Times, AcquisitionTimeTest,
    ::testing::Values(TimeCase{{2024, 12, 21, 10, 15, 2, 345, 180}, "2024-12-21T07:15:02.345Z"},
                      TimeCase{{2024, 12, 21, 10, 15, 2, 345, std::nullopt}, "2024-12-21T10:15:02.345"},
                      TimeCase{{2025, 1, 1, 1, 30, 0, 0, 180}, "2024-12-31T22:30:00.000Z"},
                      TimeCase{{2024, 2, 28, 20, 0, 0, 7, -330}, "2024-02-29T01:30:00.007Z"},
                      TimeCase{{2023, 2, 28, 20, 0, 0, 7, -330}, "2023-03-01T01:30:00.007Z"},
                      TimeCase{{2024, 6, 1, 0, 0, 0, 0, 0}, "2024-06-01T00:00:00.000Z"}));

// One set of three clicks: every event in time order, with what the results file says of it.
TEST(BehaviourTsv, OneRowPerExposureEdgeClickAndSetEnd) {
    ExaminationData data = SampleStarted();
    SetRecord set = SampleSet(2, 1); // key 1 at cell 1 hit, cell 34 marked by mistake, cell 36 on and off
    // The times of clicks count from the end of the exposure, so the table has to add the
    // exposure's length to get an onset: 15.004 + 1.250 = 16.254.
    set.events = {{1250ms, 1, true}, {2600ms, 34, true}, {4010ms, 34, false}};
    set.answers = {set.keys[0]};
    set.clicks = 3;
    set.timeMs = 5678ms;
    // The clock's own zero does not matter: onsets count from the first set's exposure, so 200000
    // ms is 0.000 and 215004 ms is 15.004.
    set.exposure = Exposure{ClockTime(200000ms), ClockTime(215004ms)};
    data.sets = {set};
    SetRecord second = SampleSet(3, 9);
    second.events = {{-250ms, 5, true}}; // across midnight: the method's clock went back
    second.answers = {second.panel[4]};
    second.clicks = 1;
    second.timeMs = 900ms;
    // Still measured from the first set's exposure: 230000 - 200000 gives 30.000, and the end
    // gives 45.000.
    second.exposure = Exposure{ClockTime(230000ms), ClockTime(245000ms)};
    data.sets.push_back(second);

    const std::string k1 = std::to_string(set.panel[0]);
    const std::string m34 = std::to_string(set.panel[33]);
    const std::string c5 = std::to_string(second.panel[4]);
    const std::string na = "n/a";
    // SampleSet's keys stand at cells 1, 5, 9, ..., 33 of its panel, in that order.
    const auto shownAndPanel = [&](const SetRecord& s, const std::string& onOnset,
                                   const std::string& offOnset, int answeredCell,
                                   std::vector<std::vector<std::string>> between) {
        const std::string n = std::to_string(s.set);
        std::vector<std::vector<std::string>> rows;
        // In a stimulus row the "cell" column holds the key's place in the sequence, 1 to 9, not
        // its place on the panel. Key 9 is number 9 here, though it is taken from index 32, which
        // is panel cell 33.
        for (int k = 1; k <= 9; ++k) {
            rows.push_back({onOnset, n, "stimulus", na, std::to_string(k),
                            std::to_string(s.panel[(k - 1) * 4]), na, "1", na, na, na, na, na});
        }
        rows.insert(rows.end(), between.begin(), between.end());
        // "marked" is the state at the end of the set: cell 34 of the first set was switched on
        // and off again, so it is 0 there and only the answered cell has 1.
        for (int p = 1; p <= 36; ++p) {
            rows.push_back({offOnset, n, "panel", na, std::to_string(p), std::to_string(s.panel[p - 1]),
                            p == answeredCell ? "1" : "0", (p - 1) % 4 == 0 && p <= 33 ? "1" : "0", na, na,
                            na, na, na});
        }
        return rows;
    };
    std::vector<std::vector<std::string>> expected = {
        {"onset", "set", "trial_type", "response_time", "cell", "number", "marked", "target", "N", "N_plus",
         "N_minus", "N_extra", "clicks"},
        {"0.000", "2", "exposure_onset", na, na, na, na, na, na, na, na, na, na}};
    for (auto& row :
         shownAndPanel(set, "0.000", "15.004", 1,
                       {{"15.004", "2", "exposure_offset", na, na, na, na, na, na, na, na, na, na}})) {
        expected.push_back(row);
    }
    // The set ends at 15.004 + 5.678 = 20.682. The two clicks on cell 34 leave N at 1 but count as
    // 2 in N_extra. The last row opens the second set, because the helper does not supply the
    // exposure_onset row.
    for (const std::vector<std::string>& row : std::vector<std::vector<std::string>>{
             {"16.254", "2", "click", "1.250", "1", k1, "1", "1", na, na, na, na, na},
             {"17.604", "2", "click", "2.600", "34", m34, "1", "0", na, na, na, na, na},
             {"19.014", "2", "click", "4.010", "34", m34, "0", "0", na, na, na, na, na},
             {"20.682", "2", "set_end", "5.678", na, na, na, na, "1", "1", "0", "2", "3"},
             {"30.000", "3", "exposure_onset", na, na, na, na, na, na, na, na, na, na}}) {
        expected.push_back(row);
    }
    for (auto& row :
         shownAndPanel(second, "30.000", "45.000", 5,
                       {{"45.000", "3", "exposure_offset", na, na, na, na, na, na, na, na, na, na}})) {
        expected.push_back(row);
    }
    // Cell 5 holds the set's second key.
    expected.push_back({"44.750", "3", "click", "-0.250", "5", c5, "1", "1", na, na, na, na, na});
    // The click before this row has a negative response time, so its onset is 45.000 - 0.250 =
    // 44.750. It still follows the panel rows at 45.000: the rows keep the order of the set's
    // course and are not sorted by onset.
    expected.push_back({"45.900", "3", "set_end", "0.900", na, na, na, na, "1", "1", "0", "0", "1"});
    EXPECT_EQ(Table(BehaviourTsv(data)), expected);
}

TEST(BehaviourTsv, ASetWithoutFrameTimesHasNoOnsetsAndNoExposureRows) {
    ExaminationData data = SampleStarted();
    data.sets = {SampleSet(1, 2)};
    data.sets[0].exposure.reset();
    const auto rows = Table(BehaviourTsv(data));
    // The header, nine stimulus rows, 36 panel rows, one row per click and the set_end row; the
    // two exposure rows are absent.
    ASSERT_EQ(rows.size(), 1 + 9 + 36 + data.sets[0].events.size() + 1);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][0], "n/a") << i;
        EXPECT_NE(rows[i][2], "exposure_onset");
        EXPECT_NE(rows[i][2], "exposure_offset");
    }
    // What was shown is there all the same.
    EXPECT_EQ(rows[1][2], "stimulus");
    // Rows 1 to 9 are the stimulus, and with no exposure_offset row in between the panel starts
    // right at row 10.
    EXPECT_EQ(rows[10][2], "panel");
    EXPECT_EQ(rows.back()[2], "set_end");
}

TEST(BehaviourTsv, AnExaminationWithNoSetIsTheHeaderAlone) {
    EXPECT_EQ(Table(BehaviourTsv(SampleStarted())).size(), 1u);
}

// The pointer leads into `files` and is good only while that vector lives unchanged. It is nullptr
// when no path matches exactly.
const BidsFile* Find(const std::vector<BidsFile>& files, const std::string& path) {
    const auto it =
        std::find_if(files.begin(), files.end(), [&](const BidsFile& f) { return f.path == path; });
    return it == files.end() ? nullptr : &*it;
}

// Three examinations of two subjects, chosen to differ where the export must choose. The first has
// an offset, an operator and a version; the second has none of an offset or version and is older,
// though it stands later in the list; the third has an empty code and is unfinished. The file name
// of the second says 22 December while its data say 20 December, so a label taken from the file
// name would show.
std::vector<FolderExamination> SampleFolder() {
    ExaminationData complete = SampleComplete();
    complete.programVersion = "2.1.0";
    complete.registeredAt.utcOffsetMinutes = 180;
    complete.finishedAt->utcOffsetMinutes = 180;
    complete.operatorName = "petrova";
    ExaminationData old = SampleComplete("417");
    old.programVersion.reset();
    old.name = "Петров П.П.";
    old.registeredAt = {2024, 12, 20, 9, 0, 0, 0};
    old.finishedAt = LocalDateTime{2024, 12, 20, 9, 6, 0, 0};
    ExaminationData started = SampleStarted("");
    started.name = "Сидоров С.С.";
    started.sets = {SampleSet(1, 3)};
    return {
        {"2024-12-21_10-15-02_417", complete}, {"2024-12-22_09-00-00_417", old}, {"2024-12-23_x", started}};
}

using Rows = std::vector<std::vector<std::string>>;

TEST(BidsDataset, OneSubjectPerCodeOneSessionPerExamination) {
    const std::vector<BidsFile> files = BidsDataset(SampleFolder(), {});
    const BidsFile* participants = Find(files, "participants.tsv");
    ASSERT_NE(participants, nullptr);
    // The two examinations with code 417 share one subject row. An empty code is written as n/a
    // but still needs a label of its own for its folder.
    EXPECT_EQ(Table(participants->bytes),
              (Rows{{"participant_id", "code"}, {"sub-417", "417"}, {"sub-811c9dc5", "n/a"}}));
    const BidsFile* sessions = Find(files, "sub-417/sub-417_sessions.tsv");
    ASSERT_NE(sessions, nullptr);
    // Sessions stand in order of registration, not of the list. The label uses the local time,
    // 101502, while acq_time of the same row is 07:15:02 in UTC and registered_at keeps the local
    // time with +03:00.
    EXPECT_EQ(
        Table(sessions->bytes),
        (Rows{{"session_id", "acq_time", "source_file", "operator", "registered_at", "finished_at",
               "complete", "sets_done", "program_version"},
              {"ses-20241220T090000", "2024-12-20T09:00:00.000", "2024-12-22_09-00-00_417", "n/a",
               "2024-12-20T09:00:00.000", "2024-12-20T09:06:00.000", "true", "5", "n/a"},
              {"ses-20241221T101502", "2024-12-21T07:15:02.345Z", "2024-12-21_10-15-02_417", "petrova",
               "2024-12-21T10:15:02.345+03:00", "2024-12-21T10:20:41.007+03:00", "true", "5", "2.1.0"}}));
    EXPECT_EQ(
        Table(Find(files, "sub-811c9dc5/sub-811c9dc5_sessions.tsv")->bytes)[1],
        (std::vector<std::string>{"ses-20241221T101502", "2024-12-21T10:15:02.345", "2024-12-23_x", "n/a",
                                  "2024-12-21T10:15:02.345", "n/a", "false", "1", ProgramVersion()}));
    // A sidecar describes the columns of its own table, and the operator belongs to a session, not
    // to a subject.
    const std::string sidecar = Find(files, "sub-417/sub-417_sessions.json")->bytes;
    EXPECT_NE(sidecar.find("\"operator\""), std::string::npos) << sidecar;
    EXPECT_EQ(Find(files, "participants.json")->bytes.find("\"operator\""), std::string::npos);

    for (const std::string s : {"sub-417/ses-20241220T090000/sub-417_ses-20241220T090000",
                                "sub-417/ses-20241221T101502/sub-417_ses-20241221T101502",
                                "sub-811c9dc5/ses-20241221T101502/sub-811c9dc5_ses-20241221T101502"}) {
        // Cuts at the last slash: the part before it is the session folder, the rest is the prefix
        // of the file names. The scans table lies in the session folder itself, the behaviour
        // files in its beh folder.
        const std::string folder = s.substr(0, s.rfind('/') + 1);
        const std::string name = s.substr(s.rfind('/') + 1);
        EXPECT_NE(Find(files, folder + "beh/" + name + "_task-digitmemory_beh.tsv"), nullptr) << s;
        EXPECT_NE(Find(files, folder + "beh/" + name + "_task-digitmemory_beh.json"), nullptr) << s;
        EXPECT_NE(Find(files, s + "_scans.tsv"), nullptr) << s;
    }
    // The filename column is relative to the session folder, hence "beh/..." without the subject
    // and session folders.
    EXPECT_EQ(
        Table(Find(files, "sub-417/ses-20241221T101502/sub-417_ses-20241221T101502_scans.tsv")->bytes),
        (Rows{{"filename", "acq_time"},
              {"beh/sub-417_ses-20241221T101502_task-digitmemory_beh.tsv", "2024-12-21T07:15:02.345Z"}}));
    const std::string beh =
        "sub-417/ses-20241221T101502/beh/sub-417_ses-20241221T101502_task-digitmemory_beh";
    // A search in the raw text, so it also depends on the single space after the colon. The older
    // examination has no version, and its sidecar must leave the key out.
    EXPECT_NE(Find(files, beh + ".json")->bytes.find("\"SoftwareVersions\": \"TELVOR-Quent 2.1.0\""),
              std::string::npos);
    EXPECT_EQ(Find(files, beh + ".tsv")->bytes, BehaviourTsv(SampleFolder()[0].data));
    EXPECT_EQ(
        Find(files, "sub-417/ses-20241220T090000/beh/sub-417_ses-20241220T090000_task-digitmemory_beh.json")
            ->bytes.find("SoftwareVersions"),
        std::string::npos);
}

TEST(BidsDataset, AnotherExaminationMovesNoPathAndChangesNoFileOfTheOthers) {
    const std::vector<FolderExamination> folder = SampleFolder();
    std::vector<FolderExamination> more = folder;
    // Older than the others of subject 417 and put at the front of the list, so labels numbered by
    // position or by date would shift.
    ExaminationData older = SampleComplete("417");
    older.registeredAt = {2023, 1, 2, 3, 4, 5, 6};
    more.insert(more.begin(), {"2023-01-02_03-04-05_417", older});
    more.push_back({"2024-12-24_10-00-00_4-17", SampleComplete("4-17")});
    const std::vector<BidsFile> before = BidsDataset(folder, {});
    const std::vector<BidsFile> after = BidsDataset(more, {});
    for (const BidsFile& f : before) {
        const BidsFile* again = Find(after, f.path);
        ASSERT_NE(again, nullptr) << f.path;
        // Sidecars such as sessions.json are not excepted here: they must stay the same to the
        // byte.
        if (f.path.find("sessions.tsv") == std::string::npos && f.path != "participants.tsv") {
            EXPECT_EQ(again->bytes, f.bytes) << f.path;
            continue;
        }
        // The tables of subjects and sessions only gain rows.
        const Rows rows = Table(again->bytes);
        for (const std::vector<std::string>& row : Table(f.bytes)) {
            EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << f.path << ": " << row[0];
        }
    }
    EXPECT_NE(Find(after, "sub-417/ses-20230102T030405/sub-417_ses-20230102T030405_scans.tsv"), nullptr);
    // The code 4-17 loses its hyphen in the label and gets eight more characters, which keeps it
    // apart from sub-417. Rows are in order of participant_id; by code, 4-17 would come before
    // 417.
    EXPECT_EQ(Table(Find(after, "participants.tsv")->bytes), (Rows{{"participant_id", "code"},
                                                                   {"sub-417", "417"},
                                                                   {"sub-41725bd73a2", "4-17"},
                                                                   {"sub-811c9dc5", "n/a"}}));
}

TEST(BidsDataset, ExaminationsRegisteredInOneSecondAreToldApartByWhatTheyHold) {
    ExaminationData first = SampleComplete("417");
    ExaminationData second = first;
    // One millisecond in one set changes the contents but not the time of registration, so both
    // examinations would have the same plain label.
    second.sets[0].timeMs += std::chrono::milliseconds(1);
    const std::string held1 = ShortHash(WriteResultsJson(first));
    const std::string held2 = ShortHash(WriteResultsJson(second));
    ASSERT_NE(held1, held2);
    const auto labels = [](const std::vector<FolderExamination>& folder) {
        std::vector<std::string> ids;
        // Table copies the cells before the temporary dataset is destroyed, so the loop does not
        // depend on the pointer from Find.
        for (const auto& row : Table(Find(BidsDataset(folder, {}), "sub-417/sub-417_sessions.tsv")->bytes)) {
            ids.push_back(row[0]);
        }
        return ids;
    };
    const std::vector<std::string> both = labels({{"a_417", first}, {"b_417", second}});
    // Element 0 is the header's "session_id" and is skipped. A set is compared because the order
    // of the two rows follows from their hashes, which the test does not fix.
    EXPECT_EQ(std::set<std::string>(both.begin() + 1, both.end()),
              (std::set<std::string>{"ses-20241221T101502" + held1, "ses-20241221T101502" + held2}));
    // The order in which the files are listed must change neither the labels nor the order of the
    // rows.
    EXPECT_EQ(labels({{"b_417", second}, {"a_417", first}}), both);
    // The same examination in two files: their names tell them apart.
    const std::vector<std::string> copies = labels({{"a_417", first}, {"b_417", first}});
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_NE(copies[1], copies[2]);
    // The plain label plus one suffix of eight characters; for equal contents the suffix has to
    // come from something other than the contents alone.
    EXPECT_EQ(copies[1].size(), std::string("ses-20241221T101502").size() + 8);
}

TEST(BidsDataset, NamesOnlyWhenAsked) {
    const std::vector<FolderExamination> folder = SampleFolder();
    for (const BidsFile& f : BidsDataset(folder, {})) {
        // Paths are searched as well as contents. An empty name would be found in any text and
        // fail the check, so each sample examination needs a name.
        for (const FolderExamination& e : folder) {
            EXPECT_EQ(f.bytes.find(e.data.name), std::string::npos) << f.path;
            EXPECT_EQ(f.path.find(e.data.name), std::string::npos) << f.path;
        }
    }
    const std::vector<BidsFile> named = BidsDataset(folder, {true});
    const auto rows = Table(Find(named, "sub-417/sub-417_sessions.tsv")->bytes);
    ASSERT_EQ(rows.size(), 3u);
    // The name takes column 3, where the operator stands in the table without names, so a reader
    // must go by the header. It is a column of sessions only, and participants.tsv stays without
    // it.
    EXPECT_EQ(rows[0][3], "name");
    EXPECT_EQ(rows[1][3], "Петров П.П.");
    EXPECT_EQ(rows[2][3], "Тестов Т.Т.");
    EXPECT_EQ(Table(Find(named, "sub-811c9dc5/sub-811c9dc5_sessions.tsv")->bytes)[1][3], "Сидоров С.С.");
    EXPECT_NE(Find(named, "sub-417/sub-417_sessions.json")->bytes.find("\"name\""), std::string::npos);
    EXPECT_EQ(Find(named, "participants.tsv")->bytes.find("name"), std::string::npos);
}

TEST(WriteBidsDataset, WritesEveryFilePrivatelyIntoANewFolder) {
    TempFolder dir;
    const std::vector<BidsFile> files = BidsDataset(SampleFolder(), {});
    // Neither "export" nor "bids" is made beforehand, so the parent folder has to be created too.
    const auto out = dir / "export" / "bids";
    ASSERT_TRUE(WriteBidsDataset(out, files));
    for (const BidsFile& f : files) {
        EXPECT_EQ(Slurp(out / f.path), f.bytes) << f.path;
        struct stat st {};
        ASSERT_EQ(::stat((out / f.path).c_str(), &st), 0);
        // The mask drops the file type bits and leaves the permissions: read and write for the
        // owner alone. Folders, checked below at the top and at the deepest level, also need the
        // owner's execute bit to be entered.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f.path;
    }
    struct stat st {};
    ASSERT_EQ(::stat((out / "sub-417" / "ses-20241221T101502" / "beh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(WriteBidsDataset, AFailedExportLeavesNothingAndNamesItsPlace) {
    TempFolder dir;
    std::vector<BidsFile> files = BidsDataset(SampleFolder(), {});
    // A name of 304 bytes is over the 255 that common Linux file systems allow, so creating this
    // file fails. It is last in the list, after files that can be written.
    files.push_back({"sub-x/" + std::string(300, 'x') + ".tsv", "too long a name"});
    const auto out = dir / "bids";
    const Status failed = WriteBidsDataset(out, files);
    ASSERT_FALSE(failed);
    // The problem names the place under the folder the caller asked for, not some working place
    // the caller has never heard of.
    EXPECT_TRUE(failed.problem().where.starts_with(PathToUtf8(out / "sub-x"))) << failed.problem().where;
    EXPECT_EQ(testing::FileNames(dir.Path()), std::vector<std::string>{});

    // An empty folder given stays as it was, and a retry needs nothing cleared by hand.
    std::filesystem::create_directory(out);
    ASSERT_FALSE(WriteBidsDataset(out, files));
    EXPECT_EQ(testing::FileNames(dir.Path()), std::vector<std::string>{"bids"});
    EXPECT_TRUE(std::filesystem::is_empty(out));
    files.pop_back();
    ASSERT_TRUE(WriteBidsDataset(out, files));
    EXPECT_EQ(Slurp(out / "README"), Find(files, "README")->bytes);
    EXPECT_EQ(testing::FileNames(dir.Path()), std::vector<std::string>{"bids"});
}

TEST(WriteBidsDataset, AnEmptyFolderIsReplacedByThePrivateWholeDataset) {
    TempFolder dir;
    const auto out = dir / "bids";
    std::filesystem::create_directory(out);
    std::filesystem::permissions(out, std::filesystem::perms(0755));
    ASSERT_TRUE(WriteBidsDataset(out, BidsDataset(SampleFolder(), {})));
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    // The folder had 0755 before; the dataset's own 0700 wins over the mode of the folder it
    // replaces.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(testing::FileNames(dir.Path()), std::vector<std::string>{"bids"});
}

TEST(WriteBidsDataset, ALinkToAnEmptyFolderGetsTheDatasetWhereItLeads) {
    TempFolder dir;
    std::filesystem::create_directory(dir / "store");
    // The link's target is relative, so it is resolved from the folder of the link, not from the
    // working directory of the test.
    std::filesystem::create_directory_symlink("store", dir / "bids");
    const std::vector<BidsFile> files = BidsDataset(SampleFolder(), {});
    ASSERT_TRUE(WriteBidsDataset(dir / "bids", files));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "bids"));
    EXPECT_EQ(Slurp(dir / "store" / "README"), Find(files, "README")->bytes);
    EXPECT_EQ(testing::FileNames(dir.Path()), (std::vector<std::string>{"bids", "store"}));
}

TEST(WriteBidsDataset, AFolderThatHoldsAnythingIsLeftAlone) {
    TempFolder dir;
    const std::vector<BidsFile> files = BidsDataset(SampleFolder(), {});
    const auto out = dir / "bids";
    std::filesystem::create_directory(out);
    Spit(out / "notes.txt", "mine");
    const Status again = WriteBidsDataset(out, files);
    ASSERT_FALSE(again);
    // The code tells a folder in use from a path that is no folder at all, which gets NotAFolder
    // below. In the first case the folder's one file must remain its only entry.
    EXPECT_EQ(again.problem().code, ProblemCode::AlreadyExists);
    EXPECT_EQ(testing::FileNames(out), std::vector<std::string>{"notes.txt"});

    Spit(dir / "file", "x");
    const Status onFile = WriteBidsDataset(dir / "file", files);
    ASSERT_FALSE(onFile);
    EXPECT_EQ(onFile.problem().code, ProblemCode::NotAFolder);

    // An empty folder is taken as it is.
    std::filesystem::create_directory(dir / "empty");
    EXPECT_TRUE(WriteBidsDataset(dir / "empty", files));
    EXPECT_EQ(Slurp(dir / "empty" / "README"), Find(files, "README")->bytes);
}

// The desktop's record goes into the sidecar of its examination only.
TEST(BidsDataset, TheSidecarDescribesTheWorkstationWhereTheFileHasIt) {
    std::vector<FolderExamination> folder = SampleFolder();
    // Entry 0 is the examination of 21 December with code 417, whose sidecar is looked up below.
    // The third field, the failed operations, is left empty on purpose.
    folder[0].data.workstation =
        WorkstationRecord{"wayland", {"pointer-placement", "keyboard-layout"}, {}, "timer"};
    const std::vector<BidsFile> files = BidsDataset(folder, {});
    const BidsFile* described =
        Find(files, "sub-417/ses-20241221T101502/beh/sub-417_ses-20241221T101502_task-digitmemory_beh.json");
    ASSERT_NE(described, nullptr);
    const nlohmann::json sidecar = nlohmann::json::parse(described->bytes);
    // The parsed object is const, and operator[] on a const object requires the key to be there,
    // so its presence is asserted first.
    ASSERT_TRUE(sidecar.contains("Workstation")) << sidecar.dump(2);
    EXPECT_EQ(sidecar["Workstation"]["Platform"], "wayland");
    EXPECT_EQ(sidecar["Workstation"]["UnavailableOperations"],
              nlohmann::json::array({"pointer-placement", "keyboard-layout"}));
    // No failures are written as an empty array, not left out, so a reader can tell "none failed"
    // from "not recorded".
    EXPECT_EQ(sidecar["Workstation"]["FailedOperations"], nlohmann::json::array());
    EXPECT_EQ(sidecar["Workstation"]["Frames"], "timer");
    EXPECT_FALSE(sidecar["Workstation"]["Description"].get<std::string>().empty());
    const BidsFile* without = Find(
        files,
        "sub-811c9dc5/ses-20241221T101502/beh/sub-811c9dc5_ses-20241221T101502_task-digitmemory_beh.json");
    ASSERT_NE(without, nullptr);
    EXPECT_EQ(without->bytes.find("Workstation"), std::string::npos);
}

} // namespace
} // namespace telvor
