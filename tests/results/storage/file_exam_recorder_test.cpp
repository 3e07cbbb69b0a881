/*
 * Takes FileExamRecorder through the calls of an examination (Registered, TestStarted, clicks and
 * finished sets, then TestFinished or Closing) and compares the files left in a temporary folder.
 * While an examination runs its events are in a journal; a successful save replaces that with a
 * results file and a report. A recorder destroyed without either final call stands for a crash,
 * and a later recorder on the same folder has to turn the journal into results. Expected contents
 * come mostly from the program's own writers, so these tests check what is saved, when and under
 * which name, not the formats themselves.
 */
#include "results/storage/file_exam_recorder.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "results/results_file.h"
#include "results/text_encoding.h"
#include "support/case_name.h"
#include "support/storage_fixtures.h"

namespace telvor {
namespace {

namespace fs = std::filesystem;
using testing::FileNames;
using testing::SampleComplete;
using testing::Slurp;
using testing::Spit;
using testing::TempFolder;
using namespace std::chrono_literals;

// The time of the sample examination to the second, then its code. The journal, the results file,
// the report and the PDF share this stem and differ in what follows it.
const std::string kStem = "2024-12-21_10-15-02_417";

// The last line gets its line end too, and no lines at all give an empty string.
std::string Crlf(const ReportLines& lines) {
    std::string text;
    for (const std::string& l : lines) {
        text += l + "\r\n";
    }
    return text;
}

// The three bytes are the UTF-8 byte order mark. Reports in Cp1251 go without it, so their test
// uses Crlf directly.
std::string Utf8File(const ReportLines& lines) {
    return "\xEF\xBB\xBF" + Crlf(lines);
}

// Takes away what is not known yet when a subject is registered, so the recorder cannot pass a
// test by reading later values out of the first call.
ExaminationData Registration(const ExaminationData& full) {
    ExaminationData data = full;
    data.complete = false;
    data.instructionMs.reset();
    data.exampleClicks.reset();
    data.sets.clear();
    data.finishedAt.reset();
    data.durationMs.reset();
    return data;
}

// Takes the recorder through registration, the test start and `sets` finished
// sets, as the window calls it; returns what the window holds then.
ExaminationData Drive(ExamRecorder& recorder, const ExaminationData& full, std::size_t sets) {
    ExaminationData data = Registration(full);
    recorder.Registered(data);
    // Both values are set before TestStarted, because the recorder is handed the whole state with
    // each call and not just the change.
    data.instructionMs = full.instructionMs;
    data.exampleClicks = full.exampleClicks;
    recorder.TestStarted(data);
    for (std::size_t i = 0; i < sets; ++i) {
        for (const ClickEvent& c : full.sets[i].events) {
            // Clicks go out one at a time before the set joins data.sets, so until SetFinished
            // they reach the recorder by this call alone.
            recorder.Clicked(full.sets[i].set, c);
        }
        // The set has to be in the data before SetFinished: after the second round the recorder is
        // given two sets, not one.
        data.sets.push_back(full.sets[i]);
        recorder.SetFinished(data);
    }
    return data;
}

void Finish(ExamRecorder& recorder, const ExaminationData& full) {
    // What Drive returns is still marked incomplete and has no finish time, so TestFinished is
    // given the full data instead.
    Drive(recorder, full, kSets);
    recorder.TestFinished(full, RenderReport(full, RegionalFormats::Russian()));
}

// Sets three options and leaves the rest at their defaults; tests that need a printed report,
// storage faults or group access set them on the returned copy.
RecorderOptions In(const fs::path& folder, ReportEncoding encoding = ReportEncoding::Utf8) {
    RecorderOptions options;
    options.folder = folder;
    options.encoding = encoding;
    options.formats = RegionalFormats::Russian();
    return options;
}

// GoogleTest makes a new fixture for each test, so each gets an empty folder. Recorders are locals
// of the test body and are gone before the folder is removed.
class RecorderTest : public ::testing::Test {
protected:
    RecorderOptions Options(ReportEncoding encoding = ReportEncoding::Utf8) const {
        return In(dir.Path(), encoding);
    }
    TempFolder dir;
};

// A whole examination whose results folder goes away (a network share dropping) just before
// the end, and comes back afterwards.
class FolderGoneAtTheEndTest : public RecorderTest {
protected:
    void FinishWithTheFolderGone(FileExamRecorder& recorder) {
        fs::create_directory(folder);
        Drive(recorder, full, kSets);
        // A rename moves the open journal along with its folder, so it survives under the new
        // name, while paths built from the old name stop working.
        fs::rename(folder, away);
        // A regular file at the old name makes saving fail and also prevents a folder from being
        // made there again.
        Spit(folder, "x");
        recorder.TestFinished(full, report);
    }
    void BringTheFolderBack() {
        // The file has to go first, since a folder cannot be renamed over a regular file.
        fs::remove(folder);
        fs::rename(away, folder);
    }

