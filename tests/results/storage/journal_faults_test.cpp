// The recorder on a disk that fails: what the journal holds afterwards is
// always the examination's events up to some point, each line whole, and the
// operator is told which.
#include <gtest/gtest.h>

#include <functional>

#include "results/results_file.h"
#include "results/storage/file_exam_recorder.h"
#include "support/case_name.h"
#include "support/small_disk.h"
#include "support/storage_fixtures.h"

namespace telvor {
namespace {

namespace fs = std::filesystem;
using testing::AtRegistration;
using testing::AtTestStart;
using testing::FileNames;
using testing::SampleComplete;
using testing::Slurp;
using testing::Spit;
using testing::TempFolder;

// The name, without extension, that the recorder gives the sample examination's files. The
// reference journals are written under it too, so that a recovery there yields the same file
// names.
const std::string kStem = "2024-12-21_10-15-02_417";

// The options take a bare pointer, so a test declares its faults object before the recorder and it
// outlives the recorder. Null stands for an ordinary disk.
RecorderOptions In(const fs::path& folder, StorageFaults* faults = nullptr) {
    RecorderOptions options;
    options.folder = folder;
    options.formats = RegionalFormats::Russian();
    options.faults = faults;
    return options;
}

// Each event as the window reports it, for a whole examination; every step
// leaves one journal line.
std::vector<std::function<void(ExamRecorder&)>> Events(const ExaminationData& full) {
    std::vector<std::function<void(ExamRecorder&)>> events;
    ExaminationData data = AtTestStart(full);
    const ExaminationData registration = AtRegistration(full);
    events.push_back([registration](ExamRecorder& r) { r.Registered(registration); });
    // The data is captured by value, so each stored event keeps the state of its own moment
    // although the loop below goes on adding sets.
    events.push_back([data](ExamRecorder& r) { r.TestStarted(data); });
    for (const SetRecord& set : full.sets) {
        for (const ClickEvent& c : set.events) {
            events.push_back([n = set.set, c](ExamRecorder& r) { r.Clicked(n, c); });
        }
        // The set joins the data only after its clicks are queued: a click belongs to an open set,
        // while the SetFinished snapshot must contain the set it closes.
        data.sets.push_back(set);
        // The end time goes in with the last set, ahead of TestFinished, so a journal cut between
        // the two still holds it.
        if (data.sets.size() == kSets) {
            data.finishedAt = full.finishedAt;
            data.durationMs = full.durationMs;
        }
        events.push_back([data](ExamRecorder& r) { r.SetFinished(data); });
    }
    // Callers rely on this being the last entry: they stop one short of it to read the journal
    // before the results are saved.
    events.push_back(
        [full](ExamRecorder& r) { r.TestFinished(full, RenderReport(full, RegionalFormats::Russian())); });
    return events;
}

// The journal lines of a run that does the first `count` events on a sound disk.
std::vector<std::string> SoundLines(const ExaminationData& full, std::size_t count) {
    TempFolder dir;
    std::vector<std::string> lines;
    FileExamRecorder recorder(In(dir.Path()));
    const auto events = Events(full);
    // The closing event is left out even when the count covers it, because a successful save
    // removes the journal that is read below. A full list of N events therefore gives N - 1 lines.
    for (std::size_t i = 0; i < count && i + 1 < events.size(); ++i) {
        events[i](recorder);
    }
    const std::string text = Slurp(*recorder.JournalPath());
    for (std::size_t at = 0; at < text.size();) {
        // Each piece keeps its newline, so that joining the pieces gives the file back byte for
        // byte. This needs a text whose last line is terminated.
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end + 1 - at));
        at = end + 1;
    }
    return lines;
}

// The count must not exceed the number of lines; 0 gives an empty text, which is what a journal
// without any event is compared with.
std::string Joined(const std::vector<std::string>& lines, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += lines[i];
    }
    return text;
}

enum class Fault { ShortThenFull, Full, InputOutput };

