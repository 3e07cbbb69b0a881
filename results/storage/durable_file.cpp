#include "results/storage/durable_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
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

// A name no other writer in this folder picks: dot-prefixed so listings skip it.
fs::path TemporaryNameFor(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
#ifdef _WIN32
    const unsigned long pid = GetCurrentProcessId();
#else
    const long pid = static_cast<long>(getpid());
#endif
    std::ostringstream name;
    name << '.' << PathToUtf8(target.filename()) << ".tmp-" << pid << '-' << counter++;
    return FolderOf(target) / PathFromUtf8(name.str());
}

#ifdef _WIN32

bool WriteAll(HANDLE h, std::string_view bytes, std::error_code& ec) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(h, bytes.data(), chunk, &written, nullptr)) {
            ec = LastSystemError();
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

#else

bool WriteAll(int fd, std::string_view bytes, std::error_code& ec) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ec = LastSystemError();
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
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

bool WriteFileAtomically(const fs::path& target, std::string_view bytes, ExistingFile existing,
                         std::error_code& ec, unsigned mode) {
    ec.clear();
    const fs::path temp = TemporaryNameFor(target);
#ifdef _WIN32
    (void)mode;
    HANDLE h =
        CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        ec = LastSystemError();
        return false;
    }
    bool written = WriteAll(h, bytes, ec);
    if (written && !FlushFileBuffers(h)) {
        ec = LastSystemError();
        written = false;
    }
    CloseHandle(h);
    if (written) {
        const DWORD flags =
            MOVEFILE_WRITE_THROUGH | (existing == ExistingFile::Replace ? MOVEFILE_REPLACE_EXISTING : 0);
        if (MoveFileExW(temp.c_str(), target.c_str(), flags)) {
            return true;
        }
        const DWORD err = GetLastError();
        ec = (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS)
                 ? std::make_error_code(std::errc::file_exists)
                 : std::error_code(static_cast<int>(err), std::system_category());
    }
    DeleteFileW(temp.c_str());
    return false;
#else
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) {
        ec = LastSystemError();
        return false;
    }
    bool ok = WriteAll(fd, bytes, ec);
    if (ok && ::fsync(fd) != 0) {
        ec = LastSystemError();
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        ec = LastSystemError();
        ok = false;
    }
    if (ok) {
        if (existing == ExistingFile::Replace) {
            ok = ::rename(temp.c_str(), target.c_str()) == 0;
            if (!ok) {
                ec = LastSystemError();
            }
        } else {
            ok = RenameNoReplace(temp, target, ec);
        }
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(FolderOf(target));
    return true;
#endif
}

bool RemoveDurably(const fs::path& file, std::error_code& ec) {
    ec.clear();
    if (!fs::remove(file, ec)) {
        return false;
    }
    SyncFolder(FolderOf(file));
    return true;
}

bool ReadWholeFile(const fs::path& file, std::string& out, std::error_code& ec) {
    ec.clear();
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
        if (fs::exists(file)) {
            ec = std::make_error_code(std::errc::permission_denied);
        }
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
        ec = std::make_error_code(std::errc::io_error);
        return false;
    }
    out = std::move(buffer).str();
    return true;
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

std::unique_ptr<AppendOnlyFile> AppendOnlyFile::CreateNew(const fs::path& file, std::error_code& ec) {
    ec.clear();
    std::unique_ptr<AppendOnlyFile> result(new AppendOnlyFile());
    result->path_ = file;
#ifdef _WIN32
    // Shared for reading only: a second instance opening it for writing is refused.
    HANDLE h = CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        ec = (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS)
                 ? std::make_error_code(std::errc::file_exists)
                 : std::error_code(static_cast<int>(err), std::system_category());
        return nullptr;
    }
    result->handle_ = h;
#else
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        ec = LastSystemError();
        return nullptr;
    }
    result->fd_ = fd;
    // Released by the kernel when the process dies, however it dies.
    ::flock(fd, LOCK_EX | LOCK_NB);
#endif
    SyncFolder(FolderOf(file));
    return result;
}

bool AppendOnlyFile::Append(std::string_view bytes, std::error_code& ec) {
    ec.clear();
#ifdef _WIN32
    HANDLE h = static_cast<HANDLE>(handle_);
    if (!WriteAll(h, bytes, ec)) {
        return false;
    }
    if (!FlushFileBuffers(h)) {
        ec = LastSystemError();
        return false;
    }
    return true;
#else
    if (!WriteAll(fd_, bytes, ec)) {
        return false;
    }
    if (::fdatasync(fd_) != 0) {
        ec = LastSystemError();
        return false;
    }
    return true;
#endif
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
    // Not sharing write access fails while the owner still has the file open for appending.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    lock->handle_ = h;
#else
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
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