    // The order of the members matters: they are initialised from top to bottom, and the report is
    // rendered from the data above it.
    const ExaminationData full = SampleComplete();
    const ReportLines report = RenderReport(full, RegionalFormats::Russian());
    const fs::path folder = dir / "results";
    const fs::path away = dir / "away";
};

TEST_F(RecorderTest, AMissingFolderIsMadeAtStartUp) {
    // Neither level exists, so the recorder has to make the parent as well as the folder itself.
    FileExamRecorder recorder(In(dir / "a" / "b"));
    EXPECT_EQ(recorder.RecoverAbandonedJournals(), 0);
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b"));
    EXPECT_TRUE(recorder.Startup().Empty());
}

TEST_F(RecorderTest, AFinishedExaminationLeavesItsResultsFileAndReportAndNoJournal) {
    const ExaminationData full = SampleComplete();
    const ReportLines report = RenderReport(full, RegionalFormats::Russian());
    FileExamRecorder recorder(Options());
    // An empty answer means that registration may go ahead; a value would say what is wrong with
    // the folder.
    ASSERT_EQ(recorder.ReadyForRegistration(), std::nullopt);
    Finish(recorder, full);

    EXPECT_EQ(FileNames(dir.Path()), (std::vector<std::string>{kStem + ".json", kStem + ".txt"}));
    EXPECT_EQ(Slurp(dir / (kStem + ".json")), WriteResultsJson(full));
    EXPECT_EQ(Slurp(dir / (kStem + ".txt")), Utf8File(report));
    ASSERT_TRUE(recorder.LastSaved().has_value());
    EXPECT_EQ(recorder.LastSaved()->report, dir / (kStem + ".txt"));
    // The path is given up once the files are saved, so a caller can take a present path as a sign
    // of an examination not yet saved.
    EXPECT_EQ(recorder.JournalPath(), std::nullopt);
    EXPECT_EQ(recorder.LastError(), std::nullopt);

    // The window closing afterwards writes nothing more.
    recorder.Closing(full, report);
    EXPECT_EQ(FileNames(dir.Path()).size(), 2u);
}

TEST_F(RecorderTest, EveryEventIsInTheJournalWhenTheCallReturns) {
    const ExaminationData full = SampleComplete();
    FileExamRecorder recorder(Options());
    const ExaminationData data = Drive(recorder, full, 2);
    // Two sets are finished, so this click belongs to the third and is not part of any snapshot of
    // the data.
    recorder.Clicked(3, {640ms, 9, true});
    ASSERT_TRUE(recorder.JournalPath().has_value());
    EXPECT_EQ(*recorder.JournalPath(), dir / (kStem + ".journal"));

    // The file is read while the recorder still holds it open, so a click kept in a buffer of the
    // program would be lacking here.
    auto replay = ReplayJournal(Slurp(*recorder.JournalPath()));
    ASSERT_TRUE(replay);
    const JournalContents& c = *replay;
    EXPECT_EQ(c.data, data);
    // Replay keeps the clicks of the open set apart from the data: the data ends with set 2, and
    // the one click is listed under set 3.
    EXPECT_EQ(c.unfinishedSet, 3);
    EXPECT_EQ(c.unfinishedClicks, (std::vector<ClickEvent>{{640ms, 9, true}}));
}

TEST_F(RecorderTest, ClosingBeforeTheEndSavesAnIncompleteResultWithEveryClick) {
    const ExaminationData full = SampleComplete();
    FileExamRecorder recorder(Options());
    ExaminationData data = Drive(recorder, full, 1);
    const std::vector<ClickEvent> unfinished = {{500ms, 2, true}, {900ms, 2, false}};
    for (const ClickEvent& c : unfinished) {
        recorder.Clicked(2, c);
    }
    // Made-up lines, unlike any rendered report, show that Closing writes the lines it is given
    // and does not render its own.
    const ReportLines soFar = {
        "line 1", "line 2", "Код: 417", "line 4", "T инструкции - 95 сек", "Число нажатий - 12"};
    recorder.Closing(data, soFar);

    const std::string stem = kStem + "_incomplete";
    EXPECT_EQ(FileNames(dir.Path()), (std::vector<std::string>{stem + ".json", stem + ".txt"}));
    EXPECT_EQ(Slurp(dir / (stem + ".txt")), Utf8File(soFar));
    const std::string json = Slurp(dir / (stem + ".json"));
    const Result<ExaminationData> read = ReadResultsJson(json);
    ASSERT_TRUE(read.ok());
    // The two clicks of set 2 do not come back through ReadResultsJson: the data read has one set,
    // as in the window. They are checked in the raw JSON below.
    EXPECT_EQ(*read, data);
    EXPECT_FALSE(read->complete);

    const auto root = nlohmann::json::parse(json);
    ASSERT_TRUE(root.contains("unfinished_set"));
    EXPECT_EQ(root["unfinished_set"]["set"], 2);
    ASSERT_EQ(root["unfinished_set"]["events"].size(), 2u);
    EXPECT_EQ(root["unfinished_set"]["events"][1],
              (nlohmann::json{{"ms", 900}, {"cell", 2}, {"marked", false}}));
}

TEST_F(RecorderTest, ClosingAtTheInstructionKeepsTheHeader) {
    FileExamRecorder recorder(Options());
    const ExaminationData data = Registration(SampleComplete());
    recorder.Registered(data);
    // TestStarted has not been called, so the data holds only the registration; the examination is
    // still saved and not dropped as empty.
    recorder.Closing(data, RenderReport(data, RegionalFormats::Russian()));
    const std::string stem = kStem + "_incomplete";
    EXPECT_EQ(Slurp(dir / (stem + ".txt")), Utf8File(RenderReport(data, RegionalFormats::Russian())));
    EXPECT_EQ(Slurp(dir / (stem + ".json")), WriteResultsJson(data));
}

TEST_F(RecorderTest, ExaminationsWithTheSameCodeAndSecondNeverOverwriteEachOther) {
    const ExaminationData full = SampleComplete();
    // One leftover file is enough to take the stem, even though it is only the results half of a
    // pair and carries the _incomplete ending.
    Spit(dir / (kStem + "_incomplete.json"), "earlier");
    {
        FileExamRecorder first(Options());
        // The plain stem is taken, so this run gets -2, the next -3 and the unfinished one -4. The
        // number is looked for across both endings, so -4_incomplete is not named -2_incomplete.
        Finish(first, full);
    }
    {
        FileExamRecorder second(Options());
        Finish(second, full);
        // A third in the same run, left unfinished.
        const ExaminationData data = Drive(second, full, 0);
        second.Closing(data, {"x"});
    }
    // The expected lists are in byte order: '-' comes before '.' and '_', which puts the numbered
    // names ahead of the plain ones.
    EXPECT_EQ(FileNames(dir.Path()),
              (std::vector<std::string>{kStem + "-2.json", kStem + "-2.txt", kStem + "-3.json",
                                        kStem + "-3.txt", kStem + "-4_incomplete.json",
                                        kStem + "-4_incomplete.txt", kStem + "_incomplete.json"}));
    EXPECT_EQ(Slurp(dir / (kStem + "_incomplete.json")), "earlier");
}

TEST_F(RecorderTest, ADamagedJournalKeptAsideKeepsItsStem) {
    // The new journal may not use this stem: if it were damaged too, setting it aside would aim at
    // the name already taken here.
    Spit(dir / (kStem + ".journal.damaged"), "what could not be read");
    {
        FileExamRecorder recorder(Options());
        Drive(recorder, SampleComplete(), 1);
        ASSERT_TRUE(recorder.JournalPath().has_value());
        EXPECT_EQ(recorder.JournalPath()->filename(), kStem + "-2.journal");
        // Dies here; its journal is then damaged as well.
        Spit(*recorder.JournalPath(), "torn\n");
    }
    FileExamRecorder next(Options());
    // A journal set aside does not count as recovered, so the result is 0 although a file was
    // dealt with.
    EXPECT_EQ(next.RecoverAbandonedJournals(), 0);
    EXPECT_EQ(FileNames(dir.Path()),
              (std::vector<std::string>{kStem + "-2.journal.damaged", kStem + ".journal.damaged"}));
    EXPECT_EQ(Slurp(dir / (kStem + ".journal.damaged")), "what could not be read");
}

struct HostileCode {
    // The label only names the test case; code is what the operator enters, and stemCode is the
    // form expected in file names.
    const char* label;
    std::string code;
    std::string stemCode;
};

class HostileCodeTest : public RecorderTest, public ::testing::WithParamInterface<HostileCode> {};

TEST_P(HostileCodeTest, FilesLandInTheResultsFolderUnderASafeName) {
    const ExaminationData full = SampleComplete(GetParam().code);
    FileExamRecorder recorder(Options());
    Finish(recorder, full);
    // The second run has the same code and second, so the numbering is checked on the altered
    // names too.
    Finish(recorder, full);

    const std::string stem = "2024-12-21_10-15-02_" + GetParam().stemCode;
    EXPECT_EQ(FileNames(dir.Path()),
              (std::vector<std::string>{stem + "-2.json", stem + "-2.txt", stem + ".json", stem + ".txt"}));
    // Nothing anywhere else: the folder's parent holds only what it held.
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
        EXPECT_EQ(entry.path().parent_path(), dir.Path());
    }
    const Result<ExaminationData> read = ReadResultsJson(Slurp(dir / (stem + ".json")));
    ASSERT_TRUE(read.ok());
    // Only the file name is altered. The results file keeps the code as entered, which is how two
    // codes with the same file name form can still be told apart.
    EXPECT_EQ(read->code, GetParam().code);
}

// Dots, slashes and spaces each become one underscore, so "../../etc/x" gives six of them, then
// etc_x. A reserved device name gets an underscore at the end, an empty code becomes a single one,
// and 300 letters are cut to 64. Cyrillic stays as it is, unlike in the labels for export.
INSTANTIATE_TEST_SUITE_P(Codes, HostileCodeTest,
                         ::testing::Values(HostileCode{"parent", "../../etc/x", "______etc_x"},
                                           HostileCode{"slash", "a/b", "a_b"},
                                           HostileCode{"device", "CON", "CON_"},
                                           HostileCode{"empty", "", "_"}, HostileCode{"spaces", "   ", "___"},
                                           HostileCode{"long", std::string(300, 'q'), std::string(64, 'q')},
                                           HostileCode{"cyrillic", "Петров-7", "Петров-7"}),
                         [](const auto& p) { return std::string(p.param.label); });

// Each way the folder can be unusable, and what the operator is told of it.
struct UnusableFolder {
    const char* label;
    // A function rather than a fixed path, because the folder of a case lies in the temporary
    // folder, which is known only once the test runs.
    std::function<fs::path(const fs::path&)> make; // lays out the case, gives the folder
    FolderFault::Kind kind;
    ProblemCode code;
};

class UnusableFolderTest : public ::testing::TestWithParam<UnusableFolder> {
protected:
    TempFolder dir;
};

TEST_P(UnusableFolderTest, TellsTheOperatorWhatIsWrongAndThatRegistrationWaits) {
    const fs::path folder = GetParam().make(dir.Path());
    FileExamRecorder recorder(In(folder));
    // An unusable folder is not an exception or an error value here: start-up recovers nothing and
    // carries on, and the fault is asked for separately.
    EXPECT_EQ(recorder.RecoverAbandonedJournals(), 0);
    const std::optional<FolderFault> fault = recorder.ReadyForRegistration();
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->kind, GetParam().kind);
    EXPECT_EQ(fault->folder, PathToUtf8(folder));
    EXPECT_EQ(fault->problem.code, GetParam().code);
    // For a system error without a code of its own, the detail carries the error number as text,
    // which here is ELOOP.
    if (GetParam().code == ProblemCode::SystemRefused) {
        EXPECT_EQ(fault->problem.detail, std::to_string(ELOOP));
    }
    // Start-up and registration have to agree, so the operator is not told two different things
    // about one folder.
    EXPECT_EQ(recorder.Startup().folder, fault);
}

