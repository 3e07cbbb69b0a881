// Durable files on POSIX: descriptors, flock(2) and fsync(2).

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "results/storage/durable_file.h"
#include "results/storage/durable_file_system.h"

namespace telvor {

namespace fs = std::filesystem;
using durable::FolderOf;
using durable::kNoFile;
using durable::LastSystemError;

// Reads errno, so it must run before any other call that may overwrite it; the code below saves
// the error before closing a descriptor.
std::error_code durable::LastSystemError() {
    return {errno, std::generic_category()};
}

// std::errc has no value for EDQUOT, so FileProblem cannot test for it as it does for the other
// errors, and the raw number is compared here.
bool durable::OverQuota(const std::error_code& ec) {
    return ec == std::error_code(EDQUOT, std::generic_category());
}

unsigned long durable::ProcessId() {
    return static_cast<unsigned long>(::getpid());
}

namespace {

int Descriptor(std::intptr_t file) {
    return static_cast<int>(file);
}

Status WriteAll(int fd, std::string_view bytes, StorageFaults* faults, const fs::path& file) {
    // write may take fewer bytes than offered: of 100 bytes it may take 60, and the next round
    // offers the remaining 40.
    while (!bytes.empty()) {
        std::size_t allowed = bytes.size();
        if (faults != nullptr) {
            std::error_code ec;
            // The minimum lets the fault hook shorten a write but not stretch it past the bytes
            // that are left.
            allowed = std::min(allowed, faults->AllowWrite(allowed, ec));
            if (ec) {
                return FileProblem(ec, file, true);
            }
        }
        const ssize_t n = ::write(fd, bytes.data(), allowed);
        if (n < 0) {
            // A signal arrived before anything was written, so the same bytes are offered again.
            if (errno == EINTR) {
                continue;
            }
            return FileProblem(LastSystemError(), file, true);
        }
        // No progress and no error would repeat without end, so it is reported as a full disk.
        if (n == 0 && allowed > 0) {
            return FileProblem(std::make_error_code(std::errc::no_space_on_device), file, true);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// Renames without replacing; hard links stand in where the file system lacks the flag.
bool RenameNoReplace(const fs::path& from, const fs::path& to, std::error_code& ec) {
    // The kernel checks and renames in one step and fails with EEXIST when `to` is taken. A
    // separate existence check would let another process create the file in between.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // These three mean that the kernel or the file system does not know the call or its flag.
    // Other errors, EEXIST among them, are real answers and go to the caller.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        ec = LastSystemError();
        return false;
    }
    // link also refuses an existing name, so the promise not to replace holds here too. For a
    // moment the file has both names.
    if (::link(from.c_str(), to.c_str()) != 0) {
        ec = LastSystemError();
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

// Before the file has its name: for a folder shared with a group, the folder's group
// and exactly the mode asked, whatever the umask.
void ShareWithFolderGroup(int fd, const fs::path& folder, unsigned mode) {
    // 0600 has no group bits and leaves here. 0660 goes on: under a umask of 022 the file was
    // created as 0640, and the fchmod at the end restores 0660.
    if ((mode & 0070u) == 0) {
        return;
    }
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) == 0) {
        // A group the user is not in cannot be given: the file then keeps the user's.
        const int given = ::fchown(fd, static_cast<uid_t>(-1), dir.st_gid);
        (void)given;
    }
    ::fchmod(fd, static_cast<mode_t>(mode));
}

bool ProcessAlive(long pid) {
    // Signal 0 delivers nothing and only checks that the process exists; EPERM means that it does
    // but belongs to another user. Zero and negative numbers would address process groups, hence
    // the first test.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

} // namespace

bool durable::RemoveAbandonedTemporary(const fs::path& temp, long writer) {
    if (writer == static_cast<long>(::getpid()) || ProcessAlive(writer)) {
        return false;
    }
    const int fd = ::open(temp.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // The process id alone may mislead, for instance when the writer runs in another process
    // namespace. The lock that WriteFileAtomically holds while writing is therefore tried as well,
    // without waiting, and the file is unlinked while the lock is held.
    const bool removed = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(temp.c_str()) == 0;
    ::close(fd);
    return removed;
}

void SyncFolder(const fs::path& folder) {
    // A file's name is stored in its folder, so syncing the file alone does not keep a rename or a
    // new link through a power cut.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

Status WriteFileAtomically(const fs::path& target, std::string_view bytes, ExistingFile existing,
                           unsigned mode, StorageFaults* faults) {
    const fs::path temp = TemporaryNameFor(target);
    // O_EXCL refuses a name that already exists, so the bytes never go into someone else's file.
    // Problems name the target, since the caller knows nothing of the temporary name.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) {
        return FileProblem(LastSystemError(), target, true);
    }
    // Held until closed: a start-up clean-up never takes a file still being written.
    ::flock(fd, LOCK_EX | LOCK_NB);
    ShareWithFolderGroup(fd, FolderOf(target), mode);
    Status ok = WriteAll(fd, bytes, faults, target);
    // Must come before the rename: otherwise a power cut could leave the target's name on a file
    // whose contents never reached the disk.
    if (ok && ::fsync(fd) != 0) {
        ok = FileProblem(LastSystemError(), target, true);
    }
    if (ok) {
        std::error_code ec;
        if (existing == ExistingFile::Replace) {
            // Both names are in one folder, so the rename is atomic: a reader opens either the old
            // contents or the new ones.
            if (::rename(temp.c_str(), target.c_str()) != 0) {
                ec = LastSystemError();
            }
        } else {
            RenameNoReplace(temp, target, ec);
        }
        if (ec) {
            ok = FileProblem(ec, target, true);
        }
    }
    if (!ok) {
        ::unlink(temp.c_str());
    }
    // close is the left operand so that it runs after a failure too; it also releases the lock.
    if (::close(fd) != 0 && ok) {
        // The data was synced above; a late close error is still a failed write.
        ok = FileProblem(LastSystemError(), target, true);
        ::unlink(target.c_str());
    }
    if (!ok) {
        return ok;
    }
    SyncFolder(FolderOf(target));
    return {};
}

Result<std::string> ReadRegularFile(const fs::path& file, std::size_t maxBytes) {
    // Non-blocking so that opening a FIFO does not wait for a writer.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return FileProblem(LastSystemError(), file, false);
    }
    struct stat st {};
    // Asks about the open descriptor rather than the path, so the file checked is the one read
    // even if the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        const std::error_code ec = LastSystemError();
        ::close(fd);
        return FileProblem(ec, file, false);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return Problem{ProblemCode::NotRegularFile, PathToUtf8(file), "not a regular file"};
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return Problem{ProblemCode::TooLarge, PathToUtf8(file), "larger than the format allows"};
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const std::error_code ec = LastSystemError();
            ::close(fd);
            return FileProblem(ec, file, false);
        }
        // The end of the file decides when to stop, not st_size, which may be out of date by now.
        if (n == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > maxBytes) { // grew while it was read
            ::close(fd);
            return Problem{ProblemCode::TooLarge, PathToUtf8(file), "larger than the format allows"};
        }
    }
    ::close(fd);
    return text;
}

AppendOnlyFile::~AppendOnlyFile() {
    if (file_ != kNoFile) {
        ::close(Descriptor(file_));
    }
}

Result<std::unique_ptr<AppendOnlyFile>> AppendOnlyFile::CreateNew(const fs::path& file, StorageFaults* faults,
                                                                  unsigned mode) {
    std::unique_ptr<AppendOnlyFile> result(new AppendOnlyFile());
    result->path_ = file;
    result->faults_ = faults;
    const fs::path folder = FolderOf(file);
    const int flags = O_WRONLY | O_APPEND | O_CLOEXEC;
    // Made unnamed, locked, then given its name: no other instance ever sees it unlocked.
    int fd = -1;
    if (faults == nullptr || !faults->NamedTemporaries()) {
        // O_TMPFILE makes a file without a name, which vanishes by itself if the process dies
        // before linkat. O_EXCL is left out on purpose: together with O_TMPFILE it would forbid
        // linking the file later.
        fd = ::open(folder.c_str(), flags | O_TMPFILE, static_cast<mode_t>(mode));
        // These three are how a file system or an older kernel says that it lacks O_TMPFILE; fd
        // stays -1 and the named way below is taken.
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return FileProblem(LastSystemError(), file, true);
        }
    }
    if (fd >= 0) {
        if (faults != nullptr) {
            faults->Created(file);
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const std::error_code ec = LastSystemError();
            ::close(fd);
            return FileProblem(ec, file, true);
        }
        ShareWithFolderGroup(fd, folder, mode);
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        // Following the /proc link reaches the nameless file without special privileges. linkat
        // fails with EEXIST when the name is taken, which becomes AlreadyExists.
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, file.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            const int err = errno;
            ::close(fd);
            fd = -1;
            if (err != ENOENT && err != EXDEV && err != EPERM && err != EOPNOTSUPP) {
                return FileProblem({err, std::generic_category()}, file, true);
            }
            // No /proc here: a named temporary file does the same.
        }
    }
    if (fd < 0) {
        const fs::path temp = TemporaryNameFor(file);
        fd = ::open(temp.c_str(), flags | O_CREAT | O_EXCL, static_cast<mode_t>(mode));
        if (fd < 0) {
            return FileProblem(LastSystemError(), file, true);
        }
        ShareWithFolderGroup(fd, folder, mode);
        if (faults != nullptr) {
            faults->Created(file);
        }
        std::error_code ec;
        // The lock belongs to the open file, not to its name, so it survives the rename and is
        // already in place when the final name appears.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ec = LastSystemError();
        } else {
            RenameNoReplace(temp, file, ec);
        }
        if (ec) {
            ::unlink(temp.c_str());
            ::close(fd);
            return FileProblem(ec, file, true);
        }
    }
    // The lock is released by the kernel when the process dies, however it dies.
    result->file_ = fd;
    SyncFolder(FolderOf(file));
    return result;
}

bool AppendOnlyFile::CutBack() {
    int rc;
    do {
        // The descriptor was opened with O_APPEND, so the next write lands at the new end and no
        // seek is needed.
        rc = ::ftruncate(Descriptor(file_), static_cast<off_t>(committed_));
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

Status AppendOnlyFile::WriteDurably(std::string_view bytes) {
    Status written = WriteAll(Descriptor(file_), bytes, faults_, path_);
    // fdatasync also flushes the new file size, without which the added bytes could not be read
    // back; it may leave out the timestamps, which saves work on each line.
    if (written && ::fdatasync(Descriptor(file_)) != 0) {
        written = FileProblem(LastSystemError(), path_, true);
    }
    return written;
}

RecoveryLock::~RecoveryLock() {
    // Closing the descriptor also gives up the lock.
    if (file_ != kNoFile) {
        ::close(Descriptor(file_));
    }
}

bool RecoveryLock::Hold(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Stored before the lock is tried, so that the destructor closes the descriptor when the lock
    // is refused.
    file_ = fd;
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

} // namespace telvor
