#include "results/storage/bids_export.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <map>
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

struct LabelCase {
    const char* name;
    std::vector<std::string> codes;
    std::vector<std::string> labels;
};

class BidsLabelsTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(BidsLabelsTest, LettersAndDigitsOfTheCodeOrAStableNumber) {
    EXPECT_EQ(BidsLabels(GetParam().codes), GetParam().labels);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, BidsLabelsTest,
    ::testing::Values(LabelCase{"plain", {"417", "A12"}, {"417", "A12"}},
                      LabelCase{"punctuation_dropped", {"41-7/b", " 9 9 "}, {"417b", "99"}},
                      LabelCase{"cyrillic_only", {"Иванов", "417"}, {"n1", "417"}},
                      LabelCase{"cyrillic_and_digits", {"П-12"}, {"12"}},
                      LabelCase{"empty", {"", "=+-@"}, {"n1", "n2"}},
                      LabelCase{"clash_keeps_the_first", {"417", "41 7", "417"}, {"417", "n1", "n2"}},
                      LabelCase{"case_alone_is_a_clash", {"ab", "AB"}, {"ab", "n1"}},
                      LabelCase{"numbers_skip_a_code_label", {"", "n1", "N2", ""}, {"n3", "n1", "N2", "n4"}},
                      LabelCase{"not_applicable", {"n/a"}, {"na"}},
                      // Up to 64 letters and digits as they are; past that the first 56 and a hash of all.
                      LabelCase{"at_the_bound", {std::string(64, 'q')}, {std::string(64, 'q')}},
                      LabelCase{"past_the_bound",
                                {std::string(65, 'q'), std::string(64, 'q') + "r"},
                                {std::string(56, 'q') + "1fd6901c", std::string(56, 'q') + "22d694d5"}},
                      LabelCase{"a_code_of_240_letters",
                                {[] {
                                    std::string code;
                                    for (int i = 0; i < 40; ++i) {
                                        code += "Ivanov-";
                                    }
                                    return code;
                                }()},
                                {"IvanovIvanovIvanovIvanovIvanovIvanovIvanovIvanovIvanovIve05b8255"}}),
    testing::CaseName());

struct TimeCase {
    LocalDateTime local;
    const char* text;
};

class AcquisitionTimeTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(AcquisitionTimeTest, UtcWhenTheOffsetIsKnown) {
    EXPECT_EQ(BidsAcquisitionTime(GetParam().local), GetParam().text);
}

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
    set.events = {{1250ms, 1, true}, {2600ms, 34, true}, {4010ms, 34, false}};
    set.answers = {set.keys[0]};
    set.clicks = 3;
    set.timeMs = 5678ms;
    set.exposure = Exposure{ClockTime(200000ms), ClockTime(215004ms)};
    data.sets = {set};
    SetRecord second = SampleSet(3, 9);
    second.events = {{-250ms, 5, true}}; // across midnight: the method's clock went back
    second.answers = {second.panel[4]};
    second.clicks = 1;
    second.timeMs = 900ms;
    second.exposure = Exposure{ClockTime(230000ms), ClockTime(245000ms)};
    data.sets.push_back(second);

    const std::string k1 = std::to_string(set.panel[0]);
    const std::string m34 = std::to_string(set.panel[33]);
    const std::string c5 = std::to_string(second.panel[4]);
    const std::string c5Target =
        std::find(second.keys.begin(), second.keys.end(), second.panel[4]) != second.keys.end() ? "1" : "0";
    const std::vector<std::vector<std::string>> expected = {
        {"onset", "set", "trial_type", "response_time", "cell", "number", "marked", "target", "N", "N_plus",
         "N_minus", "N_extra", "clicks"},
        {"0.000", "2", "exposure_onset", "n/a", "n/a", "n/a", "n/a", "n/a", "n/a", "n/a", "n/a", "n/a",
         "n/a"},
        {"15.004", "2", "exposure_offset", "n/a", "n/a", "n/a", "n/a", "n/a", "n/a", "n/a", "n/a", "n/a",
         "n/a"},
        {"16.254", "2", "click", "1.250", "1", k1, "1", "1", "n/a", "n/a", "n/a", "n/a", "n/a"},
        {"17.604", "2", "click", "2.600", "34", m34, "1", "0", "n/a", "n/a", "n/a", "n/a", "n/a"},
        {"19.014", "2", "click", "4.010", "34", m34, "0", "0", "n/a", "n/a", "n/a", "n/a", "n/a"},
        {"20.682", "2", "set_end", "5.678", "n/a", "n/a", "n/a", "n/a", "1", "1", "0", "2", "3"},
        {"30.000", "3", "exposure_onset", "n/a", "n/a", "n/a", "n/a", "n/a", "n/a", "n/a", "n/a", "n/a",
         "n/a"},
        {"45.000", "3", "exposure_offset", "n/a", "n/a", "n/a", "n/a", "n/a", "n/a", "n/a", "n/a", "n/a",
         "n/a"},
        {"44.750", "3", "click", "-0.250", "5", c5, "1", c5Target, "n/a", "n/a", "n/a", "n/a", "n/a"},
        {"45.900", "3", "set_end", "0.900", "n/a", "n/a", "n/a", "n/a", "1", c5Target,
         c5Target == "1" ? "0" : "1", "0", "1"},
    };
    EXPECT_EQ(Table(BehaviourTsv(data)), expected);
}