// The kind says which step failed, making the folder or writing into it, and the code says why. A
// path ending in a dangling link is the one case that gets as far as CannotWrite.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableFolderTest,
    ::testing::Values(UnusableFolder{"not_given", [](const fs::path&) { return fs::path(); },
                                     FolderFault::Kind::NotGiven, ProblemCode::FileMissing},
                      UnusableFolder{"file_in_its_place",
                                     [](const fs::path& d) {
                                         Spit(d / "results", "x");
                                         return d / "results";
                                     },
                                     FolderFault::Kind::CannotMake, ProblemCode::AlreadyExists},
                      UnusableFolder{"file_on_the_way",
                                     [](const fs::path& d) {
                                         // The obstacle is one level above the folder, which is
                                         // why the code differs from that of a file at the
                                         // folder's own name.
                                         Spit(d / "blocker", "x");
                                         return d / "blocker" / "results";
                                     },
                                     FolderFault::Kind::CannotMake, ProblemCode::NotAFolder},
                      UnusableFolder{"name_too_long",
                                     [](const fs::path& d) { return d / std::string(300, 'n') / "results"; },
                                     FolderFault::Kind::CannotMake, ProblemCode::PathTooLong},
                      UnusableFolder{"behind_a_dangling_link",
                                     [](const fs::path& d) {
                                         // The link comes before the last part of the path. Its
                                         // target does not exist, so there is nothing to make the
                                         // results folder in.
                                         fs::create_symlink(d / "nowhere", d / "link");
                                         return d / "link" / "results";
                                     },
                                     FolderFault::Kind::CannotMake, ProblemCode::FileMissing},
                      UnusableFolder{"behind_a_link_loop",
                                     [](const fs::path& d) {
                                         // The link points to itself, so resolving the path never
                                         // ends and the system gives up with ELOOP.
                                         fs::create_symlink(d / "loop", d / "loop");
                                         return d / "loop" / "results";
                                     },
                                     FolderFault::Kind::CannotMake, ProblemCode::SystemRefused},
                      UnusableFolder{"a_dangling_link_itself",
                                     [](const fs::path& d) {
                                         // The link itself is the last part of the path. The name
                                         // is taken, though nothing lies behind it, so the failure
                                         // shows only when something is written.
                                         fs::create_symlink(d / "nowhere", d / "results");
                                         return d / "results";
                                     },
                                     FolderFault::Kind::CannotWrite, ProblemCode::FileMissing}),
    [](const auto& p) { return std::string(p.param.label); });

TEST_F(RecorderTest, AFolderBehindARegularFileIsReportedUntilItCanBeMade) {
    Spit(dir / "blocker", "x");
    FileExamRecorder recorder(In(dir / "blocker" / "results"));
    // Told at start-up, before anyone is registered.
    EXPECT_EQ(recorder.RecoverAbandonedJournals(), 0);
    ASSERT_TRUE(recorder.Startup().folder.has_value());
    EXPECT_EQ(recorder.Startup().folder->kind, FolderFault::Kind::CannotMake);
    // Asked twice because each attempt to register has to hear of the fault, not just the first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::optional<FolderFault> problem = recorder.ReadyForRegistration();
        ASSERT_TRUE(problem.has_value());
        EXPECT_EQ(problem->kind, FolderFault::Kind::CannotMake);
        EXPECT_EQ(problem->folder, (dir / "blocker" / "results").string());
    }
    fs::remove(dir / "blocker");
    // The same recorder looks at the folder anew and makes both levels, since removing the blocker
    // has left neither in place.
    EXPECT_EQ(recorder.ReadyForRegistration(), std::nullopt);
    EXPECT_TRUE(fs::is_directory(dir / "blocker" / "results"));
    // The check for a writable folder must leave nothing behind that could later pass for an
    // examination's file.
    EXPECT_TRUE(FileNames(dir / "blocker" / "results").empty());
}

TEST_F(RecorderTest, AFolderThatIsAFileIsReported) {
    Spit(dir / "results", "x");
    FileExamRecorder recorder(In(dir / "results"));
    // No recovery was run before this call, so the check at registration has to find the fault by
    // itself.
    const std::optional<FolderFault> problem = recorder.ReadyForRegistration();
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->problem.code, ProblemCode::AlreadyExists);
}

TEST_F(FolderGoneAtTheEndTest, AFailedSaveKeepsTheJournalAndIsRetriedAtClosing) {
    FileExamRecorder recorder(In(folder));
    FinishWithTheFolderGone(recorder);
    ASSERT_TRUE(recorder.LastError().has_value());
    ASSERT_TRUE(recorder.LastError()->saveFault.has_value());
    EXPECT_EQ(recorder.LastError()->saveFault->kind, SaveFault::Kind::NotSaved);
    // The journal is the only copy of the examination at this point, which is why a failed save
    // must not remove it.
    EXPECT_EQ(FileNames(away), std::vector<std::string>{kStem + ".journal"});

    BringTheFolderBack();
    // The retry is given the full data, so the files get the plain stem without _incomplete, and
    // the journal goes once they are written.
    recorder.Closing(full, report);
    EXPECT_EQ(FileNames(folder), (std::vector<std::string>{kStem + ".json", kStem + ".txt"}));
    EXPECT_EQ(Slurp(folder / (kStem + ".txt")), Utf8File(report));
}

