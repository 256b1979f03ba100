#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "core/utils/file.h"
#include "support/temp_dir.h"

namespace stakeboard::utils {
namespace {

using test::ReadTextFile;
using test::TempDir;
using test::WriteTextFile;

mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The primitive the saver opens its temporary file with: a name that exists in any form, a link included,
// is never opened, so a link planted at that name never receives the registry.
TEST(SaveFileTest, NewFileIsNeverOpenedThroughAPlantedLink) {
    TempDir dir;
    const std::string victim = dir.file("victim");
    WriteTextFile(victim, "");
    const std::string planted = dir.file("configure.yaml.planted.tmp");
    const std::string dangling = dir.file("configure.yaml.dangling.tmp");
    ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("would-be-created").c_str(), dangling.c_str()), 0);
    for (const std::string& name : {planted, dangling}) {
        errno = 0;
        const int fd = OpenNewFile(name);
        EXPECT_EQ(fd, -1) << name;
        EXPECT_EQ(errno, EEXIST) << name;
        if (fd >= 0) {
            ::close(fd);
        }
    }
    EXPECT_EQ(ReadTextFile(victim), "");
    EXPECT_FALSE(std::filesystem::exists(dir.file("would-be-created")));

    const std::string fresh = dir.file("fresh");
    const mode_t old = ::umask(0);
    const int fd = OpenNewFile(fresh);
    ::umask(old);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(modeOf(fresh), 0600u);
}

// Links planted at every name the saver used to use (the file's name and the current second, this second and
// the next) and at the file itself: none of their targets receives a byte.
TEST(SaveFileTest, LinksAtPredictableNamesReceiveNothing) {
    TempDir dir;
    const std::string path = dir.file("configure.yaml");
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::vector<std::string> victims;
    for (const std::string& name : {path + "." + std::to_string(now), path + "." + std::to_string(now + 1), path}) {
        victims.push_back(dir.file("victim" + std::to_string(victims.size())));
        WriteTextFile(victims.back(), "");
        ASSERT_EQ(::symlink(victims.back().c_str(), name.c_str()), 0);
    }
    ASSERT_TRUE(SaveFile(path, "rpcpwd: secret\n"));
    for (const std::string& victim : victims) {
        EXPECT_EQ(ReadTextFile(victim), "") << victim;
    }
    // The link at the file's own name was replaced by the file, not followed.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
    EXPECT_EQ(ReadTextFile(path), "rpcpwd: secret\n");
}

// The temporary name is random: two saves never use the same one, and nothing about it can be known ahead.
TEST(SaveFileTest, TemporaryNamesAreRandom) {
    TempDir dir;
    const std::string path = dir.file("taken");
    std::filesystem::create_directories(dir.file("taken/inside"));  // the rename fails and names the file
    std::set<std::string> names;
    const std::regex shape(R"(保存文件失败5:rename (.*/taken\.[0-9a-f]{16}\.tmp): .*)");
    for (int i = 0; i < 3; ++i) {
        const Status status = SaveFile(path, "x");
        ASSERT_FALSE(status);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(status.error().message, match, shape)) << status.error().message;
        names.insert(match[1]);
        EXPECT_FALSE(std::filesystem::exists(match[1].str()));  // the failed save took it away
    }
    EXPECT_EQ(names.size(), 3u);
}

TEST(SaveFileTest, FolderIsOwnerOnlyAndFileOwnerOnlyWhateverTheMask) {
    TempDir dir;
    const std::string path = dir.file("config/network.vorn.stakeboard/configure.yaml");
    const mode_t old = ::umask(0);
    const Status saved = SaveFile(path, "x\n");
    ::umask(old);
    ASSERT_TRUE(saved) << saved.error().message;
    EXPECT_EQ(modeOf(dir.file("config")), 0700u);
    EXPECT_EQ(modeOf(dir.file("config/network.vorn.stakeboard")), 0700u);
    EXPECT_EQ(modeOf(path), 0600u);
}

// The rename has put the new file in place; only the folder cannot be flushed (here: it cannot be opened for
// reading, as a folder of mode 0300 cannot). The save has succeeded, and says what failed on standard error.
TEST(SaveFileTest, FolderSyncFailureAfterTheRenameIsASaveWithOneLineOnStandardError) {
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
    const std::string folder = dir.file("store");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "/configure.yaml";
    WriteTextFile(path, "old\n");
    const std::string errors = dir.file("stderr.txt");
    constexpr uid_t Nobody = 65534;
    if (::geteuid() == 0) {  // root reads any folder: the save runs as an ordinary user
        ASSERT_EQ(::chown(folder.c_str(), Nobody, Nobody), 0);
        ASSERT_EQ(::chown(path.c_str(), Nobody, Nobody), 0);
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0300), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(fd, STDERR_FILENO);
        if (::geteuid() == 0 && (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)) {
            ::_exit(3);
        }
        ::_exit(SaveFile(path, "new\n") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadTextFile(errors);
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    EXPECT_EQ(ReadTextFile(path), "new\n");
    const std::string line = ReadTextFile(errors);
    EXPECT_TRUE(std::regex_match(
        line,
        std::regex(
            R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} 配置文件已保存，但同步目录失败：open .*/store: Permission denied\n)")))
        << line;
}

}  // namespace
}  // namespace stakeboard::utils