TEST(BehaviourTsv, ASetWithoutFrameTimesHasNoOnsetsAndNoExposureRows) {
    ExaminationData data = SampleStarted();
    data.sets = {SampleSet(1, 2)};
    data.sets[0].exposure.reset();
    const auto rows = Table(BehaviourTsv(data));
    ASSERT_EQ(rows.size(), 1 + data.sets[0].events.size() + 1);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][0], "n/a") << i;
        EXPECT_NE(rows[i][2], "exposure_onset");
    }
    EXPECT_EQ(rows.back()[2], "set_end");
}

TEST(BehaviourTsv, AnExaminationWithNoSetIsTheHeaderAlone) {
    EXPECT_EQ(Table(BehaviourTsv(SampleStarted())).size(), 1u);
}

const BidsFile* Find(const std::vector<BidsFile>& files, const std::string& path) {
    const auto it =
        std::find_if(files.begin(), files.end(), [&](const BidsFile& f) { return f.path == path; });
    return it == files.end() ? nullptr : &*it;
}

std::vector<FolderExamination> SampleFolder() {
    ExaminationData complete = SampleComplete();
    complete.programVersion = "2.1.0";
    complete.registeredAt.utcOffsetMinutes = 180;
    complete.finishedAt->utcOffsetMinutes = 180;
    ExaminationData old = SampleComplete("417");
    old.programVersion.reset();
    old.name = "Петров П.П.";
    ExaminationData started = SampleStarted("");
    started.name = "Сидоров С.С.";
    started.sets = {SampleSet(1, 3)};
    return {
        {"2024-12-21_10-15-02_417", complete}, {"2024-12-22_09-00-00_417", old}, {"2024-12-23_x", started}};
}

TEST(BidsDataset, ParticipantsMapEachLabelToItsCodeAndFile) {
    const std::vector<BidsFile> files = BidsDataset(SampleFolder(), {});
    const BidsFile* participants = Find(files, "participants.tsv");
    ASSERT_NE(participants, nullptr);
    const std::vector<std::vector<std::string>> expected = {
        {"participant_id", "code", "source_file", "registered_at", "finished_at", "complete", "sets_done",
         "program_version"},
        {"sub-417", "417", "2024-12-21_10-15-02_417", "2024-12-21T10:15:02.345+03:00",
         "2024-12-21T10:20:41.007+03:00", "true", "5", "2.1.0"},
        {"sub-n1", "417", "2024-12-22_09-00-00_417", "2024-12-21T10:15:02.345", "2024-12-21T10:20:41.007",
         "true", "5", "n/a"},
        {"sub-n2", "n/a", "2024-12-23_x", "2024-12-21T10:15:02.345", "n/a", "false", "1", ProgramVersion()},
    };
    EXPECT_EQ(Table(participants->bytes), expected);

    for (const char* sub : {"sub-417", "sub-n1", "sub-n2"}) {
        const std::string s = sub;
        EXPECT_NE(Find(files, s + "/beh/" + s + "_task-digitmemory_beh.tsv"), nullptr) << s;
        EXPECT_NE(Find(files, s + "/beh/" + s + "_task-digitmemory_beh.json"), nullptr) << s;
        EXPECT_NE(Find(files, s + "/" + s + "_scans.tsv"), nullptr) << s;
    }
    EXPECT_EQ(
        Table(Find(files, "sub-417/sub-417_scans.tsv")->bytes),
        (std::vector<std::vector<std::string>>{
            {"filename", "acq_time"}, {"beh/sub-417_task-digitmemory_beh.tsv", "2024-12-21T07:15:02.345Z"}}));
    const std::string sidecar = Find(files, "sub-417/beh/sub-417_task-digitmemory_beh.json")->bytes;
    EXPECT_NE(sidecar.find("\"SoftwareVersions\": \"TELVOR-Quent 2.1.0\""), std::string::npos) << sidecar;
    EXPECT_EQ(Find(files, "sub-n1/beh/sub-n1_task-digitmemory_beh.json")->bytes.find("SoftwareVersions"),
              std::string::npos);
}

