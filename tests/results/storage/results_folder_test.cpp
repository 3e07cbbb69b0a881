// The results folder's problems: each system failure keeps its own code and phrase, and
// preparing a folder tells how far it got.

#include "results/storage/results_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>

#include "results/storage/durable_file.h"
#include "support/storage_fixtures.h"

namespace telvor {
namespace {

namespace fs = std::filesystem;
using testing::Spit;
using testing::TempFolder;

// Also the failures a test run as root cannot cause with a real folder.
TEST(FolderProblem, EachFailureKeepsItsCode) {
    // Two errors may share a code, as EACCES and EPERM do. ELOOP and EEXIST stand for the failures
    // without a code of their own, which end up as SystemRefused.
    const struct {
        int error;
        ProblemCode code;
    } cases[] = {
        {EACCES, ProblemCode::AccessDenied}, {EPERM, ProblemCode::AccessDenied},
        {ENOTDIR, ProblemCode::NotAFolder},  {EROFS, ProblemCode::ReadOnly},
        {ENOSPC, ProblemCode::DiskFull},     {ENAMETOOLONG, ProblemCode::PathTooLong},
        {ENOENT, ProblemCode::FileMissing},  {EIO, ProblemCode::WriteFailed},
        {ELOOP, ProblemCode::SystemRefused}, {EEXIST, ProblemCode::SystemRefused},
    };
    for (const auto& c : cases) {
        const std::error_code ec(c.error, std::generic_category());
        // The path has letters outside ASCII to check that it comes back unchanged as the place of
        // the problem.
        const Problem problem = FolderProblem(ec, "/srv/результаты");
        EXPECT_EQ(problem.code, c.code) << ec.message();
        EXPECT_EQ(problem.where, "/srv/результаты");
        // The number is the detail the operator is told when the system gives no reason of ours.
        EXPECT_EQ(problem.detail,
                  c.code == ProblemCode::SystemRefused ? std::to_string(c.error) : ec.message());
    }
}

TEST(CreatePrivateFolders, MakesEachFolderOnTheWayPrivate) {
    TempFolder dir;
    const fs::path folder = dir / "a" / "b";
    ASSERT_TRUE(CreatePrivateFolders(folder).ok());
    // The parent is checked as well as the folder asked for, since both are created by the one
    // call and either could be left open to other users.
    for (const fs::path& made : {dir / "a", folder}) {
        struct stat info {};
        ASSERT_EQ(::stat(made.c_str(), &info), 0) << made;
        EXPECT_TRUE(S_ISDIR(info.st_mode)) << made;
        // The mask drops the file type bits and leaves the permissions, of which only the owner's
        // may be set.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
    }
    EXPECT_TRUE(CreatePrivateFolders(folder).ok()); // already there
}

TEST(CreatePrivateFolders, AFileOnTheWayIsAProblemNamingTheFolder) {
    TempFolder dir;
    Spit(dir / "blocker", "x");
    // The file blocks the way one level above the folder asked for, yet the problem names the
    // requested folder.
    const Status made = CreatePrivateFolders(dir / "blocker" / "a");
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.problem().code, ProblemCode::NotAFolder);
    EXPECT_EQ(made.problem().where, PathToUtf8(dir / "blocker" / "a"));
}

TEST(PrepareResultsFolder, TheProblemTellsHowFarItGot) {
    TempFolder dir;
    EXPECT_TRUE(PrepareResultsFolder(dir / "new").ok());
    EXPECT_TRUE(fs::is_directory(dir / "new"));
    // The file used to try out writing must be removed again, or it would stay among the results.
    EXPECT_FALSE(fs::exists(dir / "new" / ".telvor-write-check"));

    // An empty path is refused, and the problem then has no place to name.
    const Status none = PrepareResultsFolder({});
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.problem().where, "");

    // Here the file has the very name of the folder, so the code is AlreadyExists and not
    // NotAFolder as for a file further up the path.
    Spit(dir / "taken", "x");
    const Status taken = PrepareResultsFolder(dir / "taken");
    ASSERT_FALSE(taken.ok());
    EXPECT_EQ(taken.problem().code, ProblemCode::AlreadyExists);
    EXPECT_EQ(taken.problem().where, PathToUtf8(dir / "taken"));

    // The link exists but its target does not, so the failure shows only when the trial file is
    // opened. The problem names that file and not the folder, which tells that the step of
    // creating the folder was passed.
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    const Status unwritable = PrepareResultsFolder(dir / "dangling");
    ASSERT_FALSE(unwritable.ok());
    EXPECT_EQ(unwritable.problem().code, ProblemCode::FileMissing);
    EXPECT_EQ(unwritable.problem().where, PathToUtf8(dir / "dangling" / ".telvor-write-check"));
}

} // namespace
} // namespace telvor
