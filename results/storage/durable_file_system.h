#pragma once
// What durable files ask of the operating system, for durable_file.cpp alone: each platform
// answers in a file of its own (durable_file_posix.cpp, durable_file_win32.cpp), and the build
// takes the one for its platform.

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace telvor::durable {

// An AppendOnlyFile or a RecoveryLock that holds no file.
inline constexpr std::intptr_t kNoFile = -1;

// The error of the system call that has just failed.
std::error_code LastSystemError();

// A write refused for the user's disk quota: the disk is full for them.
bool OverQuota(const std::error_code& ec);

// This process, as the names of its temporary files carry it.
unsigned long ProcessId();

// The folder of `file`; "." for a bare name (durable_file.cpp).
std::filesystem::path FolderOf(const std::filesystem::path& file);

// Removes a temporary file that the process `writer` left, unless a live process may still
// be writing it. True when it went.
bool RemoveAbandonedTemporary(const std::filesystem::path& temp, long writer);

} // namespace telvor::durable
