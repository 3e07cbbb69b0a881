#pragma once
// The folder the examinations are saved in.

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "exam/problem.h"

namespace telvor {

// Creates the folder when missing (private to its owner: 0700, each folder made
// on the way too) and proves it writable by writing a file there. nullopt when
// examinations can be saved; otherwise a Russian line for the operator saying
// what is wrong.
std::optional<std::string> PrepareResultsFolder(const std::filesystem::path& folder);

// Creates `folder` and each missing folder on the way, private to their owner
// (0700): subjects' names and the operator's hash are kept inside.
std::error_code CreatePrivateFolders(const std::filesystem::path& folder);

// A short Russian phrase for a failed file operation ("нет прав доступа").
std::string DescribeFileError(const std::error_code& ec);
std::string DescribeFileProblem(const Problem& problem);

} // namespace telvor
