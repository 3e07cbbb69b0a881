#pragma once
// Files that survive a crash or a power cut: whole files replaced atomically
// and an append-only file whose every line is on the disk before Append returns.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace telvor {

// Paths are UTF-8 at every interface of the program.
std::filesystem::path PathFromUtf8(const std::string& utf8);
std::string PathToUtf8(const std::filesystem::path& path);

enum class ExistingFile { Replace, Keep };

// Writes `bytes` to a temporary file in the target's folder, syncs it, renames it
// into place and syncs the folder. With ExistingFile::Keep an existing target is
// left untouched and the call fails with std::errc::file_exists.
// `mode` is the POSIX permission of a new file (before the umask).
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes, ExistingFile existing,
                         std::error_code& ec, unsigned mode = 0666);

// Makes a rename or removal in `folder` durable (no-op where the system has no such call).
void SyncFolder(const std::filesystem::path& folder);

// Removes a file and syncs its folder.
bool RemoveDurably(const std::filesystem::path& file, std::error_code& ec);

bool ReadWholeFile(const std::filesystem::path& file, std::string& out, std::error_code& ec);

// An append-only file created for this process alone. While it is open it is
// locked, so another instance can tell a live file from one left by a crash.
class AppendOnlyFile {
public:
    ~AppendOnlyFile();
    AppendOnlyFile(const AppendOnlyFile&) = delete;
    AppendOnlyFile& operator=(const AppendOnlyFile&) = delete;

    // Fails with std::errc::file_exists when the name is taken.
    static std::unique_ptr<AppendOnlyFile> CreateNew(const std::filesystem::path& file, std::error_code& ec);

    // Writes the bytes and flushes them to the disk before returning.
    bool Append(std::string_view bytes, std::error_code& ec);
    const std::filesystem::path& Path() const { return path_; }

private:
    AppendOnlyFile() = default;
    std::filesystem::path path_;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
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
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

} // namespace telvor
