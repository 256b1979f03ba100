/*
 * Runs adding, editing, removing and switching of peers against the global registry, which keeps
 * every peer twice: in PeerList for the order and in PeerMap under its Index. A change is checked
 * first, then made in memory, then saved to PeerRecordFile. When the save fails, an add or edit
 * stays in memory while a removal is taken back. The tests load the file again to see what was
 * really stored; loading switches the peers off, so switch states are checked before it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "core/peer_operations.h"
#include "core/registry.h"
#include "support/registry_fixture.h"
#include "support/temp_dir.h"

namespace stakeboard {
namespace {

using namespace std::chrono_literals;

// Index has to equal Endpoint, since it is the key in PeerMap; a test that alters the endpoint
// afterwards must set both. The peer is made switched on, so that the change to off after a load
// can be seen.
std::shared_ptr<Peer> newPeer(const std::string& name, const std::string& endpoint) {
    auto peer = std::make_shared<Peer>();
    peer->Name = name;
    peer->Endpoint = endpoint;
    peer->Index = endpoint;
    peer->Group = "默认分组";
    peer->RpcUser = "user";
    peer->RpcPwd = "pass";
    peer->Actived = true;
    return peer;
}

class PeerOperationsTest : public ::testing::Test {
protected:
    void SetUp() override { test::ResetRegistry(dir); }

    // Copies the names in list order under registryLock, so the caller must not be holding it.
    std::vector<std::string> listNames() {
        std::lock_guard lock(registryLock);
        std::vector<std::string> names;
        for (const auto& peer : nodeManagement.PeerList) {
            names.push_back(peer->Name);
        }
        return names;
    }

    test::TempDir dir;
};

TEST_F(PeerOperationsTest, AddRefusesATakenEndpointOrNameAndSavesTheRest) {
    ASSERT_TRUE(PeerAdd(newPeer("a", "10.0.0.1:80")));
    // The name is free here and the address is free in the next attempt, so each refusal can have
    // only one cause.
    Status sameEndpoint = PeerAdd(newPeer("other", "10.0.0.1:80"));
    // error() may be read only from a failed status, which is why the check before it stops the
    // test.
    ASSERT_FALSE(sameEndpoint);
    EXPECT_EQ(sameEndpoint.error().message, "节点已存在");
    Status sameName = PeerAdd(newPeer("a", "10.0.0.2:80"));
    ASSERT_FALSE(sameName);
    EXPECT_EQ(sameName.error().message, "节点名称已存在");
    ASSERT_TRUE(PeerAdd(newPeer("A", "10.0.0.2:80")));  // case counts

    ASSERT_TRUE(LoadNodeManagement());
    EXPECT_EQ(listNames(), (std::vector<std::string>{"a", "A"}));
    EXPECT_FALSE(nodeManagement.PeerMap.at("10.0.0.1:80")->Actived) << "every peer starts switched off";
}

// Two texts of one address would be two peers polling one node, under two keys; the next start would refuse
// the file. Whatever the form lets through that the file could not take back is refused here too.
TEST_F(PeerOperationsTest, AddRefusesTheSameAddressWrittenDifferentlyAndTextsTheFileCannotKeep) {
    ASSERT_TRUE(PeerAdd(newPeer("a", "127.0.0.1:80")));
    struct Case {
        std::shared_ptr<Peer> peer;
        const char* error;
    };
    // Name and address are free, so only the user text can be the reason for a refusal.
    auto withUser = [](std::string user) {
        auto peer = newPeer("x", "10.0.0.9:80");
        peer->RpcUser = std::move(user);
        return peer;
    };
    const Case refusals[] = {
        {newPeer("b", "127.000.000.001:80"), "节点已存在"},
        {newPeer("b", "127.0.0.1"), "节点已存在"},
        {newPeer("b", "127.0.0.1:0080"), "节点已存在"},
        {newPeer("b", "u:p@127.0.0.1:81"), "节点地址无效：地址不能含有用户信息"},
        {newPeer("b", "127.0.0.1:81/x"), "节点地址无效：地址不能含有路径"},
        {newPeer("b", "0x7f.0.0.1:81"), "节点地址无效：IP地址格式错误"},
        {newPeer("b", "127.0.0.1:+81"), "节点地址无效：端口格式错误"},
        {newPeer("b\x7f", "127.0.0.2:80"), "节点配置不能包含控制字符"},
        {newPeer("b\u009b", "127.0.0.2:80"), "节点配置不能包含控制字符"},
        {withUser("u\r\nX: y"), "节点配置不能包含控制字符"},
        {withUser("u\xff"), "RPC用户名或密码含有无效字符"},
    };
    for (const Case& c : refusals) {
        Status status = PeerAdd(c.peer);
        ASSERT_FALSE(status) << c.peer->Endpoint;
        EXPECT_EQ(status.error().message, c.error) << c.peer->Endpoint;
    }
    EXPECT_EQ(listNames(), std::vector<std::string>{"a"});
    ASSERT_TRUE(PeerAdd(newPeer("b", "127.000.000.002:80")));  // padded, another address: kept as typed
    ASSERT_TRUE(LoadNodeManagement());
    // The key is the text as typed, not a shortened form of it, so lookups have to use the padded
    // address.
    EXPECT_TRUE(nodeManagement.PeerMap.contains("127.000.000.002:80"));
}

TEST_F(PeerOperationsTest, EditRefusesAnotherPeersAddressWrittenDifferentlyButNotItsOwn) {
    ASSERT_TRUE(PeerAdd(newPeer("a", "10.0.0.1:80")));
    ASSERT_TRUE(PeerAdd(newPeer("b", "10.0.0.2:80")));
    // The padded numbers are read as decimal: 010 is 10 and not the octal 8, which makes this the
    // address of "b".
    Status taken = PeerUpdate("10.0.0.1:80", *newPeer("a", "010.000.000.002:80"));
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().message, "节点不能重复！");
    Status invalid = PeerUpdate("10.0.0.1:80", *newPeer("a", "10.0.0.1:80/rpc"));
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error().message, "节点地址无效：地址不能含有路径");
    // A refused edit must leave the peer under its old key.
    EXPECT_TRUE(nodeManagement.PeerMap.contains("10.0.0.1:80"));

    ASSERT_TRUE(PeerUpdate("10.0.0.1:80", *newPeer("a", "010.000.000.001:80")));  // its own address, padded
    EXPECT_EQ(nodeManagement.PeerMap.at("010.000.000.001:80")->Name, "a");
    // Still two entries: the old key was replaced, not kept beside the new one.
    EXPECT_EQ(nodeManagement.PeerMap.size(), 2u);
}

TEST_F(PeerOperationsTest, FailedSavesKeepChangesInMemory) {
    // A plain file stands where the path needs a directory, so every save below fails.
    test::WriteTextFile(dir.file("plain"), "x");
    PeerRecordFile = dir.file("plain/configure.yaml");
    Status added = PeerAdd(newPeer("a", "10.0.0.1:80"));
    ASSERT_FALSE(added);
    // rfind with position 0 can match only at the start, so this checks the beginning of the
    // message and leaves the system's own wording after it open.
    EXPECT_EQ(added.error().message.rfind("PeerAddErr:保存文件失败1:", 0), 0u) << added.error().message;
    // The added peer stays in the registry although the file never got it.
    EXPECT_TRUE(nodeManagement.PeerMap.contains("10.0.0.1:80"));

    Peer values = *newPeer("b", "10.0.0.1:80");
    Status updated = PeerUpdate("10.0.0.1:80", values);
    ASSERT_FALSE(updated);
    EXPECT_NE(updated.error().message.find("保存文件失败1:"), std::string::npos);
    // The edit too stays in memory: the peer is already called "b".
    EXPECT_EQ(listNames(), std::vector<std::string>{"b"});

    Status removed = PeerRemove("10.0.0.1:80");
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error().message.rfind("PeerRemove Err :保存文件失败1:", 0), 0u) << removed.error().message;
    // The file still has the peer, so the registry keeps it as it was (see FailedRemovalPutsThePeerBack).
    EXPECT_EQ(listNames(), std::vector<std::string>{"b"});
    ASSERT_TRUE(nodeManagement.PeerMap.contains("10.0.0.1:80"));
    EXPECT_FALSE(nodeManagement.PeerMap.at("10.0.0.1:80")->IsDeleting);
}

// A removal whose save fails: the file still lists the peer, so the registry must too — at its place, switched
// as it was — or the page would lose a peer that cannot be added again ("节点已存在") nor removed. Once saving
// works again the same removal goes through.
TEST_F(PeerOperationsTest, FailedRemovalPutsThePeerBackAsTheFileHasIt) {
    ASSERT_TRUE(PeerAdd(newPeer("a", "10.0.0.1:80")));
    ASSERT_TRUE(PeerAdd(newPeer("b", "10.0.0.2:80")));
    ASSERT_TRUE(PeerAdd(newPeer("c", "10.0.0.3:80")));
    // One of the three is off, so the loop can tell a switch that was put back from one that was
    // simply turned on.
    SetActivedOff("10.0.0.3:80");
    const std::string goodFile = PeerRecordFile;
    const std::string onDisk = test::ReadTextFile(goodFile);
    // Keeps the record alive past its removal, so its switch can still be looked at in the last
    // line.
    std::shared_ptr<Peer> b = nodeManagement.PeerMap.at("10.0.0.2:80");

    test::WriteTextFile(dir.file("plain"), "x");
    PeerRecordFile = dir.file("plain/configure.yaml");
    // The middle, the last and the first peer in turn, since putting a record back at its place
    // differs for each of these positions.
    for (const char* index : {"10.0.0.2:80", "10.0.0.3:80", "10.0.0.1:80"}) {
        SCOPED_TRACE(index);
        std::shared_ptr<Peer> peer = nodeManagement.PeerMap.at(index);
        // Must be read before the removal, which switches the peer off first and has to restore
        // this value when the save fails.
        const bool wasOn = peer->Actived;
        Status removed = PeerRemove(index);
        ASSERT_FALSE(removed);
        EXPECT_EQ(removed.error().message.rfind("PeerRemove Err :保存文件失败1:", 0), 0u) << removed.error().message;
        EXPECT_EQ(listNames(), (std::vector<std::string>{"a", "b", "c"})) << "back at its place";
        EXPECT_EQ(nodeManagement.PeerMap.at(index), peer) << "the same record";
        EXPECT_EQ(peer->Actived, wasOn);
        EXPECT_FALSE(peer->IsDeleting);
        // "a" and "b" are on and "c" is off after each round, so a switch restored wrongly would
        // change the count.
        EXPECT_EQ(ListActived().size(), 2u);
    }
    // The name is new, so only the address can be what is taken.
    Status again = PeerAdd(newPeer("b2", "10.0.0.2:80"));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message, "节点已存在") << "still listed, so still taken";
    EXPECT_EQ(test::ReadTextFile(goodFile), onDisk);

    PeerRecordFile = goodFile;
    ASSERT_TRUE(PeerRemove("10.0.0.2:80"));
    EXPECT_EQ(listNames(), (std::vector<std::string>{"a", "c"}));
    EXPECT_FALSE(nodeManagement.PeerMap.contains("10.0.0.2:80"));
    // Loading shows that the successful removal reached the file as well as the memory.
    ASSERT_TRUE(LoadNodeManagement());
    EXPECT_EQ(listNames(), (std::vector<std::string>{"a", "c"}));
    // The record is in neither the list nor the map any more. It stays switched off, which tells
    // anyone still holding it that the peer is gone.
    EXPECT_FALSE(b->Actived);
}

// Whatever form let it through, a control character never reaches the registry or its file: it would end
// up raw in a request header (the credentials) or make the file unreadable to standard YAML readers.
TEST_F(PeerOperationsTest, ControlCharactersAreRefusedInEveryStoredText) {
    ASSERT_TRUE(PeerAdd(newPeer("a", "10.0.0.1:80")));
    const std::string onDisk = test::ReadTextFile(PeerRecordFile);
    using Field = std::string Peer::*;
    // Pointers to members let one loop put the same character into each of the five texts.
    const std::pair<const char*, Field> fields[] = {
        {"Name", &Peer::Name},       {"Group", &Peer::Group},   {"Endpoint", &Peer::Endpoint},
        {"RpcUser", &Peer::RpcUser}, {"RpcPwd", &Peer::RpcPwd},
    };
    // The zero byte needs the count constructor: a string made from the literal "\0" would end
    // before it and be empty. Added to a field, it would then change nothing and the peer would be
    // accepted.
    const std::string controls[] = {"\r", "\n", "\r\nX-Injected: 1", "\t", "\x7F", std::string(1, '\0'), "\x1B[2J"};
    for (const std::string& control : controls) {
        for (const auto& [label, field] : fields) {
            SCOPED_TRACE(std::string(label) + " with byte " + std::to_string(static_cast<int>(control[0])));
            auto peer = newPeer("n", "10.0.0.2:80");
            (*peer).*field += control;
            // Index has to follow the changed endpoint, as the two are the same text.
            if (field == &Peer::Endpoint) {
                peer->Index = peer->Endpoint;
            }
            Status added = PeerAdd(peer);
            ASSERT_FALSE(added);
            // The same message for the endpoint too: control characters are looked for before the
            // address is parsed, otherwise this would be an invalid address.
            EXPECT_EQ(added.error().message, "节点配置不能包含控制字符");

            // An edit must refuse what an add refuses; the rest of the values are the peer's own,
            // so nothing else can be wrong.
            Peer values = *newPeer("a", "10.0.0.1:80");
            values.*field += control;
            if (field == &Peer::Endpoint) {
                values.Index = values.Endpoint;
            }
            Status updated = PeerUpdate("10.0.0.1:80", values);
            ASSERT_FALSE(updated);
            EXPECT_EQ(updated.error().message, "节点配置不能包含控制字符");
        }
    }
    EXPECT_EQ(listNames(), std::vector<std::string>{"a"});
    EXPECT_EQ(nodeManagement.PeerMap.size(), 1u);
    EXPECT_EQ(nodeManagement.PeerMap.at("10.0.0.1:80")->RpcPwd, "pass");
    // Seven texts in five fields, each tried as an add and as an edit, make 70 refusals, and none
    // of them may touch the file.
    EXPECT_EQ(test::ReadTextFile(PeerRecordFile), onDisk) << "nothing was saved";
}

TEST_F(PeerOperationsTest, EditChecksBeforeChangingAnything) {
    ASSERT_TRUE(PeerAdd(newPeer("a", "10.0.0.1:80")));
    ASSERT_TRUE(PeerAdd(newPeer("b", "10.0.0.2:80")));
    struct Case {
        const char* id;
        const char* name;
        const char* endpoint;
        const char* error;
    };
    // An unknown id, the name of another peer, the address of another peer. The last keeps the
    // peer's own name, so the name check passes and the address check has to catch it.
    const Case refusals[] = {
        {"10.0.0.9:80", "x", "10.0.0.9:80", "节点不存在1！"},
        {"10.0.0.1:80", "b", "10.0.0.1:80", "节点名称已存在"},
        {"10.0.0.1:80", "a", "10.0.0.2:80", "节点不能重复！"},
    };
    for (const Case& c : refusals) {
        Status status = PeerUpdate(c.id, *newPeer(c.name, c.endpoint));
        ASSERT_FALSE(status) << c.error;
        EXPECT_EQ(status.error().message, c.error);
    }
    // Neither peer may be half changed, for example renamed before its address was refused.
    EXPECT_EQ(listNames(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(nodeManagement.PeerMap.at("10.0.0.2:80")->Name, "b");
    EXPECT_EQ(nodeManagement.PeerMap.size(), 2u);

    ASSERT_TRUE(PeerUpdate("10.0.0.1:80", *newPeer("a", "10.0.0.1:80")));  // nothing changed: still saved
}

TEST_F(PeerOperationsTest, EditOfTheEndpointRekeysTheSameRecordWithFreshLiveData) {
    ASSERT_TRUE(PeerAdd(newPeer("a", "10.0.0.1:80")));
    ASSERT_TRUE(PeerAdd(newPeer("b", "10.0.0.2:80")));
    // Held to show that the edit changes this very record and does not put a new one in its place.
    std::shared_ptr<Peer> record = nodeManagement.PeerMap.at("10.0.0.1:80");
    record->PeerData->Online = true;
    record->PeerData->BlockHeight = 99;
    // newPeer leaves the switch on in the values passed to the edit, so turning the record off
    // shows that an edit does not copy the switch.
    SetActivedOff("10.0.0.1:80");
    const std::shared_ptr<PeerData> oldData = record->PeerData;

    Peer values = *newPeer("renamed", "10.0.0.3:81");
    values.RpcPwd = "new-pass";
    ASSERT_TRUE(PeerUpdate("10.0.0.1:80", values));
    EXPECT_FALSE(nodeManagement.PeerMap.contains("10.0.0.1:80"));
    ASSERT_EQ(nodeManagement.PeerMap.at("10.0.0.3:81"), record);
    EXPECT_EQ(record->Index, "10.0.0.3:81");
    EXPECT_EQ(record->Endpoint, "10.0.0.3:81");
    EXPECT_EQ(record->RpcPwd, "new-pass");
    EXPECT_FALSE(record->Actived) << "the switch stays as it was";
    // The live data is a new object, not the old one cleared. Whoever still holds the old one
    // writes to it without touching the figures of the new address.
    EXPECT_NE(record->PeerData, oldData);
    EXPECT_EQ(record->PeerData->BlockHeight, 0u);
    EXPECT_EQ(listNames(), (std::vector<std::string>{"renamed", "b"}));

    // Same endpoint: the live data stays.
    record->PeerData->BlockHeight = 7;
    // The id is now the new key, as the first edit moved the record there. Only the name and the
    // password differ, so the block height of 7 must survive.
    ASSERT_TRUE(PeerUpdate("10.0.0.3:81", *newPeer("again", "10.0.0.3:81")));
    EXPECT_EQ(record->PeerData->BlockHeight, 7u);
}

TEST_F(PeerOperationsTest, RemoveSwitchesOffAtOnceAndTakesAboutASecond) {
    ASSERT_TRUE(PeerAdd(newPeer("a", "10.0.0.1:80")));
    ASSERT_TRUE(PeerAdd(newPeer("b", "10.0.0.2:80")));
    // Atomic, because the removing thread writes it while this one reads it.
    std::atomic<bool> done{false};
    const auto start = std::chrono::steady_clock::now();
    // Captures by reference, so the thread has to be joined before the test's locals end.
    std::thread remover([&] {
        EXPECT_TRUE(PeerRemove("10.0.0.1:80"));
        done = true;
    });
    // Long enough for the removal to have begun and far short of its full second, so the checks
    // below fall in between.
    std::this_thread::sleep_for(200ms);
    const auto active = ListActived();
    ASSERT_EQ(active.size(), 1u) << "the poller already skips the peer being removed";
    EXPECT_EQ(active[0]->Name, "b");
    // The peer is already switched off, but the removal has not returned yet.
    EXPECT_FALSE(done);
    remover.join();
    // Only a lower limit: a slow machine may take longer without failing the test.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1000ms);
    EXPECT_EQ(listNames(), std::vector<std::string>{"b"});
    EXPECT_FALSE(nodeManagement.PeerMap.contains("10.0.0.1:80"));

    // Once removed, the address is unknown, so a second removal is an error and not a silent
    // success.
    Status again = PeerRemove("10.0.0.1:80");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message, "节点不存在！");
    ASSERT_TRUE(LoadNodeManagement());
    EXPECT_EQ(listNames(), std::vector<std::string>{"b"});
}

TEST_F(PeerOperationsTest, SwitchesAndTheUpdatesWriteBack) {
    auto a = test::InsertPeer("a", "10.0.0.1:80", false);
    auto b = test::InsertPeer("b", "10.0.0.2:80", false);
    // Both peers were put in switched off, so the list of active ones starts empty.
    EXPECT_TRUE(ListActived().empty());

    SetActivedOn("10.0.0.1:80");
    // An unknown id is ignored: the count below stays at one.
    SetActivedOn("nobody");
    ASSERT_EQ(ListActived().size(), 1u);

    // Stands in for a poll that succeeded, so that switching off has something to clear.
    a->PeerData->Online = true;
    SetActivedOff("10.0.0.1:80");
    EXPECT_FALSE(a->Actived);
    EXPECT_FALSE(a->PeerData->Online) << "offline at once, before any poll";

    // An update that finishes after its peer was switched off does not switch it on again.
    SetActived(a);
    EXPECT_FALSE(a->Actived);
    SetActivedOn("10.0.0.2:80");
    SetActived(b);
    // The same call on a peer that is on leaves it on, so it follows the switch and does not set
    // it.
    EXPECT_TRUE(b->Actived);
}

TEST_F(PeerOperationsTest, LateUpdateOfARemovedPeerLeavesTheNewPeerAtItsEndpoint) {
    // The pointer outlives the removal, as it would for an update that was still running when its
    // peer was removed.
    auto old = test::InsertPeer("old", "10.0.0.1:80", true);
    ASSERT_TRUE(PeerRemove("10.0.0.1:80"));
    // The same address gives the same key, so a write-back that went by the key alone would hit
    // the new peer.
    ASSERT_TRUE(PeerAdd(newPeer("new", "10.0.0.1:80")));
    // The removed record's update ends now.
    SetActived(old);
    std::lock_guard lock(registryLock);
    const auto found = nodeManagement.PeerMap.find("10.0.0.1:80");
    ASSERT_NE(found, nodeManagement.PeerMap.end());
    EXPECT_EQ(found->second->Name, "new");
    EXPECT_EQ(nodeManagement.PeerList.size(), 1u);
    // List and map have to share one record; with two copies, a change made through one would not
    // show in the other.
    EXPECT_EQ(nodeManagement.PeerList.front(), found->second);
}

}  // namespace
}  // namespace stakeboard