TEST_F(FolderGoneAtTheEndTest, AFailedSaveSaysWhereTheJournalIsAndARetryThatSavesClearsIt) {
    FileExamRecorder recorder(In(folder));
    FinishWithTheFolderGone(recorder);
    ASSERT_TRUE(recorder.LastError().has_value());
    // A copy, because the save that follows clears what LastError returns.
    const RecorderFault error = *recorder.LastError();
    // The path told is the one in the configured folder, although the file lies under the other
    // name for the moment; it is right again when the folder is back.
    EXPECT_EQ(error.journal, PathToUtf8(folder / (kStem + ".journal")));
    EXPECT_EQ(error.next, NextStart::Whole);
    EXPECT_EQ(error.stem, kStem);
    EXPECT_EQ(error.folder, PathToUtf8(folder));

    BringTheFolderBack();
    recorder.Closing(full, report);
    EXPECT_EQ(recorder.LastError(), std::nullopt);
    EXPECT_EQ(FileNames(folder), (std::vector<std::string>{kStem + ".json", kStem + ".txt"}));
}

TEST_F(RecorderTest, ClosingAfterTheEndWasSavedHasNothingToTell) {
    // Omega has no place in Cp1251, so a report with this code cannot be written in the encoding
    // asked for.
    const ExaminationData greek = SampleComplete("Ω1");
    FileExamRecorder recorder(Options(ReportEncoding::Cp1251));
    Finish(recorder, greek);
    // The fallback to UTF-8 was told at the end ...
    ASSERT_TRUE(recorder.LastError().has_value());
    const std::vector<std::string> saved = FileNames(dir.Path());
    // ... and the close leaves no failure behind.
    recorder.Closing(greek, RenderReport(greek, RegionalFormats::Russian()));
    // The notice of the fallback is cleared as well, so a window that asks after closing does not
    // repeat something already told.
    EXPECT_EQ(recorder.LastError(), std::nullopt);
    EXPECT_EQ(FileNames(dir.Path()), saved);
}

TEST_F(RecorderTest, TheStartupNoticeTellsTheFolderAsItIsNow) {
    const fs::path folder = dir / "results";
    FileExamRecorder recorder(In(folder));
    EXPECT_EQ(recorder.RecoverAbandonedJournals(), 0);
    EXPECT_TRUE(recorder.Startup().Empty());
    // The folder is taken by a file after start-up, then given back.
    fs::remove_all(folder);
    Spit(folder, "x");
    const std::optional<FolderFault> problem = recorder.ReadyForRegistration();
    ASSERT_TRUE(problem.has_value());
    // Startup gives what the latest check found, not what was true when the recorder was made.
    EXPECT_EQ(recorder.Startup().folder, problem);
    fs::remove(folder);
    EXPECT_EQ(recorder.ReadyForRegistration(), std::nullopt);
    EXPECT_TRUE(recorder.Startup().Empty());
}

// The printed form is made from the report lines and the data it is given.
std::string FakePdf(const ExaminationData& data, const ReportLines& report) {
    // The code and the number of lines go into the text, so a match shows that the right data and
    // the right report both reached the function: code 9 with 12 lines gives "%PDF 9 12 lines".
    return "%PDF " + data.code + " " + std::to_string(report.size()) + " lines";
}

TEST_F(RecorderTest, APrintedReportGoesBesideTheReportWhenAskedFor) {
    const ExaminationData full = SampleComplete();
    const ReportLines report = RenderReport(full, RegionalFormats::Russian());
    RecorderOptions options = Options();
    options.printedReport = FakePdf;
    {
        FileExamRecorder recorder(options);
        Finish(recorder, full);
        EXPECT_EQ(FileNames(dir.Path()),
                  (std::vector<std::string>{kStem + ".json", kStem + ".pdf", kStem + ".txt"}));
        EXPECT_EQ(Slurp(dir / (kStem + ".pdf")), FakePdf(full, report));
        ASSERT_TRUE(recorder.LastSaved().has_value());
        EXPECT_EQ(recorder.LastSaved()->printed, dir / (kStem + ".pdf"));
        EXPECT_EQ(recorder.LastError(), std::nullopt);
    }
    // An examination closed early gets its printed report too, under the same name.
    FileExamRecorder recorder(options);
    // Another code gives another stem, so the files of the first examination do not force a number
    // into the expected name.
    const ExaminationData partial = Drive(recorder, SampleComplete("9"), 2);
    recorder.Closing(partial, RenderReport(partial, RegionalFormats::Russian()));
    const std::string stem = "2024-12-21_10-15-02_9_incomplete";
    EXPECT_EQ(Slurp(dir / (stem + ".pdf")),
              FakePdf(partial, RenderReport(partial, RegionalFormats::Russian())));
    EXPECT_TRUE(fs::exists(dir / (stem + ".txt")));
}

TEST_F(RecorderTest, APrintedReportThatCannotBeWrittenLosesNothingElse) {
    const ExaminationData full = SampleComplete();
    RecorderOptions options = Options();
    options.printedReport = FakePdf;
    // A file cannot be put in place of a folder, so only the PDF fails while the two other files
    // can still be written.
    fs::create_directory(dir / (kStem + ".pdf")); // a folder where the file would go
    FileExamRecorder recorder(options);
    Finish(recorder, full);
    EXPECT_EQ(Slurp(dir / (kStem + ".json")), WriteResultsJson(full));
    EXPECT_TRUE(fs::exists(dir / (kStem + ".txt")));
    // The PDF can be made again from the data, so the journal is not kept for its sake.
    EXPECT_EQ(recorder.JournalPath(), std::nullopt);
    ASSERT_TRUE(recorder.LastSaved().has_value());
    EXPECT_EQ(recorder.LastSaved()->printed, std::nullopt);
    ASSERT_TRUE(recorder.LastError().has_value());
    const std::optional<SaveFault> warned = recorder.LastError()->saveFault;
    ASSERT_TRUE(warned.has_value());
    // Warned sets this apart from NotSaved: the results are on disk and only something beside them
    // went wrong.
    EXPECT_EQ(warned->kind, SaveFault::Kind::Warned);
    EXPECT_EQ(warned->printedName, kStem + ".pdf");
    EXPECT_TRUE(warned->unprinted.has_value());
    // Nothing is left for the next start to do, as no journal remains.
    EXPECT_EQ(recorder.LastError()->next, std::nullopt);
}

