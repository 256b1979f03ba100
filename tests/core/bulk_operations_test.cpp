// Work on a thousand selected peers at once: one hold of the lock, one save, everything back when it fails.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/bulk_operations.h"
#include "core/registry.h"
#include "support/registry_fixture.h"
#include "support/temp_dir.h"

namespace stakeboard {
namespace {

// Checks bulk switching, moving and removing on a registry of 1,200 peers, of which the first
// 1,000 are selected. The fixture fills the shared nodeManagement and stores it once, so the tests
// can count later saves against that state and reload it from the file. One test follows the
// successful path through memory and disk; the other makes saving impossible and expects the list,
// the map and the stored file as they were.
class BulkOperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ResetRegistry(dir);
        std::lock_guard lock(registryLock);
        // PeersMove refuses a group that does not exist, so the target must be here before a test
        // moves peers.
        nodeManagement.PeerGroup.push_back(std::make_shared<Group>(Group{"备用", true}));
    }

    // 1,200 peers, every third switched on; the selection is the first 1,000.
    std::vector<std::string> fleet() {
        std::vector<std::string> selected;
        for (int i = 0; i < 1200; ++i) {
            const std::string endpoint = "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250) + ":80";
            test::InsertPeer("节点" + std::to_string(i), endpoint, i % 3 == 0);
            if (i < 1000) {
                selected.push_back(endpoint);
            }
        }
        std::lock_guard lock(registryLock);
        EXPECT_TRUE(nodeManagement.Save());
        return selected;
    }

    static std::vector<std::string> listed() {
        std::lock_guard lock(registryLock);
        std::vector<std::string> out;
        for (const auto& peer : nodeManagement.PeerList) {
            // Order, group and both flags go into the text, so comparing two lists also catches a
            // peer put back at the wrong place.
            out.push_back(peer->Name + "@" + peer->Group + (peer->Actived ? "+" : "") + (peer->IsDeleting ? "~" : ""));
        }
        return out;
    }

    void breakSaves() {
        // "plain" is a regular file, so no path beneath it can be created and a save there must
        // fail.
        test::WriteTextFile(dir.file("plain"), "x");
        PeerRecordFile = dir.file("plain/configure.yaml");
    }

    test::TempDir dir;
};

TEST_F(BulkOperationsTest, SwitchMovesAndRemovesAThousandInOneSaveEach) {
    const std::vector<std::string> selected = fleet();
    // Read after fleet(), whose own save must not count.
    uint64_t saves = CommittedSaves();

    // The count covers the whole selection, including the 334 peers that were already on.
    EXPECT_EQ(SetActivedMany(selected, true), 1000u);
    EXPECT_EQ(CommittedSaves(), saves) << "the switch is not stored";
    {
        std::lock_guard lock(registryLock);
        EXPECT_TRUE(nodeManagement.PeerMap.at("10.0.3.249:80")->Actived);
        EXPECT_FALSE(nodeManagement.PeerMap.at("10.0.4.1:80")->Actived) << "outside the selection";
        // Set by hand so that switching off has an online state to clear.
        nodeManagement.PeerMap.at("10.0.0.5:80")->PeerData->Online = true;
    }
    EXPECT_EQ(SetActivedMany(selected, false), 1000u);
    {
        std::lock_guard lock(registryLock);
        EXPECT_FALSE(nodeManagement.PeerMap.at("10.0.0.5:80")->PeerData->Online);
        EXPECT_TRUE(nodeManagement.PeerMap.at("10.0.4.2:80")->Actived) << "1,002 is a multiple of 3";
    }

    ASSERT_TRUE(PeersMove(selected, "备用"));
    EXPECT_EQ(CommittedSaves(), ++saves);
    EXPECT_EQ(PeersMove(selected, "无此分组").error().message, "分组不存在");
    // Reloading makes the list below show what the file holds, not what memory kept.
    ASSERT_TRUE(LoadNodeManagement());
    std::vector<std::string> now = listed();
    EXPECT_EQ(now[999], "节点999@备用");
    EXPECT_EQ(now[1000], "节点1000@默认分组");

    Result<size_t> removed = PeersRemove(selected);
    ASSERT_TRUE(removed) << removed.error().message;
    EXPECT_EQ(*removed, 1000u);
    // One more than after the move, so the refused move in between saved nothing.
    EXPECT_EQ(CommittedSaves(), ++saves);
    ASSERT_TRUE(LoadNodeManagement());
    now = listed();
    ASSERT_EQ(now.size(), 200u);
    EXPECT_EQ(now.front(), "节点1000@默认分组");
    std::lock_guard lock(registryLock);
    EXPECT_EQ(nodeManagement.PeerMap.size(), 200u);
}

TEST_F(BulkOperationsTest, AFailedSavePutsEveryPeerBack) {
    const std::vector<std::string> selected = fleet();
    const std::string onDisk = test::ReadTextFile(PeerRecordFile);
    // breakSaves() redirects PeerRecordFile, so the path of the intact file is kept first.
    const std::string goodFile = PeerRecordFile;
    const std::vector<std::string> before = listed();
    breakSaves();

    Status moved = PeersMove(selected, "备用");
    ASSERT_FALSE(moved);
    EXPECT_NE(moved.error().message.find("保存文件失败"), std::string::npos) << moved.error().message;
    EXPECT_EQ(listed(), before);

    Result<size_t> removed = PeersRemove(selected);
    ASSERT_FALSE(removed);
    EXPECT_EQ(listed(), before) << "at their places, switched as before, not being deleted";
    {
        std::lock_guard lock(registryLock);
        // listed() reads only PeerList; the map has to be checked separately.
        EXPECT_EQ(nodeManagement.PeerMap.size(), 1200u);
    }
    EXPECT_EQ(test::ReadTextFile(goodFile), onDisk);
}

}  // namespace
}  // namespace stakeboard
