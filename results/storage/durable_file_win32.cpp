// Durable files on Windows: handles opened without sharing write access, FlushFileBuffers
// and MoveFileExW.

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "results/storage/durable_file.h"
#include "results/storage/durable_file_system.h"

namespace telvor {

namespace fs = std::filesystem;
using durable::kNoFile;
using durable::LastSystemError;

std::error_code durable::LastSystemError() {
    // system_category marks the number as a Windows error, so that FileProblem can map it to a
    // portable condition. It must be read before another API call replaces it.
    return {static_cast<int>(GetLastError()), std::system_category()};
}

bool durable::OverQuota(const std::error_code&) {
    return false; // no EDQUOT among the system's errors here
}

unsigned long durable::ProcessId() {
    return GetCurrentProcessId();
}

bool durable::RemoveAbandonedTemporary(const fs::path& temp, long writer) {
    // A file still open for writing cannot be deleted here.
    return static_cast<unsigned long>(writer) != ProcessId() && DeleteFileW(temp.c_str());
}

namespace {

HANDLE Handle(std::intptr_t file) {
    // The header keeps the handle as an integer and so does not need windows.h.
    // INVALID_HANDLE_VALUE is -1, the same as kNoFile.
    return reinterpret_cast<HANDLE>(file);
}

Status WriteAll(HANDLE h, std::string_view bytes, StorageFaults* faults, const fs::path& file) {
    while (!bytes.empty()) {
        std::error_code ec;
        // WriteFile takes a 32-bit length: 4 GiB would be cut to 0 by the cast and the loop would
        // make no progress. With the limit of 1 GiB they go down in four rounds or more.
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

} // namespace

void SyncFolder(const fs::path& folder) {
    (void)folder; // NTFS journals its metadata; there is no folder handle to flush
}

Status WriteFileAtomically(const fs::path& target, std::string_view bytes, ExistingFile existing,
                           unsigned mode, StorageFaults* faults) {
    const fs::path temp = TemporaryNameFor(target);
    (void)mode;
    // Share mode 0 keeps other processes from opening or deleting the file while it is written;
    // the deletion in RemoveAbandonedTemporary relies on that. CREATE_NEW refuses a name that
    // exists.
    HANDLE h =
        CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return FileProblem(LastSystemError(), target, true);
    }
    Status written = WriteAll(h, bytes, faults, target);
    // Flushed before the move, so that the target's name is not given to contents that are still
    // only in memory.
    if (written && !FlushFileBuffers(h)) {
        written = FileProblem(LastSystemError(), target, true);
    }
    // Must come before the move: the handle shares no delete access, so MoveFileExW would fail
    // with a sharing violation while it is open.
    CloseHandle(h);
    if (written) {
        // Write-through makes the call wait until the move is done on the disk, which matters
        // because SyncFolder does nothing here. Without the replace flag the move fails when the
        // target exists, as ExistingFile::Keep asks.
        const DWORD flags =
            MOVEFILE_WRITE_THROUGH | (existing == ExistingFile::Replace ? MOVEFILE_REPLACE_EXISTING : 0);
        if (MoveFileExW(temp.c_str(), target.c_str(), flags)) {
            return {};
        }
        const DWORD err = GetLastError();
        // Both Windows codes for a taken name are turned into file_exists by hand, so that
        // FileProblem gives AlreadyExists for either.
        written = FileProblem((err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS)
                                  ? std::make_error_code(std::errc::file_exists)
                                  : std::error_code(static_cast<int>(err), std::system_category()),
                              target, true);
    }
    // Reached only after a failure, as a successful move has already returned.
    DeleteFileW(temp.c_str());
    return written;
}

Result<std::string> ReadRegularFile(const fs::path& file, std::size_t maxBytes) {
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
        // The stream keeps no system error, so a regular file that cannot be opened is reported as
        // AccessDenied.
        return FileProblem(std::make_error_code(std::errc::permission_denied), file, false);
    }
    std::string text;
    char buffer[65536];
    while (in) {
        // The last read usually comes up short and sets the fail state, yet its bytes count: 70000
        // bytes arrive as 65536 and then 4464. They are appended before the loop tests the stream.
        in.read(buffer, sizeof buffer);
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > maxBytes) {
            return Problem{ProblemCode::TooLarge, PathToUtf8(file), "larger than the format allows"};
        }
    }
    // Reaching the end also sets failbit, so only bad() tells a real read error from a normal end.
    if (in.bad()) {
        return FileProblem(std::make_error_code(std::errc::io_error), file, false);
    }
    return text;
}

AppendOnlyFile::~AppendOnlyFile() {
    if (file_ != kNoFile) {
        CloseHandle(Handle(file_));
    }
}

Result<std::unique_ptr<AppendOnlyFile>> AppendOnlyFile::CreateNew(const fs::path& file, StorageFaults* faults,
                                                                  unsigned mode) {
    std::unique_ptr<AppendOnlyFile> result(new AppendOnlyFile());
    result->path_ = file;
    result->faults_ = faults;
    // Shared for reading only: no other instance can open it for writing, from its creation on.
    (void)mode; // the folder's access list is inherited
    // The share mode does the work of the POSIX lock and applies from the moment of creation, so
    // the file can be made under its final name without a temporary one.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        return FileProblem((err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS)
                               ? std::make_error_code(std::errc::file_exists)
                               : std::error_code(static_cast<int>(err), std::system_category()),
                           file, true);
    }
    result->file_ = reinterpret_cast<std::intptr_t>(h);
    if (faults != nullptr) {
        faults->Created(file);
    }
    SyncFolder(durable::FolderOf(file));
    return result;
}

bool AppendOnlyFile::CutBack() {
    HANDLE h = Handle(file_);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(committed_);
    // SetEndOfFile cuts at the current position, so the pointer has to be moved first.
    return SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
}

Status AppendOnlyFile::WriteDurably(std::string_view bytes) {
    HANDLE h = Handle(file_);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(committed_);
    // The handle is not in append mode, so the position is set for each write. With committed_ at
    // 120 the line starts at byte 120, wherever an earlier write left the pointer.
    Status written = SetFilePointerEx(h, at, nullptr, FILE_BEGIN)
                         ? WriteAll(h, bytes, faults_, path_)
                         : Status(FileProblem(LastSystemError(), path_, true));
    if (written && !FlushFileBuffers(h)) {
        written = FileProblem(LastSystemError(), path_, true);
    }
    return written;
}

RecoveryLock::~RecoveryLock() {
    if (file_ != kNoFile) {
        CloseHandle(Handle(file_));
    }
}

bool RecoveryLock::Hold(const fs::path& file) {
    // Not sharing write access fails while the owner still has the file open for writing.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    file_ = reinterpret_cast<std::intptr_t>(h);
    return true;
}

} // namespace telvor