// Write number `failAt` (1-based) and those after it fail until write `healAt`
// (0: never); a short write puts half the bytes down first.
class FailingDisk final : public StorageFaults {
public:
    FailingDisk(Fault fault, int failAt, int healAt) : fault_(fault), failAt_(failAt), healAt_(healAt) {}
    std::size_t AllowWrite(std::size_t size, std::error_code& ec) override {
        ++writes_;
        // With failAt 28 and healAt 33, writes 28 to 32 are hit and number 33 goes through again.
        // Calls are counted, not events, so a retry uses up a number too.
        if (writes_ < failAt_ || (healAt_ > 0 && writes_ >= healAt_)) {
            return size;
        }
        // The half that lands is returned without an error, as a short write is by the system; the
        // error comes with the next call. A single byte cannot be halved, so it fails outright.
        if (fault_ == Fault::ShortThenFull && !shortDone_ && size > 1) {
            shortDone_ = true;
            return size / 2;
        }
        ec = std::error_code(fault_ == Fault::InputOutput ? EIO : ENOSPC, std::generic_category());
        return 0;
    }
    int Writes() const { return writes_; }

private:
    Fault fault_;
    int failAt_;
    int healAt_;
    int writes_ = 0;
    bool shortDone_ = false;
};

struct FaultCase {
    const char* name;
    Fault fault;
    int failAt;        // the journal line whose write fails first
    int healAt;        // 0: the disk stays broken, even for the final save
    bool allJournaled; // the lines held back reach the journal once the disk heals
};

class JournalFaultTest : public ::testing::TestWithParam<FaultCase> {};

