#pragma once
// A real file system that fills up: a tmpfs of 64 KiB mounted in a temporary folder.
// Mounting needs the right to (root); a test without it skips.

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/mount.h>
#include <sys/statvfs.h>

#include "support/storage_fixtures.h"

namespace telvor::testing {

class SmallDisk {
public:
    SmallDisk() {
        std::filesystem::create_directory(path_);
        if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
            problem_ = std::strerror(errno);
        }
    }
    ~SmallDisk() {
        if (problem_.empty()) {
            ::umount2(path_.c_str(), MNT_DETACH);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Empty when mounted; otherwise why not.
    const std::string& Problem() const { return problem_; }
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // Leaves about `bytes` free; false when fewer are free already.
    bool Fill(std::size_t bytes) {
        struct statvfs st {};
        if (::statvfs(path_.c_str(), &st) != 0) {
            return false;
        }
        const std::size_t free = static_cast<std::size_t>(st.f_bavail) * st.f_frsize;
        if (free <= bytes) {
            return false;
        }
        Spit(Filler(), std::string(free - bytes, 'x'));
        return true;
    }
    void Empty() { std::filesystem::remove(Filler()); }

private:
    std::filesystem::path Filler() const { return path_ / "filler"; }

    TempFolder dir_;
    std::filesystem::path path_ = dir_ / "disk";
    std::string problem_;
};

} // namespace telvor::testing
