#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>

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

// A child process saves two registries in turn, as fast as it can, until it is killed at a random moment.
// Whatever the moment, the file must hold one of the two documents, whole.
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
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (unsigned i = 0;; ++i) {
                (void)(i % 2 == 0 ? second : first).Save();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);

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

}  // namespace
}  // namespace stakeboard