TEST_F(RecorderTest, Cp1251ReportsAreConvertedAndUnmappableOnesFallBackToUtf8) {
    const ExaminationData full = SampleComplete();
    const ReportLines report = RenderReport(full, RegionalFormats::Russian());
    {
        FileExamRecorder recorder(Options(ReportEncoding::Cp1251));
        Finish(recorder, full);
        // The bytes are compared without a byte order mark. The value() call also requires that
        // the whole sample report can be converted.
        EXPECT_EQ(Slurp(dir / (kStem + ".txt")), Utf8ToCp1251(Crlf(report)).value());
        EXPECT_EQ(recorder.LastError(), std::nullopt);
    }
    ExaminationData greek = SampleComplete("Ω1");
    FileExamRecorder recorder(Options(ReportEncoding::Cp1251));
    Finish(recorder, greek);
    const ReportLines greekReport = RenderReport(greek, RegionalFormats::Russian());
    ASSERT_TRUE(recorder.LastSaved().has_value());
    // The whole report changes to UTF-8, byte order mark included, rather than losing the one
    // letter that does not fit.
    EXPECT_EQ(Slurp(recorder.LastSaved()->report), Utf8File(greekReport));
    ASSERT_TRUE(recorder.LastError().has_value());
    ASSERT_TRUE(recorder.LastError()->saveFault.has_value());
    EXPECT_TRUE(recorder.LastError()->saveFault->utf8Fallback);
}

TEST_F(RecorderTest, ASecondRegistrationSavesTheFirstAsIncomplete) {
    const ExaminationData first = SampleComplete("A1");
    FileExamRecorder recorder(Options());
    const ExaminationData started = Drive(recorder, first, 1);
    // Finish begins with a new registration on the same recorder while A1 is still open. That call
    // has to save A1 first, or its journal would be left behind.
    Finish(recorder, SampleComplete("B2"));
    const std::string stem = "2024-12-21_10-15-02_A1_incomplete";
    // No report lines were ever passed for A1, so the recorder has to render them itself from the
    // last state and the formats in its options.
    EXPECT_EQ(Slurp(dir / (stem + ".txt")), Utf8File(RenderReport(started, RegionalFormats::Russian())));
    EXPECT_EQ(Slurp(dir / (stem + ".json")), WriteResultsJson(started));
    EXPECT_TRUE(fs::exists(dir / "2024-12-21_10-15-02_B2.json"));
}

class RecoveryTest : public RecorderTest {
protected:
    // A run that dies: its recorder goes without Closing, as the process would.
    ExaminationData DeadRun(std::size_t sets, const std::vector<ClickEvent>& unfinished) {
        FileExamRecorder recorder(Options());
        const ExaminationData data = Drive(recorder, SampleComplete(), sets);
        for (const ClickEvent& c : unfinished) {
            // The clicks go to the set after the last finished one: with one set done they belong
            // to set 2.
            recorder.Clicked(static_cast<int>(sets) + 1, c);
        }
        return data;
    }
};

TEST_F(RecoveryTest, AJournalOfADeadRunBecomesAnIncompleteResultWithEveryClick) {
    const std::vector<ClickEvent> unfinished = {{700ms, 12, true}, {1300ms, 30, true}};
    const ExaminationData data = DeadRun(1, unfinished);
    ASSERT_EQ(FileNames(dir.Path()), std::vector<std::string>{kStem + ".journal"});

    FileExamRecorder next(Options());
    // The result counts the journals turned into results files, whether complete or not.
    EXPECT_EQ(next.RecoverAbandonedJournals(), 1);
    const std::string stem = kStem + "_incomplete";
    EXPECT_EQ(FileNames(dir.Path()), (std::vector<std::string>{stem + ".json", stem + ".txt"}));
    EXPECT_EQ(Slurp(dir / (stem + ".txt")), Utf8File(RenderReport(data, RegionalFormats::Russian())));
    // The unfinished set's number and clicks are in the results file only; the report is rendered
    // from the data, which ends with the last finished set.
    EXPECT_EQ(Slurp(dir / (stem + ".json")), ResultsFileText(data, 2, unfinished));

    // Told by count and folder: the next subject reads the entry screen.
    EXPECT_TRUE(next.Startup().Empty());
    const std::optional<RecoveryReport> told = next.Recovery();
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(told->folder, PathToUtf8(dir.Path()));
    EXPECT_EQ(told->recovered, 1);
    EXPECT_EQ(told->complete, 0);
    EXPECT_EQ(told->damaged, 0);
    EXPECT_TRUE(told->unrecovered.empty());
    EXPECT_TRUE(told->unprinted.empty());
}

class FullDisk final : public StorageFaults {
public:
    // The return value is how many bytes may be written. Zero together with an error code makes
    // the write fail as on a full disk, whatever size was asked for.
    std::size_t AllowWrite(std::size_t, std::error_code& ec) override {
        ec = std::make_error_code(std::errc::no_space_on_device);
        return 0;
    }
};

// The journal stays for the next start, and the entry screen still names no one.
TEST_F(RecoveryTest, AJournalWhoseResultsCannotBeWrittenStaysAndTheNoticeNamesNoSubject) {
    DeadRun(1, {{700ms, 12, true}});
    const std::string journal = Slurp(dir / (kStem + ".journal"));
    // Declared before the options and the recorder because they keep only a pointer to it; the run
    // that died above wrote its journal without it.
    FullDisk disk;
    RecorderOptions options = Options();
    options.faults = &disk;
    FileExamRecorder next(options);
    EXPECT_EQ(next.RecoverAbandonedJournals(), 0);
    EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{kStem + ".journal"});
    // Compared byte for byte: a failed recovery must not shorten or add to the journal, since the
    // next start reads it again.
    EXPECT_EQ(Slurp(dir / (kStem + ".journal")), journal);
    const std::optional<RecoveryReport> told = next.Recovery();
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(told->recovered, 0);
    ASSERT_EQ(told->unrecovered.size(), 1u);
    EXPECT_EQ(told->unrecovered[0].why, UnrecoveredJournal::Why::NotSaved);
    EXPECT_EQ(told->unrecovered[0].problem.code, ProblemCode::DiskFull);
}

TEST_F(RecoveryTest, TheJournalOfALiveRunIsLeftAlone) {
    FileExamRecorder live(Options());
    Drive(live, SampleComplete(), 1);
    FileExamRecorder other(Options());
    EXPECT_EQ(other.RecoverAbandonedJournals(), 0);
    // A journal in use is no fault and nothing to tell; it is passed over without a word, though
    // both recorders here belong to one process.
    EXPECT_TRUE(other.Startup().Empty());
    EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{kStem + ".journal"});
}

TEST_F(RecoveryTest, ARunThatDiedAfterTheLastSetIsSavedComplete) {
    const ExaminationData full = SampleComplete();
    {
        FileExamRecorder recorder(Options());
        // The clicks and the sets are all in the journal, but no finish time is yet, so the line
        // added below makes the difference.
        Drive(recorder, full, kSets);
    }
    // The finish line made it to the journal; the files did not.
    {
        const fs::path journal = dir / (kStem + ".journal");
        std::string text = Slurp(journal);
        // The recorder above is gone, so the line is added by rewriting the file. It is the same
        // line the program writes, made by the same function.
        text += JournalSnapshotLine(JournalEvent::TestFinished, full);
        Spit(journal, text);
    }
    FileExamRecorder next(Options());
    EXPECT_EQ(next.RecoverAbandonedJournals(), 1);
    EXPECT_EQ(FileNames(dir.Path()), (std::vector<std::string>{kStem + ".json", kStem + ".txt"}));
    // With the finish line present the file is the same as after a normal end, with no mark that
    // it came from a journal.
    EXPECT_EQ(Slurp(dir / (kStem + ".json")), WriteResultsJson(full));
    EXPECT_EQ(Slurp(dir / (kStem + ".txt")), Utf8File(RenderReport(full, RegionalFormats::Russian())));
}

