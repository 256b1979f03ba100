#include "core/utils/file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

#include <fmt/format.h>

#include "core/log_line.h"
#include "core/utils/text.h"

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

// 16 random hexadecimal digits.
std::string randomSuffix() {
    uint64_t value = 0;
    if (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
        std::random_device device;
        value = (uint64_t{device()} << 32) ^ device();
    }
    return fmt::format("{:016x}", value);
}

// Creates a new owner-only file beside `path` under a name nobody can guess, and never through a link:
// whatever another process has put into the folder (a symbolic link to elsewhere, a file of its own) is
// never opened. Sets `name` to the last name tried; the descriptor, or -1 with errno set.
int openTemporary(const std::string& path, std::string& name) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        name = fmt::format("{}.{}.tmp", path, randomSuffix());
        const int fd = OpenNewFile(name);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;  // errno is EEXIST
}

}  // namespace

int OpenNewFile(const std::string& name) {
    return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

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
    // One component at a time, each owner-only: the folder holds a file of RPC passwords, and a folder
    // others can write to would let them plant names there.
    std::filesystem::path partial;
    for (const std::filesystem::path& component : std::filesystem::path(dir)) {
        partial /= component;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return Fail(OsErrorText("mkdir", partial.string(), errno));
        }
    }
    return {};
}

void CheckCreateDir(const std::string& dir) {
    Result<bool> exists = PathExists(dir);
    if (exists && !*exists) {
        (void)Mkdir(dir);
    }
}

namespace {
Result<std::string> readAll(int fd, const std::string& path, size_t limit) {
    std::string content;
    char buffer[64 * 1024];
    while (content.size() < limit) {
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - content.size()));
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
    return content;
}
}  // namespace

Result<std::string> ReadFile(const std::string& path, size_t limit) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return Fail(OsErrorText("open", path, errno));
    }
    return readAll(fd.get(), path, limit);
}

Result<FileWithMode> ReadFileWithMode(const std::string& path, size_t limit) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        return Fail(OsErrorText("open", path, errno));
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        return Fail(OsErrorText("stat", path, errno));
    }
    Result<std::string> content = readAll(fd.get(), path, limit);
    if (!content) {
        return std::unexpected(content.error());
    }
    return FileWithMode{std::move(*content), static_cast<uint32_t>(status.st_mode & 07777)};
}

Status SyncDirectory(const std::string& dir) {
    FileDescriptor dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() < 0) {
        return Fail(OsErrorText("open", dir, errno));
    }
    // Some file systems cannot sync a directory (EINVAL); the rename has still happened there.
    if (::fsync(dirFd.get()) != 0 && errno != EINVAL) {
        return Fail(OsErrorText("sync", dir, errno));
    }
    return {};
}

Status SaveFile(const std::string& path, std::string_view bytes) {
    const std::string dir = directoryOf(path);
    CheckCreateDir(dir);

    std::string temporary;
    FileDescriptor fd(openTemporary(path, temporary));
    if (fd.get() < 0) {
        //: The number names the step of the save that failed (1: opening the temporary file, 2: writing it,
        //: 5: putting it in place); %1: the system's own error text
        return Fail(QT_TRANSLATE_NOOP("CoreText", "保存文件失败1:%1"), OsErrorText("open", temporary, errno));
    }
    // A write that fails half-way (a full disk, a size limit) leaves the old file as it was; the partial
    // temporary goes too.
    auto discard = [&temporary](Error error) {
        ::unlink(temporary.c_str());
        return std::unexpected(std::move(error));
    };
    // The mode asked of open is reduced by the umask; the registry holds RPC passwords.
    if (::fchmod(fd.get(), 0600) != 0) {
        return discard(Text(QT_TRANSLATE_NOOP("CoreText", "保存文件失败1:%1"), OsErrorText("chmod", temporary, errno)));
    }
    if (int err = writeAll(fd.get(), bytes); err != 0) {
        return discard(Text(QT_TRANSLATE_NOOP("CoreText", "保存文件失败2:%1"), OsErrorText("write", temporary, err)));
    }
    if (::fsync(fd.get()) != 0) {
        return discard(Text(QT_TRANSLATE_NOOP("CoreText", "保存文件失败2:%1"), OsErrorText("sync", temporary, errno)));
    }
    if (fd.close() != 0) {
        return discard(Text(QT_TRANSLATE_NOOP("CoreText", "保存文件失败2:%1"), OsErrorText("close", temporary, errno)));
    }

    // rename(2) replaces the old file in one step: a reader or a crash sees the old file or the new one.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        return discard(
            Text(QT_TRANSLATE_NOOP("CoreText", "保存文件失败5:%1"), OsErrorText("rename", temporary, errno)));
    }

    // Make the rename itself durable. The new file is in place whatever comes of it, so a failure here is no
    // failed save: the operator hears of it on standard error.
    if (Status synced = SyncDirectory(dir); !synced) {
        const std::string line =
            FormatLogLine(fmt::format("配置文件已保存，但同步目录失败：{}", synced.error().message));
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    }
    return {};
}

bool IsYamlFileName(std::string_view path) {
    const auto endsWith = [path](std::string_view suffix) {
        return path.size() >= suffix.size() && EqualFoldAscii(path.substr(path.size() - suffix.size()), suffix);
    };
    return endsWith(".yaml") || endsWith(".yml");
}

}  // namespace stakeboard::utils
