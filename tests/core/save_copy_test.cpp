// A save takes its copy of the registry under the lock and encodes it after letting go: what it writes is the
// registry as it stood when the save was prepared, whatever changed afterwards, and the text it writes is the
// one the whole registry encodes to.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/registry.h"
#include "support/temp_dir.h"

namespace stakeboard {
namespace {

std::shared_ptr<Peer> peerNamed(const std::string& name, const std::string& endpoint) {
    auto peer = std::make_shared<Peer>();
    peer->Group = "默认分组";
    peer->Name = name;
    peer->Endpoint = peer->Index = endpoint;
    peer->RpcUser = "user";
    peer->RpcPwd = "pwd";
    return peer;
}

TEST(SaveCopyTest, ChangesAfterThePreparedCopyDoNotReachItsText) {
    test::TempDir dir;
    PeerRecordFile = dir.file("configure.yaml");
    Result<PendingSave> pending;
    std::string expected;
    {
        MutexLock lock(registryLock);
        nodeManagement = NodeManagement{};
        nodeManagement.PeerGroup.push_back(std::make_shared<Group>(Group{"默认分组", true}));
        nodeManagement.PeerList.push_back(peerNamed("before", "10.0.0.1:80"));
        nodeManagement.AllNetwork->L1->Endpoint = "10.0.0.9:80";
        nodeManagement.Language = "en";
        expected = *EncodeNodeManagement(nodeManagement);
        pending = PrepareSave();
        // Changed after the copy, before the commit encodes it: none of this may reach the file.
        nodeManagement.PeerList.front()->Name = "after";
        nodeManagement.PeerList.push_back(peerNamed("added", "10.0.0.2:80"));
        nodeManagement.PeerGroup.front()->Show = false;
        nodeManagement.AllNetwork->L1->Endpoint = "10.0.0.8:80";
        nodeManagement.Language.reset();
    }
    ASSERT_TRUE(CommitSave(pending));
    EXPECT_EQ(test::ReadTextFile(PeerRecordFile), expected);
    EXPECT_EQ(pending->text, expected);
}

// Null records are left out of the copy instead of being followed.
TEST(SaveCopyTest, NullRecordsAreLeftOut) {
    NodeManagement registry;
    registry.PeerGroup = {nullptr, std::make_shared<Group>(Group{"默认分组", true})};
    registry.PeerList = {nullptr, peerNamed("a", "10.0.0.1:80")};
    registry.AllNetwork = nullptr;
    const StoredRegistry stored = StoredFields(registry);
    ASSERT_EQ(stored.groups.size(), 1u);
    ASSERT_EQ(stored.peers.size(), 1u);
    EXPECT_EQ(stored.peers.front().name, "a");
    EXPECT_EQ(stored.statisticsEndpoint, "");
}

}  // namespace
}  // namespace stakeboard