TEST_F(RecoveryTest, FilesWrittenBeforeTheCrashAreNotDuplicated) {
    const ExaminationData data = DeadRun(2, {});
    // The same text recovery would write, as if the crash came between the results file and the
    // report.
    Spit(dir / (kStem + "_incomplete.json"), ResultsFileText(data, 0, {}));
    FileExamRecorder next(Options());
    // Recovery recognises its own result, adds the report that is lacking and counts the journal
    // as recovered, instead of taking the stem as used and starting a -2 pair.
    EXPECT_EQ(next.RecoverAbandonedJournals(), 1);
    EXPECT_EQ(FileNames(dir.Path()),
              (std::vector<std::string>{kStem + "_incomplete.json", kStem + "_incomplete.txt"}));
}

TEST_F(RecoveryTest, EmptyJournalsGoDamagedOnesAreKeptAside) {
    Spit(dir / "2024-01-01_00-00-00_a.journal", "");
    Spit(dir / "2024-01-01_00-00-00_b.journal", "not json\n");
    FileExamRecorder next(Options());
    // Neither journal yields results. The empty one holds nothing to lose and is deleted; the
    // unreadable one is renamed, so later starts do not try it again but its bytes stay.
    EXPECT_EQ(next.RecoverAbandonedJournals(), 0);
    EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"2024-01-01_00-00-00_b.journal.damaged"});
    ASSERT_TRUE(next.Recovery().has_value());
    EXPECT_EQ(next.Recovery()->damaged, 1);
    EXPECT_TRUE(next.Recovery()->unrecovered.empty());
}

TEST_F(RecoveryTest, RecoveryWaitsForTheFolderAndRunsOnceItCanBeWritten) {
    DeadRun(0, {});
    // Beside the temporary folder and not in it, since a folder cannot be moved into itself.
    const fs::path away = dir.Path().string() + "-away";
    fs::rename(dir.Path(), away);
    Spit(dir.Path(), "x");
    FileExamRecorder next(Options());
    EXPECT_EQ(next.RecoverAbandonedJournals(), 0);
    EXPECT_TRUE(next.ReadyForRegistration().has_value());
    fs::remove(dir.Path());
    fs::rename(away, dir.Path());
    // This call finds the folder usable and then does the recovery that was not possible at
    // start-up; the caller does not have to ask for it again.
    EXPECT_EQ(next.ReadyForRegistration(), std::nullopt);
    // The folder problem is over; what was recovered is told instead.
    EXPECT_TRUE(next.Startup().Empty());
    ASSERT_TRUE(next.Recovery().has_value());
    EXPECT_EQ(next.Recovery()->recovered, 1);
    EXPECT_EQ(FileNames(dir.Path()),
              (std::vector<std::string>{kStem + "_incomplete.json", kStem + "_incomplete.txt"}));
}

// A first line damaged in place, or another program's: `from` replaced by `to`.
struct HeaderDamageCase {
    const char* name;
    std::string from;
    std::string to;
    bool recovered; // else kept aside untouched
};

class DamagedHeaderTest : public RecoveryTest, public ::testing::WithParamInterface<HeaderDamageCase> {};

TEST_P(DamagedHeaderTest, TheLaterSnapshotsGiveTheResultsAndTheFileSaysTheHeaderWasDamaged) {
    const HeaderDamageCase& c = GetParam();
    const std::vector<ClickEvent> unfinished = {{700ms, 12, true}};
    const ExaminationData data = DeadRun(2, unfinished);
    const fs::path journal = dir / (kStem + ".journal");
    std::string text = Slurp(journal);
    // Comparing with the first line end keeps the damage to the first line. It also stops the test
    // if the text is not found, since npos is greater than any position.
    const std::size_t at = text.find(c.from);
    ASSERT_LT(at, text.find('\n'));
    text.replace(at, c.from.size(), c.to);
    Spit(journal, text);

    FileExamRecorder next(Options());
    if (!c.recovered) {
        // Without a header that can be ours the later lines are not trusted either, even when they
        // could be read.
        EXPECT_EQ(next.RecoverAbandonedJournals(), 0);
        EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{kStem + ".journal.damaged"});
        EXPECT_EQ(Slurp(dir / (kStem + ".journal.damaged")), text);
        return;
    }
    EXPECT_EQ(next.RecoverAbandonedJournals(), 1);
    const std::string stem = kStem + "_incomplete";
    EXPECT_EQ(FileNames(dir.Path()), (std::vector<std::string>{stem + ".json", stem + ".txt"}));
    const std::string json = Slurp(dir / (stem + ".json"));
    // The clicks of set 3 are kept too, so a damaged header costs nothing but the mark set by the
    // second flag of FromJournal.
    EXPECT_EQ(json, ResultsFileText(data, 3, unfinished, FromJournal{false, true}));
    EXPECT_EQ(nlohmann::json::parse(json)["journal_header_damaged"], true);
    const Result<ExaminationData> read = ReadResultsJson(json);
    ASSERT_TRUE(read.ok()) << read.problem().detail;
    // The mark is no obstacle to reading: the file gives back the data the run held when it died.
    EXPECT_EQ(*read, data);
}

// A header that is unreadable, or differs from ours by one letter or in its version, counts as
// damage if the later snapshots are good. A readable header with quite another format name means
// another program's journal, which is set aside whole.
INSTANTIATE_TEST_SUITE_P(
    Headers, DamagedHeaderTest,
    ::testing::Values(
        HeaderDamageCase{"bytes_overwritten", "telvor-quent-journal\",\"version\":1,\"event",
                         std::string(33, '\x01'), true},
        HeaderDamageCase{"format_name_flipped", "telvor-quent-journal", "telvor-quent-journaL", true},
        HeaderDamageCase{"version_flipped", "\"version\":1", "\"version\":3", true},
        HeaderDamageCase{"another_programs", "telvor-quent-journal", "someone-elses-log", false}),
    testing::CaseName());

TEST_F(RecoveryTest, ARunKilledAfterTheFifthSetIsCompleteAndSaysWhereItsEndCameFrom) {
    const ExaminationData full = SampleComplete();
    {
        FileExamRecorder recorder(Options());
        ExaminationData data = Drive(recorder, full, kSets - 1);
        // The last set is sent by hand because Drive does not set the finish time, and here it has
        // to be there in the same call as the set.
        for (const ClickEvent& c : full.sets.back().events) {
            recorder.Clicked(kSets, c);
        }
        // The window records the finish time with the fifth set, then dies before the test's end.
        data.sets.push_back(full.sets.back());
        data.finishedAt = full.finishedAt;
        data.durationMs = full.durationMs;
        // TestFinished is never called, so the journal has no finish line. All sets and a finish
        // time in the last snapshot are enough to call the examination complete.
        recorder.SetFinished(data);
    }
    FileExamRecorder next(Options());
    EXPECT_EQ(next.RecoverAbandonedJournals(), 1);
    EXPECT_EQ(FileNames(dir.Path()), (std::vector<std::string>{kStem + ".json", kStem + ".txt"}));
    const std::string json = Slurp(dir / (kStem + ".json"));
    const Result<ExaminationData> read = ReadResultsJson(json);
    ASSERT_TRUE(read.ok());
    // The last data passed was still marked incomplete, so recovery itself must have set the mark
    // that makes the two equal.
    EXPECT_EQ(*read, full);
    // Tells a reader of the file that the end was worked out from the journal and not recorded by
    // TestFinished.
    EXPECT_EQ(nlohmann::json::parse(json)["finished_from_journal"], true);
    EXPECT_EQ(Slurp(dir / (kStem + ".txt")), Utf8File(RenderReport(full, RegionalFormats::Russian())));
    ASSERT_TRUE(next.Recovery().has_value());
    EXPECT_EQ(next.Recovery()->complete, 1);
}

