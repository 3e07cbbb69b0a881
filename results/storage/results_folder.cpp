#include "results/storage/results_folder.h"

#include <algorithm>
#include <cctype>
#include <vector>

#ifndef _WIN32
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "results/storage/durable_file.h"

namespace telvor {

namespace fs = std::filesystem;

#ifndef _WIN32
namespace {

// A folder just made for the group: its parent's group, whatever the process's own,
// and set-group-ID with exactly 0750, whatever the umask.
void ShareWithParentGroup(const fs::path& made) {
    struct stat parent {};
    fs::path above = made.parent_path();
    if (above.empty()) {
        above = ".";
    }
    if (::stat(above.c_str(), &parent) == 0) {
        // A group the user is not in cannot be given: the folder then keeps the user's.
        const int given = ::chown(made.c_str(), static_cast<uid_t>(-1), parent.st_gid);
        (void)given;
    }
    ::chmod(made.c_str(), S_ISGID | 0750);
}

} // namespace
#endif

Problem FolderProblem(const std::error_code& ec, const fs::path& folder) {
    const std::error_condition c = ec.default_error_condition();
    ProblemCode code = ProblemCode::SystemRefused;
    if (c == std::errc::permission_denied || c == std::errc::operation_not_permitted) {
        code = ProblemCode::AccessDenied;
    } else if (c == std::errc::not_a_directory) {
        code = ProblemCode::NotAFolder;
    } else if (c == std::errc::read_only_file_system) {
        code = ProblemCode::ReadOnly;
    } else if (c == std::errc::no_space_on_device) {
        code = ProblemCode::DiskFull;
    } else if (c == std::errc::filename_too_long) {
        code = ProblemCode::PathTooLong;
    } else if (c == std::errc::no_such_file_or_directory) {
        code = ProblemCode::FileMissing;
    } else if (c == std::errc::io_error) {
        code = ProblemCode::WriteFailed;
    }
    // The number is what the operator is told when the system gives no reason of ours.
    return {code, PathToUtf8(folder),
            code == ProblemCode::SystemRefused ? std::to_string(ec.value()) : ec.message()};
}

std::optional<ResultsAccess> ParseResultsAccess(const std::string& name) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "private") {
        return ResultsAccess::Private;
    }
    if (lower == "group") {
        return ResultsAccess::Group;
    }
    return std::nullopt;
}

unsigned ResultsFileMode(ResultsAccess access) {
    return access == ResultsAccess::Group ? 0640u : 0600u;
}

Status CreatePrivateFolders(const fs::path& folder) {
    return CreateResultsFolders(folder, ResultsAccess::Private);
}

Status CreateResultsFolders(const fs::path& folder, ResultsAccess access) {
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path p = folder; !p.empty() && !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) {
            break;
        }
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
#ifdef _WIN32
        (void)access; // the folder's access list is inherited from its parent
        if (!fs::create_directory(*it, ec) && ec) {
            return FolderProblem(ec, folder);
        }
#else
        if (::mkdir(it->c_str(), access == ResultsAccess::Group ? 0750 : 0700) != 0) {
            if (errno == EEXIST) {
                continue; // made meanwhile by someone else: theirs to set
            }
            return FolderProblem({errno, std::generic_category()}, folder);
        }
        if (access == ResultsAccess::Group) {
            ShareWithParentGroup(*it);
        }
#endif
    }
    return {};
}

Status PrepareResultsFolder(const fs::path& folder, ResultsAccess access) {
    if (folder.empty()) {
        return Problem{ProblemCode::FileMissing, "", "no results folder given"};
    }
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    if (fs::exists(status) && !fs::is_directory(status)) {
        return Problem{ProblemCode::AlreadyExists, PathToUtf8(folder), "a regular file has its name"};
    }
    if (!fs::exists(status)) {
        if (Status made = CreateResultsFolders(folder, access); !made) {
            return made;
        }
    }
    // Permission bits do not tell (ACLs, read-only mounts, root): only a write does.
    const fs::path check = folder / ".telvor-write-check";
    if (Status written = WriteFileAtomically(check, "ok", ExistingFile::Replace); !written) {
        Problem problem = written.problem();
        problem.where = PathToUtf8(check);
        return problem;
    }
    fs::remove(check, ec);
    return {};
}

} // namespace telvor
