#include "results/storage/durable_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace telvor {

namespace fs = std::filesystem;

fs::path PathFromUtf8(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string PathToUtf8(const fs::path& path) {
    const std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

Problem FileProblem(const std::error_code& ec, const fs::path& file, bool writing) {
    const std::error_condition c = ec.default_error_condition();
    ProblemCode code = writing ? ProblemCode::WriteFailed : ProblemCode::ReadFailed;
    if (c == std::errc::no_such_file_or_directory || c == std::errc::not_a_directory) {
        code = ProblemCode::FileMissing;
    } else if (c == std::errc::permission_denied || c == std::errc::operation_not_permitted ||
               c == std::errc::read_only_file_system) {
        code = ProblemCode::AccessDenied;
    } else if (c == std::errc::no_space_on_device
#ifdef EDQUOT
               || ec == std::error_code(EDQUOT, std::generic_category())
#endif
    ) {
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

namespace {

std::error_code LastSystemError() {
#ifdef _WIN32
    return {static_cast<int>(GetLastError()), std::system_category()};
#else
    return {errno, std::generic_category()};
#endif
}

fs::path FolderOf(const fs::path& file) {
    fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

constexpr std::string_view kTemporaryMark = ".tmp-";

#ifdef _WIN32
unsigned long ProcessId() {
    return GetCurrentProcessId();
}
#else
long ProcessId() {
    return static_cast<long>(getpid());
}
#endif

} // namespace

fs::path TemporaryNameFor(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    std::ostringstream name;
    name << '.' << PathToUtf8(target.filename()) << kTemporaryMark << ProcessId() << '-' << counter++;
    return FolderOf(target) / PathFromUtf8(name.str());
}

namespace {

// The writer's process of a temporary name, 0 when the name is none of ours.
long TemporaryWriter(const std::string& name) {
    if (!name.starts_with(".")) {
        return 0;
    }
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string::npos) {
        return 0;
    }
    long pid = 0;
    std::size_t i = mark + kTemporaryMark.size();
    const std::size_t digits = i;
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

#ifdef _WIN32

Status WriteAll(HANDLE h, std::string_view bytes, StorageFaults* faults, const fs::path& file) {
    while (!bytes.empty()) {
        std::error_code ec;
        std::size_t allowed = std::min<std::size_t>(bytes.size(), 1u << 30);
        if (faults != nullptr) {
            allowed = std::min(allowed, faults->AllowWrite(allowed, ec));
            if (ec) {
                return FileProblem(ec, file, true);
            }
        }
        DWORD written = 0;
        if (!WriteFile(h, bytes.data(), static_cast<DWORD>(allowed), &written, nullptr)) {
            return FileProblem(LastSystemError(), file, true);
        }
        bytes.remove_prefix(written);
    }
    return {};
}

#else

Status WriteAll(int fd, std::string_view bytes, StorageFaults* faults, const fs::path& file) {
    while (!bytes.empty()) {
        std::size_t allowed = bytes.size();
        if (faults != nullptr) {
            std::error_code ec;
            allowed = std::min(allowed, faults->AllowWrite(allowed, ec));
            if (ec) {
                return FileProblem(ec, file, true);
            }
        }
        const ssize_t n = ::write(fd, bytes.data(), allowed);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return FileProblem(LastSystemError(), file, true);
        }
        if (n == 0 && allowed > 0) {
            return FileProblem(std::make_error_code(std::errc::no_space_on_device), file, true);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// Renames without replacing; hard links stand in where the file system lacks the flag.
bool RenameNoReplace(const fs::path& from, const fs::path& to, std::error_code& ec) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        ec = LastSystemError();
        return false;
    }
    if (::link(from.c_str(), to.c_str()) != 0) {
        ec = LastSystemError();
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

bool ProcessAlive(long pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

#endif

} // namespace

void SyncFolder(const fs::path& folder) {
#ifndef _WIN32
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    (void)folder; // NTFS journals its metadata; there is no folder handle to flush
#endif
}

Status WriteFileAtomically(const fs::path& target, std::string_view bytes, ExistingFile existing,
                           unsigned mode, StorageFaults* faults) {
    const fs::path temp = TemporaryNameFor(target);
#ifdef _WIN32
    (void)mode;
    HANDLE h =
        CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return FileProblem(LastSystemError(), target, true);
    }
    Status written = WriteAll(h, bytes, faults, target);
    if (written && !FlushFileBuffers(h)) {
        written = FileProblem(LastSystemError(), target, true);
    }
    CloseHandle(h);
    if (written) {
        const DWORD flags =
            MOVEFILE_WRITE_THROUGH | (existing == ExistingFile::Replace ? MOVEFILE_REPLACE_EXISTING : 0);
        if (MoveFileExW(temp.c_str(), target.c_str(), flags)) {
            return {};
        }
        const DWORD err = GetLastError();
        written = FileProblem((err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS)
                                  ? std::make_error_code(std::errc::file_exists)
                                  : std::error_code(static_cast<int>(err), std::system_category()),
                              target, true);
    }
    DeleteFileW(temp.c_str());
    return written;
#else
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) {
        return FileProblem(LastSystemError(), target, true);
    }
    // Held until closed: a start-up clean-up never takes a file still being written.
    ::flock(fd, LOCK_EX | LOCK_NB);
    Status ok = WriteAll(fd, bytes, faults, target);
    if (ok && ::fsync(fd) != 0) {
        ok = FileProblem(LastSystemError(), target, true);
    }
    if (ok) {
        std::error_code ec;
        if (existing == ExistingFile::Replace) {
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
#endif
}

Status RemoveDurably(const fs::path& file) {
    std::error_code ec;
    if (!fs::remove(file, ec)) {
        return FileProblem(ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory), file, true);
    }
    SyncFolder(FolderOf(file));
    return {};
}

Result<std::string> ReadRegularFile(const fs::path& file, std::size_t maxBytes) {
#ifdef _WIN32
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (ec) {
        return FileProblem(ec, file, false);
    }
    if (!fs::is_regular_file(status)) {
        return Problem{ProblemCode::NotRegularFile, PathToUtf8(file), "not a regular file"};
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return FileProblem(std::make_error_code(std::errc::permission_denied), file, false);
    }
    std::string text;
    char buffer[65536];
    while (in) {
        in.read(buffer, sizeof buffer);
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > maxBytes) {
            return Problem{ProblemCode::TooLarge, PathToUtf8(file), "larger than the format allows"};
        }
    }
    if (in.bad()) {
        return FileProblem(std::make_error_code(std::errc::io_error), file, false);
    }
    return text;
#else
    // Non-blocking so that opening a FIFO does not wait for a writer.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return FileProblem(LastSystemError(), file, false);
    }
    struct stat st {};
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
#endif
}

int RemoveAbandonedTemporaries(const fs::path& folder) {
    std::vector<fs::path> candidates;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        const long pid = TemporaryWriter(PathToUtf8(it->path().filename()));
        if (pid != 0 && it->is_regular_file(typeError)) {
            candidates.push_back(it->path());
        }
    }
    int removed = 0;
    for (const fs::path& temp : candidates) {
        const long pid = TemporaryWriter(PathToUtf8(temp.filename()));
#ifdef _WIN32
        // A file still open for writing cannot be deleted there.
        if (static_cast<unsigned long>(pid) != ProcessId() && DeleteFileW(temp.c_str())) {
            ++removed;
        }
#else
        if (pid == ProcessId() || ProcessAlive(pid)) {
            continue;
        }
        const int fd = ::open(temp.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(temp.c_str()) == 0) {
            ++removed;
        }
        ::close(fd);
#endif
    }
    if (removed > 0) {
        SyncFolder(folder);
    }
    return removed;
}

AppendOnlyFile::~AppendOnlyFile() {
#ifdef _WIN32
    if (handle_ != nullptr) {
        CloseHandle(static_cast<HANDLE>(handle_));
    }
#else
    if (fd_ >= 0) {
        ::close(fd_);
    }
#endif
}

Result<std::unique_ptr<AppendOnlyFile>> AppendOnlyFile::CreateNew(const fs::path& file,
                                                                  StorageFaults* faults) {
    std::unique_ptr<AppendOnlyFile> result(new AppendOnlyFile());
    result->path_ = file;
    result->faults_ = faults;
#ifdef _WIN32
    // Shared for reading only: no other instance can open it for writing, from its creation on.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        return FileProblem((err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS)
                               ? std::make_error_code(std::errc::file_exists)
                               : std::error_code(static_cast<int>(err), std::system_category()),
                           file, true);
    }
    result->handle_ = h;
    if (faults != nullptr) {
        faults->Created(file);
    }
#else
    const fs::path folder = FolderOf(file);
    const int flags = O_WRONLY | O_APPEND | O_CLOEXEC;
    // Made unnamed, locked, then given its name: no other instance ever sees it unlocked.
    int fd = -1;
    if (faults == nullptr || !faults->NamedTemporaries()) {
        fd = ::open(folder.c_str(), flags | O_TMPFILE, 0600);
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
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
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
        fd = ::open(temp.c_str(), flags | O_CREAT | O_EXCL, 0600);
        if (fd < 0) {
            return FileProblem(LastSystemError(), file, true);
        }
        if (faults != nullptr) {
            faults->Created(file);
        }
        std::error_code ec;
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
    result->fd_ = fd;
#endif
    SyncFolder(FolderOf(file));
    return result;
}

bool AppendOnlyFile::CutBack() {
#ifdef _WIN32
    HANDLE h = static_cast<HANDLE>(handle_);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(committed_);
    return SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
#else
    int rc;
    do {
        rc = ::ftruncate(fd_, static_cast<off_t>(committed_));
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
#endif
}

Status AppendOnlyFile::Append(std::string_view bytes) {
    // A torn line would swallow the line written after it.
    if (tornTail_) {
        if (!CutBack()) {
            return FileProblem(LastSystemError(), path_, true);
        }
        tornTail_ = false;
    }
#ifdef _WIN32
    HANDLE h = static_cast<HANDLE>(handle_);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(committed_);
    Status written = SetFilePointerEx(h, at, nullptr, FILE_BEGIN)
                         ? WriteAll(h, bytes, faults_, path_)
                         : Status(FileProblem(LastSystemError(), path_, true));
    if (written && !FlushFileBuffers(h)) {
        written = FileProblem(LastSystemError(), path_, true);
    }
#else
    Status written = WriteAll(fd_, bytes, faults_, path_);
    if (written && ::fdatasync(fd_) != 0) {
        written = FileProblem(LastSystemError(), path_, true);
    }
#endif
    if (!written) {
        // Whole or not at all: what this call put down goes again.
        tornTail_ = !CutBack();
        return written;
    }
    committed_ += bytes.size();
    return {};
}

RecoveryLock::~RecoveryLock() {
#ifdef _WIN32
    if (handle_ != nullptr) {
        CloseHandle(static_cast<HANDLE>(handle_));
    }
#else
    if (fd_ >= 0) {
        ::close(fd_);
    }
#endif
}

std::unique_ptr<RecoveryLock> RecoveryLock::TryAcquire(const fs::path& file) {
    std::unique_ptr<RecoveryLock> lock(new RecoveryLock());
#ifdef _WIN32
    // Not sharing write access fails while the owner still has the file open for writing.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    lock->handle_ = h;
#else
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    lock->fd_ = fd;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return nullptr;
    }
#endif
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        return nullptr; // another instance recovered it meanwhile
    }
    return lock;
}

} // namespace telvor