TEST_F(RecoveryTest, TemporaryFilesOfAKilledSaveGoOnlyWhenTheirWriterIsDead) {
    DeadRun(1, {});
    // A process number no process can have, and this one's (a save under way).
    const std::string dead = "." + kStem + "_incomplete.json.tmp-99999999-0";
    const std::string live = "." + kStem + "_incomplete.json.tmp-" + std::to_string(::getpid()) + "-7";
    Spit(dir / dead, "{\"subject\": \"Тестов Т.Т.\"}");
    Spit(dir / live, "{}");
    Spit(dir / ".notes.tmp-x", "kept: not a name of ours");
    FileExamRecorder next(Options());
    EXPECT_EQ(next.RecoverAbandonedJournals(), 1);
    const std::string stem = kStem + "_incomplete";
    // The dead writer's file goes because it may hold a subject's data. The live one and the one
    // with a different kind of name stay.
    EXPECT_EQ(FileNames(dir.Path()),
              (std::vector<std::string>{live, ".notes.tmp-x", stem + ".json", stem + ".txt"}));
}

unsigned ModeOf(const fs::path& p) {
    struct stat st {};
    // The mask keeps the set-user, set-group and sticky bits beside the permissions. If stat fails
    // the result is 0xFFFF, which no masked mode can equal, so a file that is not there cannot
    // pass a check.
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777u) : 0xFFFFu;
}

TEST_F(RecorderTest, EveryFileWithSubjectsDataAndEveryFolderMadeArePrivate) {
    // With no umask the modes are just those the recorder asks for; under a usual one, too wide a
    // request could go unnoticed. The setting belongs to the whole process, so it is put back
    // before the checks.
    const mode_t umask = ::umask(0);
    const fs::path folder = dir / "made" / "results";
    {
        FileExamRecorder recorder(In(folder));
        ASSERT_EQ(recorder.ReadyForRegistration(), std::nullopt);
        const ExaminationData full = SampleComplete();
        Drive(recorder, full, 1);
        ASSERT_TRUE(recorder.JournalPath().has_value());
        EXPECT_EQ(ModeOf(*recorder.JournalPath()), 0600u);
        recorder.Closing(full, {"x"});
        Finish(recorder, full);
    }
    {
        FileExamRecorder dying(In(folder));
        Drive(dying, SampleComplete("B2"), 2);
    }
    FileExamRecorder next(In(folder));
    EXPECT_EQ(next.RecoverAbandonedJournals(), 1);
    ::umask(umask);
    EXPECT_EQ(ModeOf(dir / "made"), 0700u);
    EXPECT_EQ(ModeOf(folder), 0700u);
    const std::vector<std::string> names = FileNames(folder);
    // Three examinations with two files each: one closed early, one finished and one recovered. A
    // journal left behind would raise the count.
    EXPECT_EQ(names.size(), 6u);
    for (const std::string& name : names) {
        EXPECT_EQ(ModeOf(folder / name), 0600u) << name;
    }
}

// What stands at the report's name with ".pdf" when a report for print is asked for: only an
// earlier PDF is replaced; anything else is left as it is and the operator told.
struct PrintedGuardCase {
    const char* name;
    std::optional<std::string> before; // nullopt: nothing there
    bool replaced;
};

// GoogleTest finds this by argument-dependent lookup when a case fails; without it the message
// would show the bytes of the struct.
void PrintTo(const PrintedGuardCase& c, std::ostream* os) {
    *os << c.name;
}

class PrintedReportGuardTest : public RecoveryTest, public ::testing::WithParamInterface<PrintedGuardCase> {
protected:
    RecorderOptions Printing() const {
        RecorderOptions options = Options();
        options.printedReport = FakePdf;
        return options;
    }
    void Place(const fs::path& pdf) const {
        if (GetParam().before) {
            Spit(pdf, *GetParam().before);
        }
    }
    void ExpectPdf(const fs::path& pdf, const ExaminationData& data) const {
        if (GetParam().replaced) {
            EXPECT_EQ(Slurp(pdf), FakePdf(data, RenderReport(data, RegionalFormats::Russian())));
        } else {
            // The old text can be read without a check here, because the case with nothing in
            // place counts as replaced and takes the branch above.
            EXPECT_EQ(Slurp(pdf), *GetParam().before);
        }
    }
};

TEST_P(PrintedReportGuardTest, AtTheEndOfAnExamination) {
    const ExaminationData full = SampleComplete();
    const fs::path pdf = dir / (kStem + ".pdf");
    // Placed before the recorder exists, so the file cannot be taken for something this run has
    // written.
    Place(pdf);
    FileExamRecorder recorder(Printing());
    Finish(recorder, full);
    // The results are saved in each case, because a PDF that is held back must not hold back the
    // data.
    EXPECT_EQ(Slurp(dir / (kStem + ".json")), WriteResultsJson(full));
    ExpectPdf(pdf, full);
    ASSERT_TRUE(recorder.LastSaved().has_value());
    // The path is given only when the PDF was written, so the window does not offer someone else's
    // file for opening.
    EXPECT_EQ(recorder.LastSaved()->printed.has_value(), GetParam().replaced);
    if (GetParam().replaced) {
        EXPECT_EQ(recorder.LastError(), std::nullopt);
    } else {
        ASSERT_TRUE(recorder.LastError().has_value());
        ASSERT_TRUE(recorder.LastError()->saveFault.has_value());
        EXPECT_EQ(recorder.LastError()->saveFault->unprinted->code, ProblemCode::AlreadyExists);
        EXPECT_EQ(recorder.LastError()->saveFault->printedName, kStem + ".pdf");
        EXPECT_EQ(recorder.LastError()->journalFault, std::nullopt);
    }
}

TEST_P(PrintedReportGuardTest, WhenAJournalIsRecoveredAtStartUp) {
    const ExaminationData data = DeadRun(1, {});
    const std::string stem = kStem + "_incomplete";
    const fs::path pdf = dir / (stem + ".pdf");
    Place(pdf);
    FileExamRecorder next(Printing());
    // The journal counts as recovered even when its PDF could not be placed; the PDF is told of
    // separately through unprinted.
    ASSERT_EQ(next.RecoverAbandonedJournals(), 1);
    EXPECT_EQ(Slurp(dir / (stem + ".json")), ResultsFileText(data, 0, {}));
    EXPECT_TRUE(fs::exists(dir / (stem + ".txt")));
    ExpectPdf(pdf, data);
    const std::optional<RecoveryReport> told = next.Recovery();
    ASSERT_TRUE(told.has_value());
    if (GetParam().replaced) {
        EXPECT_TRUE(told->unprinted.empty());
    } else {
        ASSERT_EQ(told->unprinted.size(), 1u);
        EXPECT_EQ(told->unprinted[0].code, ProblemCode::AlreadyExists);
    }
}

