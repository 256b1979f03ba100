#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "core/group_operations.h"
#include "core/registry.h"
#include "support/temp_dir.h"

namespace stakeboard {
namespace {

NodeManagement registryOf(const std::string& tag, int peers) {
    NodeManagement registry;
    registry.PeerGroup.push_back(std::make_shared<Group>(Group{"默认分组", true}));
    for (int i = 0; i < peers; ++i) {
        auto peer = std::make_shared<Peer>();
        peer->Group = "默认分组";
        peer->Name = tag + "-node-" + std::to_string(i);
        peer->Endpoint = "10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250) + ":9000";
        peer->RpcUser = "user";
        peer->RpcPwd = tag + "-password-" + std::to_string(i);
        registry.PeerList.push_back(peer);
    }
    return registry;
}

// A child process saves two registries in turn, as fast as it can, until it is killed at a random moment
// after a chosen number of its saves has finished (so the kills land at different points of the loop however
// slow the machine is). Whatever the moment, the file must hold one of the two documents, whole.
TEST(SaveCrashTest, KilledSaverLeavesTheOldOrTheNewFileWhole) {
    test::TempDir dir;
    PeerRecordFile = dir.file("configure.yaml");
    const NodeManagement first = registryOf("first", 400);
    const NodeManagement second = registryOf("second", 300);
    const std::string firstText = *EncodeNodeManagement(first);
    const std::string secondText = *EncodeNodeManagement(second);
    ASSERT_TRUE(first.Save());

    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> delayMicros(0, 30000);
    int sawFirst = 0;
    int sawSecond = 0;
    for (int round = 0; round < 40; ++round) {
        int saved[2];
        ASSERT_EQ(::pipe(saved), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(saved[0]);
            for (unsigned i = 0;; ++i) {
                (void)(i % 2 == 0 ? second : first).Save();
                (void)!::write(saved[1], "s", 1);  // one byte per finished save
            }
        }
        ::close(saved[1]);
        // 0 to 3 finished saves: the second document after an odd count, the first after an even one, and
        // either while the next save is under way.
        char byte = 0;
        for (int finished = 0; finished < round % 4; ++finished) {
            ASSERT_EQ(::read(saved[0], &byte, 1), 1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(saved[0]);  // only now: the child must not die of a closed pipe before the kill

        const std::string content = test::ReadTextFile(PeerRecordFile);
        const bool whole = content == firstText || content == secondText;
        ASSERT_TRUE(whole) << "round " << round << ": the file holds " << content.size() << " bytes";
        (content == firstText ? sawFirst : sawSecond)++;

        // The loader reads it too.
        ASSERT_TRUE(LoadNodeManagement()) << "round " << round;
    }
    // Both documents turn up, so the kills did land at different points of the saving loop.
    EXPECT_GT(sawFirst, 0);
    EXPECT_GT(sawSecond, 0);
    RecordProperty("first", sawFirst);
    RecordProperty("second", sawSecond);
}

// A child process whose files may not grow past 4 KiB (as on a full disk, the write stops half-way) adds a
// group to a 40 KB registry. The operation reports the failed write, and the old file is left byte for byte,
// with no partial temporary beside it.
TEST(SaveCrashTest, SaveFailingHalfWayKeepsTheOldFileWhole) {
    test::TempDir dir;
    PeerRecordFile = dir.file("configure.yaml");
    const NodeManagement first = registryOf("first", 400);
    ASSERT_TRUE(first.Save());
    const std::string before = test::ReadTextFile(PeerRecordFile);
    ASSERT_GT(before.size(), 8192u);

    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        ::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG instead of killing the process
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string message = "no error";
        if (Status loaded = LoadNodeManagement(); !loaded) {
            message = "load: " + loaded.error().message;
        } else if (Status added = PeerGroupAdd("新分组"); !added) {
            message = added.error().message;
        }
        (void)!::write(report[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string message;
    char buffer[512];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) {
        message.append(buffer, static_cast<size_t>(n));
    }
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    EXPECT_TRUE(message.starts_with("PeerGroupAdd Err:保存文件失败2:write ")) << message;
    EXPECT_NE(message.find("File too large"), std::string::npos) << message;
    EXPECT_EQ(test::ReadTextFile(PeerRecordFile), before);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++files;
    }
    EXPECT_EQ(files, 1u) << "a temporary was left beside the file";
}

// Saves write outside the registry lock, so two writers can reach the disk in either order; the file must
// still end with the later registry.
TEST(SaveCrashTest, EarlierTextReachingTheDiskLastDoesNotUndoALaterOne) {
    test::TempDir dir;
    PeerRecordFile = dir.file("configure.yaml");
    Result<PendingSave> earlier;
    Result<PendingSave> later;
    {
        std::lock_guard lock(registryLock);
        nodeManagement = registryOf("earlier", 2);
        earlier = PrepareSave();
        nodeManagement = registryOf("later", 3);
        later = PrepareSave();
    }
    ASSERT_TRUE(CommitSave(later));
    ASSERT_TRUE(CommitSave(earlier));
    EXPECT_EQ(test::ReadTextFile(PeerRecordFile), later->text);
    EXPECT_NE(later->text.find("later-node-2"), std::string::npos);
}

}  // namespace
}  // namespace stakeboard
