/*
 * Runs the durable file helpers against real temporary folders and reads the outcome back through
 * the file system. Whole files go through WriteFileAtomically; journals go through AppendOnlyFile,
 * whose lifetime decides whether RecoveryLock can be had for the same path. The last test covers
 * conversion between UTF-8 names and paths.
 */
#include "results/storage/durable_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/storage_fixtures.h"

namespace telvor {
namespace {

using testing::FileNames;
using testing::Slurp;
using testing::Spit;
using testing::TempFolder;

TEST(WriteFileAtomically, ReplacesAndLeavesNoTemporaryFile) {
    TempFolder dir;
    ASSERT_TRUE(WriteFileAtomically(dir / "a.txt", "first", ExistingFile::Replace));
    ASSERT_TRUE(WriteFileAtomically(dir / "a.txt", "second", ExistingFile::Replace));
    EXPECT_EQ(Slurp(dir / "a.txt"), "second");
    // The listing holds one name only if the replacing write has cleared up whatever it used on
    // the way.
    EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"a.txt"});
}

TEST(WriteFileAtomically, KeepRefusesAnExistingFileAndLeavesIt) {
    TempFolder dir;
    Spit(dir / "a.txt", "original");
    // A refusal has to leave the old bytes and no extra file, so the caller can pick another name
    // and try again.
    const Status kept = WriteFileAtomically(dir / "a.txt", "other", ExistingFile::Keep);
    ASSERT_FALSE(kept);
    EXPECT_EQ(kept.problem().code, ProblemCode::AlreadyExists);
    EXPECT_EQ(Slurp(dir / "a.txt"), "original");
    EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"a.txt"});

    // The explicit length 3 carries the zero byte into the string; built from the literal alone it
    // would end after "x".
    ASSERT_TRUE(WriteFileAtomically(dir / "b.txt", std::string("x\0y", 3), ExistingFile::Keep));
    EXPECT_EQ(Slurp(dir / "b.txt"), std::string("x\0y", 3));
}

TEST(WriteFileAtomically, NewFileGetsTheRequestedMode) {
    TempFolder dir;
    ASSERT_TRUE(WriteFileAtomically(dir / "secret.ini", "k=v", ExistingFile::Replace, 0600));
    struct stat st {};
    ASSERT_EQ(::stat((dir / "secret.ini").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds, leaving just the permissions to
    // compare.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(WriteFileAtomically, FailsIntoAFolderThatIsAFile) {
    TempFolder dir;
    Spit(dir / "plain", "x");
    const Status written = WriteFileAtomically(dir / "plain" / "a.txt", "x", ExistingFile::Replace);
    ASSERT_FALSE(written);
    // A regular file in the middle of the path is reported as FileMissing, the same code as for a
    // path that does not exist.
    EXPECT_EQ(written.problem().code, ProblemCode::FileMissing);
}

TEST(AppendOnlyFile, AppendsInOrderAndRefusesATakenName) {
    TempFolder dir;
    auto file = AppendOnlyFile::CreateNew(dir / "j.journal");
    ASSERT_TRUE(file) << file.problem().detail;
    ASSERT_TRUE((*file)->Append("one\n"));
    ASSERT_TRUE((*file)->Append("two\n"));
    // Read while still open: the bytes are in the file, not in a buffer of ours.
    EXPECT_EQ(Slurp(dir / "j.journal"), "one\ntwo\n");

    const auto taken = AppendOnlyFile::CreateNew(dir / "j.journal");
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.problem().code, ProblemCode::AlreadyExists);
    EXPECT_EQ(Slurp(dir / "j.journal"), "one\ntwo\n");
}

TEST(RecoveryLock, RefusedWhileTheWriterLivesGrantedAfter) {
    TempFolder dir;
    auto writer = AppendOnlyFile::CreateNew(dir / "j.journal");
    ASSERT_TRUE(writer);
    EXPECT_EQ(RecoveryLock::TryAcquire(dir / "j.journal"), nullptr);
    // Destroys the AppendOnlyFile while the Result around it lives on; that is what gives up the
    // writer's hold on the journal.
    writer->reset();
    auto lock = RecoveryLock::TryAcquire(dir / "j.journal");
    ASSERT_NE(lock, nullptr);
    // A second recoverer is kept out while the first works.
    EXPECT_EQ(RecoveryLock::TryAcquire(dir / "j.journal"), nullptr);
}

TEST(RecoveryLock, NothingToRecoverWhenTheFileIsGone) {
    TempFolder dir;
    // The answer is the same null as for a journal in use, so a caller cannot tell the two apart
    // by it.
    EXPECT_EQ(RecoveryLock::TryAcquire(dir / "missing.journal"), nullptr);
}

TEST(Utf8Paths, RoundTripCyrillic) {
    const std::string name = "Результаты/обследование.json";
    EXPECT_EQ(PathToUtf8(PathFromUtf8(name)), name);
    TempFolder dir;
    ASSERT_TRUE(WriteFileAtomically(dir.Path() / PathFromUtf8("отчёт.txt"), "x", ExistingFile::Keep));
    EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"отчёт.txt"});
}

} // namespace
} // namespace telvor