// What decides is how the file begins, not its name: "%PDF" may be replaced, while a results file
// or a report under this name stays. An empty file does not begin that way, so it stays as well.
INSTANTIATE_TEST_SUITE_P(
    AtThePdfsName, PrintedReportGuardTest,
    ::testing::Values(PrintedGuardCase{"nothing", std::nullopt, true},
                      PrintedGuardCase{"earlier_pdf", "%PDF-1.4\nold", true},
                      PrintedGuardCase{"results_file", "{\"format\": \"telvor-quent-results\"}\n", false},
                      PrintedGuardCase{"report", "\xEF\xBB\xBFКод: 417\r\n", false},
                      PrintedGuardCase{"empty_file", "", false}),
    testing::CaseName());

struct Access {
    unsigned mode;
    gid_t group;
    // The defaulted comparison checks mode and group together, so one expectation covers both.
    bool operator==(const Access&) const = default;
};

// The mode is printed in octal, as it is written in the tests; the stream is set back to decimal
// before the group number.
void PrintTo(const Access& a, std::ostream* out) {
    *out << std::oct << a.mode << std::dec << " group " << a.group;
}

Access AccessOf(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? Access{st.st_mode & 07777u, st.st_gid} : Access{0xFFFFu, 0};
}

// Sees each temporary file of a save while it is written.
class TemporaryWatch final : public StorageFaults {
public:
    TemporaryWatch(fs::path folder, bool named) : folder_(std::move(folder)), named_(named) {}
    // Returning true makes the recorder use temporary files with names even where the system
    // offers unnamed ones, so that the watch can see them.
    bool NamedTemporaries() override { return named_; }
    std::size_t AllowWrite(std::size_t size, std::error_code&) override {
        std::error_code ec;
        // The form with an error code gives an empty range if the folder is not there yet, instead
        // of throwing in the middle of a write.
        for (const auto& entry : fs::directory_iterator(folder_, ec)) {
            if (entry.path().filename().string().find(".tmp-") != std::string::npos) {
                // Keyed by name, so a file written in several steps is listed once, with the
                // access seen last.
                seen[entry.path().filename().string()] = AccessOf(entry.path());
            }
        }
        // Returning the full size lets the write go ahead; this class only observes.
        return size;
    }
    std::map<std::string, Access> seen;

private:
    fs::path folder_;
    bool named_;
};

struct GroupCase {
    const char* name;
    bool folderThere;      // made by the lab, not by the program
    bool namedTemporaries; // journals made under a temporary name, as where the system has no unnamed files
};

class GroupAccessTest : public RecorderTest, public ::testing::WithParamInterface<GroupCase> {};

// A lab's shared folder: everything the program makes there is its group's to read,
// whatever the process's own group and umask.
TEST_P(GroupAccessTest, EveryFileAndFolderMadeIsTheFoldersGroupsToRead) {
    const gid_t lab = 100; // "users": not root's group
    // The -1 leaves the owner as it is and changes only the group.
    ASSERT_EQ(::chown(dir.Path().c_str(), static_cast<uid_t>(-1), lab), 0);
    // Without the set-group bit here, files and folders made below do not take over the group by
    // themselves, so the recorder has to pass it on.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const fs::path folder = dir / "made" / "results";
    if (GetParam().folderThere) {
        fs::create_directories(folder);
        for (const fs::path& p : {dir / "made", folder}) {
            ASSERT_EQ(::chown(p.c_str(), static_cast<uid_t>(-1), lab), 0);
            ASSERT_EQ(::chmod(p.c_str(), 0770), 0);
        }
    }
    // Comes before the options and the recorders, since they refer to it by pointer; what it has
    // seen is checked after they are gone.
    TemporaryWatch watch(folder, GetParam().namedTemporaries);
    RecorderOptions options = In(folder);
    options.access = ResultsAccess::Group;
    options.faults = &watch;
    options.printedReport = [](const ExaminationData&, const ReportLines&) {
        return std::string("%PDF-1.4\n");
    };
    // This umask would turn 0640 into 0600 if the mode were only asked for on creation, so the
    // recorder has to set it in a way the umask does not touch.
    const mode_t umask = ::umask(077);
    {
        FileExamRecorder recorder(options);
        ASSERT_EQ(recorder.ReadyForRegistration(), std::nullopt);
        const ExaminationData full = SampleComplete();
        Drive(recorder, full, 1);
        ASSERT_TRUE(recorder.JournalPath().has_value());
        EXPECT_EQ(AccessOf(*recorder.JournalPath()), (Access{0640, lab}));
        recorder.Closing(full, {"x"});
        Finish(recorder, full);
    }
    {
        FileExamRecorder dying(options);
        Drive(dying, SampleComplete("B2"), 2);
    }
    {
        FileExamRecorder damaged(options);
        // Three codes are in play, so the closed, finished, recovered and damaged runs can be told
        // apart in the folder.
        Drive(damaged, SampleComplete("C3"), 1);
        Spit(*damaged.JournalPath(), "torn\n"); // in place: the file keeps its mode and group
    }
    FileExamRecorder next(options);
    // Only the journal of B2 counts; that of C3 can no longer be read and is set aside.
    EXPECT_EQ(next.RecoverAbandonedJournals(), 1);
    ::umask(umask);

    // Folders the program makes get the set-group bit, so what is later put in them has the same
    // group. Folders the lab made keep their own 0770.
    const unsigned made = GetParam().folderThere ? 0770u : 02750u;
    EXPECT_EQ(AccessOf(dir / "made"), (Access{made, lab}));
    EXPECT_EQ(AccessOf(folder), (Access{made, lab}));
    const std::vector<std::string> names = FileNames(folder);
    EXPECT_EQ(names.size(), 10u); // three pairs, each with its PDF, and the damaged journal
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.ends_with(".damaged"); }),
              1);
    for (const std::string& name : names) {
        EXPECT_EQ(AccessOf(folder / name), (Access{0640, lab})) << name;
    }
    // Three examinations with a results file, a report and a PDF make nine temporary files.
    // Journals made under temporary names can add more, so this is a lower bound.
    EXPECT_GE(watch.seen.size(), 9u);
    for (const auto& [name, access] : watch.seen) {
        // Access has to be right while the file is being written, not only after it has its final
        // name.
        EXPECT_EQ(access, (Access{0640, lab})) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, GroupAccessTest,
                         ::testing::Values(GroupCase{"made_by_the_program", false, false},
                                           GroupCase{"made_by_the_lab", true, false},
                                           GroupCase{"made_by_the_lab_journals_named", true, true}),
                         testing::CaseName());

// An unknown or empty word gives no value rather than a default, so the caller has to decide what
// to do with it.
TEST(ResultsAccess, IsNamedPrivateOrGroupInAnyLetterCase) {
    EXPECT_EQ(ParseResultsAccess("private"), ResultsAccess::Private);
    EXPECT_EQ(ParseResultsAccess("Group"), ResultsAccess::Group);
    EXPECT_EQ(ParseResultsAccess("shared"), std::nullopt);
    EXPECT_EQ(ParseResultsAccess(""), std::nullopt);
}

} // namespace
} // namespace telvor