// Compares the journal of a failing disk with that of a sound one, then checks what the operator
// is told and, if nothing was saved, what the next start recovers.
TEST_P(JournalFaultTest, TheJournalHoldsEveryEventUpToTheFaultWholeAndTheOperatorIsToldTheTruth) {
    const FaultCase& c = GetParam();
    const ExaminationData full = SampleComplete();
    const auto events = Events(full);
    const std::vector<std::string> sound = SoundLines(full, events.size());
    // Up to the first fault one line is one write, so failAt 28 leaves 27 lines and failAt 1
    // leaves none. Where the disk heals, the lines held back follow and the journal is full again.
    const std::size_t journaled = c.allJournaled ? sound.size() : static_cast<std::size_t>(c.failAt - 1);

    TempFolder dir;
    FailingDisk disk(c.fault, c.failAt, c.healAt);
    {
        FileExamRecorder recorder(In(dir.Path(), &disk));
        for (std::size_t i = 0; i + 1 < events.size(); ++i) {
            events[i](recorder);
        }
        // Not a word while the subject works; the disk's state shows in the journal only.
        ASSERT_TRUE(recorder.JournalPath().has_value());
        // After a short write this also shows that the half line does not stay behind in the
        // journal.
        EXPECT_EQ(Slurp(*recorder.JournalPath()), Joined(sound, journaled));
        // The final save meets the same disk, so with healAt 0 it fails as well.
        events.back()(recorder);

        // A fault is expected here even after the disk healed and the results were saved; it then
        // has the kind SavedAnyway.
        const std::optional<RecorderFault> told = recorder.LastError();
        ASSERT_TRUE(told.has_value());
        ASSERT_TRUE(told->journalFault.has_value());
        if (c.healAt == 0) {
            // Nothing saved: the screen says how much the next start can recover.
            ASSERT_TRUE(told->saveFault.has_value());
            EXPECT_EQ(told->saveFault->kind, SaveFault::Kind::NotSaved);
            EXPECT_EQ(told->journalFault->kind, JournalFault::Kind::Behind);
            EXPECT_EQ(told->next, journaled == 0 ? NextStart::Lost : NextStart::FirstEvents);
            EXPECT_EQ(told->journaled, static_cast<int>(journaled));
            // This total includes the closing event, so it is one more than the lines of the sound
            // run.
            EXPECT_EQ(told->events, static_cast<int>(events.size()));
        } else {
            EXPECT_EQ(told->journalFault->kind, JournalFault::Kind::SavedAnyway);
            EXPECT_EQ(told->saveFault, std::nullopt);
            EXPECT_EQ(told->next, std::nullopt);
            // The journal is gone once the results are saved, so this branch has nothing to
            // recover and ends the test.
            EXPECT_EQ(FileNames(dir.Path()), (std::vector<std::string>{kStem + ".json", kStem + ".txt"}));
            EXPECT_EQ(Slurp(dir / (kStem + ".json")), WriteResultsJson(full));
            return;
        }
    } // the run dies here, unsaved

    // The first recorder has to be destroyed by now, because a journal whose recorder still runs
    // is left alone.
    FileExamRecorder next(In(dir.Path()));
    if (journaled == 0) {
        // With no line written, not even an empty journal may remain in the folder.
        EXPECT_EQ(next.RecoverAbandonedJournals(), 0);
        EXPECT_TRUE(FileNames(dir.Path()).empty());
        return;
    }
    ASSERT_EQ(next.RecoverAbandonedJournals(), 1);
    // What the journal held is recovered whole: the results of a sound run cut after the same event.
    TempFolder reference;
    // The expected files come from recovering the sound lines cut at the same place, so the test
    // need not spell out what a recovered file contains.
    Spit(reference / (kStem + ".journal"), Joined(sound, journaled));
    FileExamRecorder expected(In(reference.Path()));
    ASSERT_EQ(expected.RecoverAbandonedJournals(), 1);
    // Comparing the names first catches a surplus file, which the loop over the reference folder
    // would miss.
    EXPECT_EQ(FileNames(dir.Path()), FileNames(reference.Path()));
    for (const std::string& name : FileNames(reference.Path())) {
        EXPECT_EQ(Slurp(dir / name), Slurp(reference / name)) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, JournalFaultTest,
    ::testing::Values(FaultCase{"short_write_in_set_3", Fault::ShortThenFull, 28, 0, false},
                      FaultCase{"disk_full_in_set_3", Fault::Full, 28, 0, false},
                      FaultCase{"io_error_at_set_5_end", Fault::InputOutput, 57, 0, false},
                      FaultCase{"registration_not_written", Fault::Full, 1, 0, false},
                      FaultCase{"short_write_then_space_freed", Fault::ShortThenFull, 28, 33, true},
                      FaultCase{"io_error_then_healed", Fault::InputOutput, 5, 6, true}),
    testing::CaseName());

// A second instance starting while the first creates its journal finds nothing
// it could take for a crashed run's journal.
class SecondInstanceAtCreation final : public StorageFaults {
public:
    SecondInstanceAtCreation(fs::path folder, bool named) : folder_(std::move(folder)), named_(named) {}
    // This runs while the first recorder is still creating its journal. The second recorder gets
    // no faults object, so it cannot call back into here.
    void Created(const fs::path&) override {
        FileExamRecorder other(In(folder_));
        recovered = other.RecoverAbandonedJournals();
        notice = other.Recovery();
    }
    bool NamedTemporaries() override { return named_; }
    // The -1 tells a hook that never ran from one that ran and recovered nothing, which gives 0.
    int recovered = -1;
    std::optional<RecoveryReport> notice;

private:
    fs::path folder_;
    bool named_;
};

class CreationRaceTest : public ::testing::TestWithParam<bool> {};

TEST_P(CreationRaceTest, ALiveJournalIsNeverTakenForAnAbandonedOne) {
    const ExaminationData full = SampleComplete();
    const auto events = Events(full);
    const std::vector<std::string> sound = SoundLines(full, 3);
    TempFolder dir;
    SecondInstanceAtCreation second(dir.Path(), GetParam());
    FileExamRecorder first(In(dir.Path(), &second));
    for (std::size_t i = 0; i < 3; ++i) {
        events[i](first);
    }
    EXPECT_EQ(second.recovered, 0);
    EXPECT_FALSE(second.notice.has_value());
    ASSERT_TRUE(first.JournalPath().has_value());
    // The exact list also rules out a temporary file left over from the creation.
    EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{kStem + ".journal"});
    EXPECT_EQ(Slurp(*first.JournalPath()), Joined(sound, 3));
    EXPECT_EQ(first.LastError(), std::nullopt);
    // And once it runs, it is still left alone.
    FileExamRecorder third(In(dir.Path()));
    EXPECT_EQ(third.RecoverAbandonedJournals(), 0);
    EXPECT_EQ(Slurp(*first.JournalPath()), Joined(sound, 3));
}

