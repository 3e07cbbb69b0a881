#pragma once
// Files that survive a crash or a power cut: whole files replaced atomically
// and an append-only file whose every line is on the disk before Append returns.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "base/problem.h"

namespace telvor {

// Paths are UTF-8 at every interface of the program.
std::filesystem::path PathFromUtf8(const std::string& utf8);
std::string PathToUtf8(const std::filesystem::path& path);

// The problem of a failed operation on `file`, with the system's text as detail.
Problem FileProblem(const std::error_code& ec, const std::filesystem::path& file, bool writing);

// What stands between the storage and the disk. The program uses the disk as it
// is; tests inject faults to see what survives them.
class StorageFaults {
public:
    virtual ~StorageFaults() = default;
    // Before each write of `size` bytes: how many of them reach the file (fewer
    // makes a short write), or the error the write fails with (ec set).
    virtual std::size_t AllowWrite(std::size_t size, std::error_code& ec) {
        (void)ec;
        return size;
    }
    // A new append-only file exists but is neither locked nor under its name yet.
    virtual void Created(const std::filesystem::path& file) { (void)file; }
    // Use a named temporary file where the system could create an unnamed one.
    virtual bool NamedTemporaries() { return false; }
};

// A name beside `target` that no other writer in its folder picks: dot-prefixed so listings
// skip it, with the writer's process so that a start-up clean-up tells one a dead writer left.
std::filesystem::path TemporaryNameFor(const std::filesystem::path& target);

enum class ExistingFile { Replace, Keep };

// Writes `bytes` to a temporary file in the target's folder, syncs it, renames it
// into place and syncs the folder. With ExistingFile::Keep an existing target is
// left untouched and the call fails with ProblemCode::AlreadyExists.
// `mode` is the POSIX permission of a new file (before the umask); one that gives the
// group access is set exactly, and the file takes its folder's group: a folder shared
// with a group (a group the user is not in cannot be given: the file keeps the user's).
// On Windows the file takes its folder's access list.
Status WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes, ExistingFile existing,
                           unsigned mode = 0600, StorageFaults* faults = nullptr);

// A failed write of a file that may be new: FileMissing then means its folder, which it names.
Status NamingMissingFolder(Status written, const std::filesystem::path& file);

// Makes a rename or removal in `folder` durable (no-op where the system has no such call).
void SyncFolder(const std::filesystem::path& folder);

// Removes a file and syncs its folder.
Status RemoveDurably(const std::filesystem::path& file);

// A results file or a journal is a few hundred kilobytes; this bounds a wrong path.
inline constexpr std::size_t kMaxReadBytes = 64u * 1024u * 1024u;

// Reads a regular file whole. A folder, a FIFO or a device is refused
// (ProblemCode::NotRegularFile) without waiting on it; a file larger than
// `maxBytes` gives ProblemCode::TooLarge.
Result<std::string> ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes = kMaxReadBytes);

// Temporary files of saves that a killed process left in `folder` hold whole
// results: removes those no live process is writing. Returns how many went.
int RemoveAbandonedTemporaries(const std::filesystem::path& folder);

// An append-only file created for this process alone. It is locked before it
// appears under its name, so another instance can always tell a live file from
// one left by a crash. A line is written whole or not at all: a failed append
// is cut back before anything else is written.
class AppendOnlyFile {
public:
    ~AppendOnlyFile();
    AppendOnlyFile(const AppendOnlyFile&) = delete;
    AppendOnlyFile& operator=(const AppendOnlyFile&) = delete;

    // ProblemCode::AlreadyExists when the name is taken. `mode` as for WriteFileAtomically.
    static Result<std::unique_ptr<AppendOnlyFile>>
    CreateNew(const std::filesystem::path& file, StorageFaults* faults = nullptr, unsigned mode = 0600);

    // Writes the bytes and flushes them to the disk before returning.
    Status Append(std::string_view bytes);
    const std::filesystem::path& Path() const { return path_; }

private:
    AppendOnlyFile() = default;
    bool CutBack();
    // Puts the bytes down after the whole lines and flushes them to the disk.
    Status WriteDurably(std::string_view bytes);

    std::filesystem::path path_;
    StorageFaults* faults_ = nullptr;
    std::uint64_t committed_ = 0; // bytes of whole lines on the disk
    bool tornTail_ = false;       // a failed append left bytes after them
    std::intptr_t file_ = -1;     // its descriptor, or its HANDLE on Windows; -1: none
};

// Holds a file that a crashed process left behind while it is recovered.
// TryAcquire gives nullptr when a live process still holds the file open as an
// AppendOnlyFile, or when the file is gone.
class RecoveryLock {
public:
    ~RecoveryLock();
    RecoveryLock(const RecoveryLock&) = delete;
    RecoveryLock& operator=(const RecoveryLock&) = delete;
    static std::unique_ptr<RecoveryLock> TryAcquire(const std::filesystem::path& file);

private:
    RecoveryLock() = default;
    // Opens the file so that no live writer may hold it meanwhile: false when one does.
    bool Hold(const std::filesystem::path& file);

    std::intptr_t file_ = -1; // its descriptor, or its HANDLE on Windows; -1: none
};

} // namespace telvor
