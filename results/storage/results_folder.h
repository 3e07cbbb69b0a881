#pragma once
// The folder the examinations are saved in.

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "base/problem.h"

namespace telvor {

// Who may read what the program saves in the results folder: its owner alone, or
// the folder's group too (a lab's shared drive). On Windows the files take the
// folder's own access list either way.
enum class ResultsAccess { Private, Group };

// "private" or "group", any letter case.
std::optional<ResultsAccess> ParseResultsAccess(const std::string& name);
// The mode of a file saved in the results folder: 0600, or 0640 for its group.
unsigned ResultsFileMode(ResultsAccess access);

// Creates the folder when missing (private to its owner: 0700, each folder made
// on the way too; for the group: 0750 and set-group-ID, each in its parent's group)
// and proves it writable by writing a file there. The problem's `where` tells how
// far it got: empty when no folder is given, the folder itself when it cannot be made
// (AlreadyExists: a regular file has its name), the file written to prove it when
// that write fails.
Status PrepareResultsFolder(const std::filesystem::path& folder,
                            ResultsAccess access = ResultsAccess::Private);

// Creates `folder` and each missing folder on the way, private to their owner
// (0700): subjects' names and the operator's hash are kept inside. The problem
// names `folder`; NotAFolder when a regular file stands on the way.
Status CreatePrivateFolders(const std::filesystem::path& folder);
// The same for `access`: for the group, 0750 and set-group-ID, so that what is made
// inside keeps the group.
Status CreateResultsFolders(const std::filesystem::path& folder, ResultsAccess access);

// A folder operation's failure; its codes keep apart every failure the operator
// is told apart about a folder.
Problem FolderProblem(const std::error_code& ec, const std::filesystem::path& folder);

} // namespace telvor