INSTANTIATE_TEST_SUITE_P(Creation, CreationRaceTest, ::testing::Values(false, true),
                         [](const auto& p) { return std::string(p.param ? "named_temporary" : "unnamed"); });

// A real file system with a few KiB left (the parameter).
class SmallDiskTest : public ::testing::TestWithParam<std::size_t> {
protected:
    // Skipping in SetUp keeps the test body from running where the small disk could not be
    // mounted.
    void SetUp() override {
        if (!disk.Problem().empty()) {
            GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.Problem();
        }
    }
    void Fill(std::size_t bytes) { ASSERT_TRUE(disk.Fill(bytes)); }
    testing::SmallDisk disk;
    // Initialised from the disk above, so it has to stay declared after it.
    fs::path mountPoint = disk.Path();
    // Carries the count out of the block whose end destroys the first recorder.
    std::size_t journaledLines = 0;
};

TEST_P(SmallDiskTest, FullDiskMidExaminationRecoversEveryEventTheJournalHolds) {
    const ExaminationData full = SampleComplete();
    const auto events = Events(full);
    const std::vector<std::string> sound = SoundLines(full, events.size());
    const fs::path folder = mountPoint / "results";
    fs::create_directory(folder);
    {
        FileExamRecorder recorder(In(folder));
        // Readiness is checked before the disk is filled, so that the lack of space hits the
        // journal and not the preparation of the folder.
        ASSERT_EQ(recorder.ReadyForRegistration(), std::nullopt);
        Fill(GetParam());
        for (const auto& event : events) {
            event(recorder);
        }
        ASSERT_TRUE(recorder.JournalPath().has_value());
        const std::string text = Slurp(*recorder.JournalPath());
        std::size_t journaled = 0;
        // Finds the largest number of sound lines whose joined length fits into the journal. A
        // torn tail is not counted, and the comparison below then fails because the text is longer
        // than those lines.
        while (journaled < sound.size() && Joined(sound, journaled + 1).size() <= text.size()) {
            ++journaled;
        }
        // Whole lines only, and the disk did fill before the end.
        EXPECT_EQ(text, Joined(sound, journaled));
        EXPECT_GT(journaled, 0u);
        EXPECT_LT(journaled, sound.size());
        const std::optional<RecorderFault> told = recorder.LastError();
        ASSERT_TRUE(told.has_value());
        ASSERT_TRUE(told->journalFault.has_value());
        EXPECT_EQ(told->journalFault->problem.code, ProblemCode::DiskFull);
        EXPECT_EQ(told->next, NextStart::FirstEvents);
        EXPECT_EQ(told->journaled, static_cast<int>(journaled));
        EXPECT_EQ(told->events, static_cast<int>(events.size()));
        journaledLines = journaled;
        RecordProperty("journaled_events", static_cast<int>(journaled));
        RecordProperty("events", static_cast<int>(events.size()));
    }
    // Recovery has to write result files, so the space must be freed first.
    disk.Empty();
    FileExamRecorder next(In(folder));
    ASSERT_EQ(next.RecoverAbandonedJournals(), 1);
    TempFolder reference;
    Spit(reference / (kStem + ".journal"), Joined(sound, journaledLines));
    FileExamRecorder expected(In(reference.Path()));
    ASSERT_EQ(expected.RecoverAbandonedJournals(), 1);
    EXPECT_EQ(FileNames(folder), FileNames(reference.Path()));
    for (const std::string& name : FileNames(reference.Path())) {
        EXPECT_EQ(Slurp(folder / name), Slurp(reference / name)) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(FreeSpace, SmallDiskTest, ::testing::Values(4 * 1024, 8 * 1024),
                         [](const auto& p) { return std::to_string(p.param / 1024) + "KiB_left"; });

} // namespace
} // namespace telvor
