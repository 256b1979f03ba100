/*
 * Ties an flock on a directory to the life of one open descriptor. Take opens the directory and
 * locks it, moving hands the descriptor on, and destroying the holder closes it.
 */
#include "core/utils/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/utils/file.h"

namespace stakeboard::utils {

DirectoryLock::~DirectoryLock() {
    if (fd_ >= 0) {
        ::close(fd_);  // closing the last descriptor lets go of the lock
    }
}

// The source is left at -1, so its destructor does not close the descriptor now owned here.
DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Result<DirectoryLock> DirectoryLock::Take(const std::string& dir) {
    // A failed existence check is not reported here; the open below meets the problem and names
    // it.
    if (Result<bool> exists = PathExists(dir); exists && !*exists) {
        if (Status made = Mkdir(dir); !made) {
            return std::unexpected(made.error());
        }
    }
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return Fail(OsErrorText("open", dir, errno));
    }
    // Owning the descriptor before flock means the failure returns below close it too.
    DirectoryLock lock(fd);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            //: %1: the console's configuration directory
            return Fail(QT_TRANSLATE_NOOP("CoreText", "配置目录 %1 正被另一个控制台使用"), dir);
        }
        return Fail(OsErrorText("flock", dir, errno));
    }
    return lock;
}

}  // namespace stakeboard::utils
