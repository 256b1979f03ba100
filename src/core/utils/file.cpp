#include "core/utils/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

namespace stakeboard::utils {

namespace {

// Closes the descriptor on every path out of a scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    // Closes now and reports the result; close can be the first to see a failed write-back.
    int close() {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

std::string directoryOf(const std::string& path) {
    const std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

}  // namespace

std::string OsErrorText(std::string_view op, std::string_view path, int errnum) {
    return fmt::format("{} {}: {}", op, path, std::generic_category().message(errnum));
}

Result<bool> PathExists(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        return true;
    }
    if (errno == ENOENT) {
        return false;
    }
    return Fail(OsErrorText("stat", path, errno));
}

Status Mkdir(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);  // mode 0777, reduced by the umask
    if (ec) {
        return Fail(fmt::format("mkdir {}: {}", dir, ec.message()));
    }
    return {};
}

void CheckCreateDir(const std::string& dir) {
    Result<bool> exists = PathExists(dir);
    if (exists && !*exists) {
        (void)Mkdir(dir);
    }
}

Result<std::string> ReadFile(const std::string& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return Fail(OsErrorText("open", path, errno));
    }
    std::string content;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail(OsErrorText("read", path, errno));
        }
        if (n == 0) {
            return content;
        }
        content.append(buffer, static_cast<size_t>(n));
    }
}

Status SaveFile(const std::string& path, std::string_view bytes) {
    const std::string dir = directoryOf(path);
    CheckCreateDir(dir);

    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    const std::string temporary = fmt::format("{}.{}", path, seconds);

    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        return Fail(fmt::format("保存文件失败1:{}", OsErrorText("open", temporary, errno)));
    }
    // A write that fails half-way (a full disk, a size limit) leaves the old file as it was; the partial
    // temporary goes too.
    auto discard = [&temporary](std::string text) {
        ::unlink(temporary.c_str());
        return Fail(std::move(text));
    };
    // A leftover temporary file keeps its old mode through O_CREAT; the registry holds RPC passwords.
    if (::fchmod(fd.get(), 0600) != 0) {
        return discard(fmt::format("保存文件失败1:{}", OsErrorText("chmod", temporary, errno)));
    }
    if (int err = writeAll(fd.get(), bytes); err != 0) {
        return discard(fmt::format("保存文件失败2:{}", OsErrorText("write", temporary, err)));
    }
    if (::fsync(fd.get()) != 0) {
        return discard(fmt::format("保存文件失败2:{}", OsErrorText("sync", temporary, errno)));
    }
    if (fd.close() != 0) {
        return discard(fmt::format("保存文件失败2:{}", OsErrorText("close", temporary, errno)));
    }

    // rename(2) replaces the old file in one step: a reader or a crash sees the old file or the new one.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        return discard(fmt::format("保存文件失败5:{}", OsErrorText("rename", temporary, errno)));
    }

    // Make the rename itself durable. Some file systems cannot sync a directory (EINVAL); the rename
    // has still happened there.
    FileDescriptor dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() < 0) {
        return Fail(fmt::format("保存文件失败6:{}", OsErrorText("open", dir, errno)));
    }
    if (::fsync(dirFd.get()) != 0 && errno != EINVAL) {
        return Fail(fmt::format("保存文件失败6:{}", OsErrorText("sync", dir, errno)));
    }
    return {};
}

}  // namespace stakeboard::utils
