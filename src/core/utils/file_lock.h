#pragma once

#include <string>

#include "core/error.h"

namespace stakeboard::utils {

// An exclusive advisory lock (flock) on a directory, held while this object lives: how the console tells a
// script that its configuration is in use. The kernel lets go of it when the process ends in any way (a
// crash or SIGKILL included), so a lock is never left behind; it is the directory's, not the file's, so the
// renames that replace configure.yaml do not lose it. Taking it never waits. Any thread; not shared.
class DirectoryLock {
public:
    DirectoryLock() = default;
    ~DirectoryLock();
    DirectoryLock(DirectoryLock&& other) noexcept;
    DirectoryLock& operator=(DirectoryLock&& other) noexcept;
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    // Takes the lock on `dir`, creating the directory (owner-only) when it is missing. Refused at once, with
    // "配置目录 %1 正被另一个控制台使用", while another process holds it; with the system's error when the
    // directory cannot be made or opened.
    static Result<DirectoryLock> Take(const std::string& dir);

    bool held() const { return fd_ >= 0; }

private:
    explicit DirectoryLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace stakeboard::utils
