/*
 * Holds the platform-neutral half of crash-proof storage: path conversion, the mapping of system
 * errors to problems, temporary names, clean-up, and the append protocol. The system calls behind
 * it sit in the `durable` functions and in the private methods CutBack, WriteDurably and Hold.
 * TemporaryNameFor and TemporaryWriter are two ends of one format, so a change to either must be
 * made to both, or clean-up stops recognising leftovers. Append relies on committed_ as the length
 * of the good part of the file, and cuts back to it after a failure.
 */
#include "results/storage/durable_file.h"

#include <atomic>
#include <sstream>
#include <vector>

#include "results/storage/durable_file_system.h"

namespace telvor {

namespace fs = std::filesystem;
using durable::FolderOf;
using durable::LastSystemError;

// Going through char8_t makes the library read the bytes as UTF-8; a plain char string would be
// taken in the system's narrow encoding, which on Windows is often another one.
fs::path PathFromUtf8(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string PathToUtf8(const fs::path& path) {
    const std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

Problem FileProblem(const std::error_code& ec, const fs::path& file, bool writing) {
    // The portable condition lets errno values and Windows error codes go through the same
    // comparisons below. `writing` only picks the code used when none of them matches.
    const std::error_condition c = ec.default_error_condition();
    ProblemCode code = writing ? ProblemCode::WriteFailed : ProblemCode::ReadFailed;
    if (c == std::errc::no_such_file_or_directory || c == std::errc::not_a_directory) {
        code = ProblemCode::FileMissing;
    } else if (c == std::errc::permission_denied || c == std::errc::operation_not_permitted ||
               c == std::errc::read_only_file_system) {
        code = ProblemCode::AccessDenied;
    } else if (c == std::errc::no_space_on_device || durable::OverQuota(ec)) {
        code = ProblemCode::DiskFull;
    } else if (c == std::errc::file_exists) {
        code = ProblemCode::AlreadyExists;
    } else if (c == std::errc::is_a_directory) {
        code = ProblemCode::NotRegularFile;
    } else if (c == std::errc::file_too_large) {
        code = ProblemCode::TooLarge;
    }
    return {code, PathToUtf8(file), ec.message()};
}

fs::path durable::FolderOf(const fs::path& file) {
    fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";

} // namespace

fs::path TemporaryNameFor(const fs::path& target) {
    // Shared by all threads of the process, so two saves of one target at the same time still get
    // different names. For "a/r.json" in process 4711 the first name is "a/.r.json.tmp-4711-0".
    static std::atomic<unsigned> counter{0};
    std::ostringstream name;
    name << '.' << PathToUtf8(target.filename()) << kTemporaryMark << durable::ProcessId() << '-'
         << counter++;
    return FolderOf(target) / PathFromUtf8(name.str());
}

namespace {

// The writer's process of a temporary name, 0 when the name is none of ours.
long TemporaryWriter(const std::string& name) {
    if (!name.starts_with(".")) {
        return 0;
    }
    // The last mark counts, because the target's own name may contain ".tmp-" too.
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string::npos) {
        return 0;
    }
    long pid = 0;
    std::size_t i = mark + kTemporaryMark.size();
    const std::size_t digits = i;
    // The bound keeps pid at nine digits, which fit a 32-bit long. A tenth digit is left unread
    // and then fails the test for '-' below.
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < 100000000; ++i) {
        pid = pid * 10 + (name[i] - '0');
    }
    if (i == digits || i >= name.size() || name[i] != '-' || i + 1 == name.size()) {
        return 0;
    }
    for (++i; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return 0;
        }
    }
    return pid;
}

} // namespace

Status NamingMissingFolder(Status written, const fs::path& file) {
    if (!written && written.problem().code == ProblemCode::FileMissing) {
        Problem missing = written.problem();
        missing.where = PathToUtf8(file.parent_path());
        return missing;
    }
    return written;
}

Status RemoveDurably(const fs::path& file) {
    std::error_code ec;
    // remove gives false without an error when there was nothing to remove; that case is turned
    // into FileMissing here.
    if (!fs::remove(file, ec)) {
        return FileProblem(ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory), file, true);
    }
    SyncFolder(FolderOf(file));
    return {};
}

int RemoveAbandonedTemporaries(const fs::path& folder) {
    std::vector<fs::path> candidates;
    std::error_code ec;
    // Names are collected first and removed afterwards, since changing a folder during its listing
    // leaves open which entries the listing still shows.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        const long pid = TemporaryWriter(PathToUtf8(it->path().filename()));
        if (pid != 0 && it->is_regular_file(typeError)) {
            candidates.push_back(it->path());
        }
    }
    int removed = 0;
    for (const fs::path& temp : candidates) {
        if (durable::RemoveAbandonedTemporary(temp, TemporaryWriter(PathToUtf8(temp.filename())))) {
            ++removed;
        }
    }
    if (removed > 0) {
        SyncFolder(folder);
    }
    return removed;
}

Status AppendOnlyFile::Append(std::string_view bytes) {
    // A torn line would swallow the line written after it.
    if (tornTail_) {
        if (!CutBack()) {
            return FileProblem(LastSystemError(), path_, true);
        }
        tornTail_ = false;
    }
    Status written = WriteDurably(bytes);
    if (!written) {
        // Whole or not at all: what this call put down goes again.
        tornTail_ = !CutBack();
        return written;
    }
    // Counted only once the bytes are flushed. With committed_ at 120, a 40-byte line that fails
    // after 15 bytes is cut back to 120, and the next line starts there.
    committed_ += bytes.size();
    return {};
}

std::unique_ptr<RecoveryLock> RecoveryLock::TryAcquire(const fs::path& file) {
    std::unique_ptr<RecoveryLock> lock(new RecoveryLock());
    if (!lock->Hold(file)) {
        return nullptr;
    }
    std::error_code ec;
    // Checked after the hold, not before: on POSIX the file opened may have been unlinked by its
    // previous holder just before the lock was obtained.
    if (!fs::exists(file, ec)) {
        return nullptr; // another instance recovered it meanwhile
    }
    return lock;
}

} // namespace telvor