TEST(BidsDataset, NamesOnlyWhenAsked) {
    const std::vector<FolderExamination> folder = SampleFolder();
    for (const BidsFile& f : BidsDataset(folder, {})) {
        for (const FolderExamination& e : folder) {
            EXPECT_EQ(f.bytes.find(e.data.name), std::string::npos) << f.path;
            EXPECT_EQ(f.path.find(e.data.name), std::string::npos) << f.path;
        }
    }
    const std::vector<BidsFile> named = BidsDataset(folder, {true});
    const auto rows = Table(Find(named, "participants.tsv")->bytes);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][2], "name");
    EXPECT_EQ(rows[1][2], "Тестов Т.Т.");
    EXPECT_EQ(rows[2][2], "Петров П.П.");
    EXPECT_EQ(rows[3][2], "Сидоров С.С.");
    EXPECT_NE(Find(named, "participants.json")->bytes.find("\"name\""), std::string::npos);
}

TEST(WriteBidsDataset, WritesEveryFilePrivatelyIntoANewFolder) {
    TempFolder dir;
    const std::vector<BidsFile> files = BidsDataset(SampleFolder(), {});
    const auto out = dir / "export" / "bids";
    ASSERT_TRUE(WriteBidsDataset(out, files));
    for (const BidsFile& f : files) {
        EXPECT_EQ(Slurp(out / f.path), f.bytes) << f.path;
        struct stat st {};
        ASSERT_EQ(::stat((out / f.path).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f.path;
    }
    struct stat st {};
    ASSERT_EQ(::stat((out / "sub-417" / "beh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(WriteBidsDataset, AFailedExportLeavesNothingAndNamesItsPlace) {
    TempFolder dir;
    std::vector<BidsFile> files = BidsDataset(SampleFolder(), {});
    files.push_back({"sub-x/" + std::string(300, 'x') + ".tsv", "too long a name"});
    const auto out = dir / "bids";
    const Status failed = WriteBidsDataset(out, files);
    ASSERT_FALSE(failed);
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
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(testing::FileNames(dir.Path()), std::vector<std::string>{"bids"});
}

TEST(WriteBidsDataset, ALinkToAnEmptyFolderGetsTheDatasetWhereItLeads) {
    TempFolder dir;
    std::filesystem::create_directory(dir / "store");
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
    folder[0].data.workstation =
        WorkstationRecord{"wayland", {"pointer-placement", "keyboard-layout"}, {}, "timer"};
    const std::vector<BidsFile> files = BidsDataset(folder, {});
    const nlohmann::json sidecar =
        nlohmann::json::parse(Find(files, "sub-417/beh/sub-417_task-digitmemory_beh.json")->bytes);
    ASSERT_TRUE(sidecar.contains("Workstation")) << sidecar.dump(2);
    EXPECT_EQ(sidecar["Workstation"]["Platform"], "wayland");
    EXPECT_EQ(sidecar["Workstation"]["UnavailableOperations"],
              nlohmann::json::array({"pointer-placement", "keyboard-layout"}));
    EXPECT_EQ(sidecar["Workstation"]["FailedOperations"], nlohmann::json::array());
    EXPECT_EQ(sidecar["Workstation"]["Frames"], "timer");
    EXPECT_FALSE(sidecar["Workstation"]["Description"].get<std::string>().empty());
    EXPECT_EQ(Find(files, "sub-n1/beh/sub-n1_task-digitmemory_beh.json")->bytes.find("Workstation"),
              std::string::npos);
}

} // namespace
} // namespace telvor
