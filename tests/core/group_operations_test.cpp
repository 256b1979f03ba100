/*
 * Drives the group operations against the process-wide registry and the file it is saved to,
 * checking what stays in memory, what reaches the disk and which message a refusal carries. The
 * tests add groups through the operations and insert peers directly with InsertPeer, then read the
 * state back through PeerGroupNames, PeerGroupIsShow and groupOf. Where persistence matters, a
 * reload from PeerRecordFile replaces the in-memory state before the last checks. Because registry
 * and path are globals, a test counts on the reset in SetUp having run first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "core/group_operations.h"
#include "core/registry.h"
#include "support/registry_fixture.h"

namespace stakeboard {
namespace {

class GroupOperationsTest : public ::testing::Test {
protected:
    void SetUp() override { test::ResetRegistry(dir); }

    // Reloads the registry from its file, as a restart would.
    void restart() { ASSERT_TRUE(LoadNodeManagement()); }

    // Looks the peer up under registryLock and returns a copy of the group name, made before the
    // lock is released. An endpoint that is not registered makes at() throw, which fails the test.
    std::string groupOf(const std::string& endpoint) {
        std::lock_guard lock(registryLock);
        return nodeManagement.PeerMap.at(endpoint)->Group;
    }

    // Makes every later save fail at its first step.
    void breakSaving() {
        // "plain" becomes an ordinary file and is then used as a folder in the path, so nothing
        // can be created below it. The registry in memory is left as it was.
        test::WriteTextFile(dir.file("plain"), "x");
        PeerRecordFile = dir.file("plain/configure.yaml");
    }

    test::TempDir dir;
};

TEST_F(GroupOperationsTest, AddAppendsAShownGroupAndRefusesTakenNames) {
    ASSERT_TRUE(PeerGroupAdd("主网"));
    ASSERT_TRUE(PeerGroupAdd("Ａ"));  // full-width letters are other names
    ASSERT_TRUE(PeerGroupAdd("a"));
    ASSERT_TRUE(PeerGroupAdd("A"));
    // The three cover the default group, the first group added and the last one. "A" collides only
    // with itself: the full-width letter and the lower-case one were accepted beside it.
    for (const char* taken : {"默认分组", "主网", "A"}) {
        Status status = PeerGroupAdd(taken);
        ASSERT_FALSE(status) << taken;
        EXPECT_EQ(status.error().message, "分组名重复！");
    }
    restart();
    // Groups keep the order in which they were added, behind the default group at position 0; the
    // later tests rely on this when they pass positions.
    EXPECT_EQ(PeerGroupNames(), (std::vector<std::string>{"默认分组", "主网", "Ａ", "a", "A"}));
    EXPECT_TRUE(PeerGroupIsShow("主网"));
}

TEST_F(GroupOperationsTest, FailedSaveKeepsTheChangeInMemoryAndSaysSo) {
    breakSaving();
    Status added = PeerGroupAdd("g");
    ASSERT_FALSE(added);
    // rfind with start position 0 can match only at the beginning, so this is a "starts with"
    // check; the rest of the message depends on the system's error.
    EXPECT_EQ(added.error().message.rfind("PeerGroupAdd Err:保存文件失败1:", 0), 0u) << added.error().message;
    EXPECT_EQ(PeerGroupNames().back(), "g");

    // Builds on the unsaved change: "g" stands at position 1 although its save failed, becomes "h"
    // there, and is deleted from there next.
    Status renamed = PeerGroupUpdate(1, "h");
    ASSERT_FALSE(renamed);
    EXPECT_NE(renamed.error().message.find("保存文件失败1:"), std::string::npos);
    EXPECT_EQ(PeerGroupNames().back(), "h");

    Status deleted = PeerGroupDelete(1);
    ASSERT_FALSE(deleted);
    EXPECT_EQ(deleted.error().message.rfind("PeerGroupDelete Err:保存文件失败1:", 0), 0u);
    EXPECT_EQ(PeerGroupNames(), std::vector<std::string>{"默认分组"});

    // The outcome of this call is checked through what it prints, so stdout is captured around it.
    // The single line break counted below means that one failure gives one line.
    testing::internal::CaptureStdout();
    PeerGroupIsShowSet("默认分组", false);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("PeerGroupIsShowSet Err:保存文件失败1:", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
    EXPECT_FALSE(PeerGroupIsShow("默认分组"));
}

TEST_F(GroupOperationsTest, ShowFlagIsStoredAndUnknownNamesChangeNothing) {
    ASSERT_TRUE(PeerGroupAdd("g"));
    PeerGroupIsShowSet("g", false);
    restart();
    EXPECT_FALSE(PeerGroupIsShow("g"));
    EXPECT_TRUE(PeerGroupIsShow("默认分组"));
    EXPECT_FALSE(PeerGroupIsShow("nobody"));

    // With the file removed, a save would create it again, so its absence afterwards shows that
    // the unknown name caused none.
    std::filesystem::remove(PeerRecordFile);
    PeerGroupIsShowSet("nobody", true);
    EXPECT_FALSE(std::filesystem::exists(PeerRecordFile)) << "nothing changed, so nothing is saved";
}

TEST_F(GroupOperationsTest, DeleteMovesPeersIntoTheDefaultGroupWhichStays) {
    ASSERT_TRUE(PeerGroupAdd("g"));
    test::InsertPeer("a", "10.0.0.1:1", true, "g");
    test::InsertPeer("b", "10.0.0.2:1", false, "默认分组");

    // Position 0 is the default group; a refused deletion leaves "g" at position 1 for the next
    // call.
    Status refused = PeerGroupDelete(0);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "默认分组无法删除");

    ASSERT_TRUE(PeerGroupDelete(1));
    EXPECT_EQ(PeerGroupNames(), std::vector<std::string>{"默认分组"});
    EXPECT_EQ(groupOf("10.0.0.1:1"), "默认分组");
    // The check before the reload covers memory, the one after it covers the file: the peer's move
    // has to be saved together with the group's removal.
    restart();
    EXPECT_EQ(groupOf("10.0.0.1:1"), "默认分组");

    EXPECT_FALSE(PeerGroupDelete(5));  // no such position: refused, nothing breaks
}

TEST_F(GroupOperationsTest, RenameCarriesPeersAndRefusesTakenOrDefaultNames) {
    ASSERT_TRUE(PeerGroupAdd("g"));
    ASSERT_TRUE(PeerGroupAdd("h"));
    test::InsertPeer("a", "10.0.0.1:1", false, "g");
    test::InsertPeer("b", "10.0.0.2:1", false, "h");

    // The default name is taken as well, but it has a refusal of its own, so it must be recognised
    // before the general check for duplicates.
    Status toDefault = PeerGroupUpdate(1, "默认分组");
    ASSERT_FALSE(toDefault);
    EXPECT_EQ(toDefault.error().message, "默认分组无法修改！");
    Status toOther = PeerGroupUpdate(1, "h");
    ASSERT_FALSE(toOther);
    EXPECT_EQ(toOther.error().message, "分组名重复！");
    EXPECT_EQ(PeerGroupNames(), (std::vector<std::string>{"默认分组", "g", "h"}));
    EXPECT_EQ(groupOf("10.0.0.1:1"), "g");

    // A rename to the same name must not count the group itself as a duplicate.
    ASSERT_TRUE(PeerGroupUpdate(1, "g"));  // its own name
    ASSERT_TRUE(PeerGroupUpdate(1, "新组"));
    EXPECT_EQ(PeerGroupNames(), (std::vector<std::string>{"默认分组", "新组", "h"}));
    EXPECT_EQ(groupOf("10.0.0.1:1"), "新组");
    EXPECT_EQ(groupOf("10.0.0.2:1"), "h");
}

// The dialogs name the group the operator clicked; their operations run later on the save queue, after an
// earlier deletion may have moved every group behind it up by one. By name, each acts on the clicked group
// wherever it stands by then; a group gone meanwhile is refused and nothing changes.
TEST_F(GroupOperationsTest, RenameAndDeleteByNameFollowTheGroupAfterAnEarlierDeletion) {
    // Positions start as A 1, B 2, D 3. Once A is deleted, B is at 1 and D at 2, so a rename still
    // aimed at position 2 would hit D.
    for (const char* name : {"A", "B", "D"}) {
        ASSERT_TRUE(PeerGroupAdd(name));
    }
    test::InsertPeer("b", "10.0.0.2:1", false, "B");
    test::InsertPeer("d", "10.0.0.4:1", false, "D");
    // The operator clicks delete on A (position 1) and rename on B (position 2), in that order.
    ASSERT_TRUE(PeerGroupDelete(std::string("A")));
    // The explicit std::string selects the overload that takes a name rather than a position.
    ASSERT_TRUE(PeerGroupUpdate(std::string("B"), "C"));
    EXPECT_EQ(PeerGroupNames(), (std::vector<std::string>{"默认分组", "C", "D"})) << "D stands at position 2 now";
    EXPECT_EQ(groupOf("10.0.0.2:1"), "C");
    EXPECT_EQ(groupOf("10.0.0.4:1"), "D");

    // Asked for a group that is gone by the time the operation runs: refused, nothing changes.
    const std::string onDisk = test::ReadTextFile(PeerRecordFile);
    // Both calls run, left to right, while the list is built, before the first check. A was
    // deleted and B is now called C, so neither name exists any more.
    for (Status status : {PeerGroupUpdate(std::string("A"), "X"), PeerGroupDelete(std::string("B"))}) {
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error().message, "分组不存在");
    }
    EXPECT_EQ(PeerGroupNames(), (std::vector<std::string>{"默认分组", "C", "D"}));
    EXPECT_EQ(test::ReadTextFile(PeerRecordFile), onDisk);

    // The default group stays, by name as by position.
    for (Status status : {PeerGroupDelete(std::string("默认分组")), PeerGroupUpdate(std::string("默认分组"), "X")}) {
        ASSERT_FALSE(status);
    }
    EXPECT_EQ(PeerGroupNames(), (std::vector<std::string>{"默认分组", "C", "D"}));
    restart();
    EXPECT_EQ(PeerGroupNames(), (std::vector<std::string>{"默认分组", "C", "D"}));
}

TEST_F(GroupOperationsTest, ControlCharactersInANameAreRefused) {
    ASSERT_TRUE(PeerGroupAdd("g"));
    const std::string onDisk = test::ReadTextFile(PeerRecordFile);
    // The NUL case needs its explicit length, since a plain literal would end at "n". The last two
    // are control characters above ASCII, U+009B and U+0085, which take two bytes each in UTF-8,
    // so looking for bytes below 0x20 would miss them.
    const std::string names[] = {"a\rb",        "a\nb",         "\tg",    "g\x7F", std::string("n\0ul", 4),
                                 "\x1B[31mred", "\u009B31mred", "g\u0085"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Adding, renaming by position and renaming by name must all apply the same rule; a gap in
        // one of them would show in the names or the file compared below.
        for (Status status : {PeerGroupAdd(name), PeerGroupUpdate(1, name), PeerGroupUpdate(std::string("g"), name)}) {
            ASSERT_FALSE(status);
            EXPECT_EQ(status.error().message, "分组名不能包含控制字符");
        }
    }
    EXPECT_EQ(PeerGroupNames(), (std::vector<std::string>{"默认分组", "g"}));
    EXPECT_EQ(test::ReadTextFile(PeerRecordFile), onDisk);
}

TEST_F(GroupOperationsTest, NamesAreACopy) {
    std::vector<std::string> names = PeerGroupNames();
    EXPECT_EQ(names, std::vector<std::string>{"默认分组"});
    ASSERT_TRUE(PeerGroupAdd("later"));
    EXPECT_EQ(names.size(), 1u);
}

}  // namespace
}  // namespace stakeboard
