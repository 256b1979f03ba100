/*
 * Wraps the system calls needed around a database file: finding and making its folder, locking a
 * file against other processes, creating the database owner-only, judging the room left and
 * renaming a damaged file. The functions share no state; only the descriptor inside a held
 * FileLock outlives the call that opened it. Failures come back as values, mostly with the
 * system's own words.
 */
#include "store/store_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "core/utils/file.h"

namespace stakeboard::store {

std::string DefaultDataDirectory() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (data != nullptr && data[0] == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr ? home : "") + "/.local/share";
    }
    return base + "/network.vorn.stakeboard";
}

Status PrepareDirectory(const std::string& directory) {
    struct stat info {};
    if (::stat(directory.c_str(), &info) == 0) {
        // stat succeeded, so errno says nothing here and ENOTDIR is supplied by hand. stat follows
        // links, so a link to a folder passes.
        if (!S_ISDIR(info.st_mode)) {
            return Fail(utils::OsErrorText("mkdir", directory, ENOTDIR));
        }
        return {};
    }
    return utils::Mkdir(directory);
}

FileLock::~FileLock() {
    release();
}

bool FileLock::take(const std::string& path, LockFailure& failure, std::string& why) {
    // Dropped first, so a failed take leaves this object holding no lock at all.
    release();
    // O_CLOEXEC keeps programs started from this process from inheriting the descriptor, which
    // would hold the flock after release().
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        failure = LockFailure::Unwritable;
        why = utils::OsErrorText("open", path, errno);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        failure = error == EWOULDBLOCK ? LockFailure::Taken : LockFailure::Unwritable;
        why = utils::OsErrorText("flock", path, error);
        return false;
    }
    fd_ = fd;
    return true;
}

void FileLock::release() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

int CreateOwnerOnly(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return errno;
    }
    ::close(fd);
    return 0;
}

bool NoRoomFor(const std::string& path) {
    // Without a slash rfind gives npos, and npos + 1 is 0: "/a/b.db" yields "/a/", while "b.db"
    // yields "", read as "." below.
    const std::string directory = path.substr(0, path.rfind('/') + 1);
    struct statvfs disk {};
    if (::statvfs(directory.empty() ? "." : directory.c_str(), &disk) == 0 &&
        static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize < (uint64_t{4} << 20)) {
        return true;
    }
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return false;
    }
    // A file that is missing or cannot be examined counts as having room.
    for (const std::string& name : {path, path + "-wal"}) {
        struct stat info {};
        if (::stat(name.c_str(), &info) == 0 &&
            static_cast<uint64_t>(info.st_size) + (uint64_t{1} << 20) >= static_cast<uint64_t>(limit.rlim_cur)) {
            return true;
        }
    }
    return false;
}

Result<std::string> MoveAside(const std::string& path, int64_t now) {
    const time_t seconds = static_cast<time_t>(now);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    std::string target = path + ".damaged-" + stamp;
    for (int n = 2; ::access(target.c_str(), F_OK) == 0; ++n) {
        target = path + ".damaged-" + stamp + "-" + std::to_string(n);
    }
    if (::rename(path.c_str(), target.c_str()) != 0) {
        return Fail(utils::OsErrorText("rename", path, errno));
    }
    // The journals take the new name plus their suffix, since SQLite looks for them beside the
    // database under its name.
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::string from = path + suffix;
        if (::access(from.c_str(), F_OK) == 0 && ::rename(from.c_str(), (target + suffix).c_str()) != 0) {
            return Fail(utils::OsErrorText("rename", from, errno));
        }
    }
    return target;
}

}  // namespace stakeboard::store
