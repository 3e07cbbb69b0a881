#pragma once
// The folder the examinations are saved in.

#include <filesystem>
#include <string>
#include <system_error>

#include "exam/problem.h"

namespace telvor {

// Creates the folder when missing (private to its owner: 0700, each folder made
// on the way too) and proves it writable by writing a file there. The problem's
// `where` tells how far it got: empty when no folder is given, the folder itself
// when it cannot be made (AlreadyExists: a regular file has its name), the file
// written to prove it when that write fails.
Status PrepareResultsFolder(const std::filesystem::path& folder);

// Creates `folder` and each missing folder on the way, private to their owner
// (0700): subjects' names and the operator's hash are kept inside. The problem
// names `folder`; NotAFolder when a regular file stands on the way.
Status CreatePrivateFolders(const std::filesystem::path& folder);

// A folder operation's failure; its codes keep apart every failure the operator
// is told apart about a folder.
Problem FolderProblem(const std::error_code& ec, const std::filesystem::path& folder);

// Short Russian phrases for a failed file operation ("нет прав доступа"): one for
// a folder that cannot be made, one for a file that cannot be read or written.
std::string DescribeFolderProblem(const Problem& problem);
std::string DescribeFileProblem(const Problem& problem);

} // namespace telvor
