// Judging imported rows against the registry and adding them with one save (the add form's own checks are
// the window's: tests/ui/import_test.cpp runs them on a table of rows).
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/peer_import.h"
#include "core/registry.h"
#include "support/registry_fixture.h"
#include "support/temp_dir.h"

namespace stakeboard {
namespace {

ImportRow row(int line, std::string name, std::string group, std::string endpoint, std::string user = "u",
              std::string pwd = "p") {
    ImportRow r;
    r.line = line;
    r.name = std::move(name);
    r.group = std::move(group);
    r.endpoint = std::move(endpoint);
    r.rpcUser = std::move(user);
    r.rpcPwd = std::move(pwd);
    return r;
}

// "N" new, "D<existing name>" duplicate, "R<reason>" refused.
std::vector<std::string> verdicts(const std::vector<JudgedRow>& rows) {
    std::vector<std::string> out;
    for (const JudgedRow& judged : rows) {
        // A verdict outside these three would add nothing, and the shorter list would then fail
        // the comparison.
        switch (judged.verdict) {
        case ImportVerdict::New:
            out.push_back("N");
            break;
        case ImportVerdict::Duplicate:
            out.push_back("D" + judged.existingName);
            break;
        case ImportVerdict::Refused:
            out.push_back("R" + judged.reason.message);
            break;
        }
    }
    return out;
}

// Starts with one peer switched on and one off, already saved, so a test can compare the file
// before and after an import.
class PeerImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ResetRegistry(dir);
        test::InsertPeer("已有", "10.0.0.1:80", true);
        test::InsertPeer("另一个", "10.0.0.2:80", false);
        std::lock_guard lock(registryLock);
        ASSERT_TRUE(nodeManagement.Save());
    }

    // Packs name, group and switch into one text, "+" meaning switched on, so a single comparison
    // also covers the order of the list.
    static std::vector<std::string> names() {
        std::lock_guard lock(registryLock);
        std::vector<std::string> out;
        for (const auto& peer : nodeManagement.PeerList) {
            out.push_back(peer->Name + "@" + peer->Group + (peer->Actived ? "+" : ""));
        }
        return out;
    }

    std::vector<ImportRow> mixed() const {
        ImportRow misread = row(9, "坏行", "", "10.0.0.9:80");
        // A row that could not be read arrives with its reason already set, and the judging must
        // pass that reason on unchanged.
        misread.refused = Error(std::string("该行有 4 个字段，表头有 5 列"));
        return {
            row(2, "新甲", "", "10.0.0.3:80"),
            row(3, "重复写法不同", "主网", "010.000.000.001:80"),
            row(4, "坏地址", "", "10.0.0.4:80/rpc"),
            row(5, "控制\x1b", "", "10.0.0.5:80"),
            row(6, "新乙", "新分组", "10.0.0.6:80"),
            row(7, "新甲", "", "10.0.0.7:80"),      // the name an earlier row took
            row(8, "又一个", "", "10.0.0.6:0080"),  // the address an earlier row took
            misread,
            row(10, "凭据", "", "10.0.0.10:80", "u", "p\xEF\xB7\x90"),  // a noncharacter the file cannot keep
            row(11, "分组坏", "g\x7f", "10.0.0.11:80"),
            row(12, "另一个", "", "10.0.0.12:80"),  // a name the registry holds
        };
    }

    test::TempDir dir;
};

TEST_F(PeerImportTest, EachRowIsJudgedAgainstTheRegistryAndTheRowsBeforeIt) {
    // An address the registry holds makes a duplicate, but one taken by an earlier row makes a
    // refusal: compare the second entry with the seventh.
    const std::vector<std::string> expected = {
        "N",
        "D已有",
        "R节点地址无效：地址不能含有路径",
        "R节点配置不能包含控制字符",
        "N",
        "R节点名称已存在",
        "R节点已存在",
        "R该行有 4 个字段，表头有 5 列",
        "RRPC用户名或密码含有无效字符",
        "R分组名不能包含控制字符",
        "R节点名称已存在",
    };
    EXPECT_EQ(verdicts(JudgeImport(mixed(), {}, nullptr)), expected);
    // The form's refusal comes first and stands as it says.
    const auto form = [](const ImportRow& r) -> std::optional<Error> {
        return r.line == 2 ? std::optional<Error>(std::string("名称：不能为空")) : std::nullopt;
    };
    EXPECT_EQ(verdicts(JudgeImport(mixed(), {}, form)).front(), "R名称：不能为空");
    // A duplicate to be updated may not take another peer's name.
    const std::vector<ImportRow> rename = {row(2, "另一个", "", "10.0.0.1:80"), row(3, "新名", "", "10.0.0.2:80")};
    // The options are the chosen group (empty: the row's own), whether duplicates are updated, and
    // whether peers are switched on. The first row would give "已有" the name of "另一个" and is
    // refused; the second is a plain rename, reported under the name the peer still has.
    EXPECT_EQ(verdicts(JudgeImport(rename, {"", true, false}, nullptr)),
              (std::vector<std::string>{"R节点名称已存在", "D另一个"}));
}

TEST_F(PeerImportTest, OneSaveAddsTheNewRowsSwitchedOffCreatesGroupsAndSkipsDuplicates) {
    const uint64_t saves = CommittedSaves();
    Result<ImportOutcome> outcome = ApplyImport(mixed(), {}, nullptr);
    ASSERT_TRUE(outcome) << outcome.error().message;
    // Two peers and a new group go in with a single save, not one save per row.
    EXPECT_EQ(CommittedSaves(), saves + 1);
    EXPECT_EQ(outcome->added, 2u);
    EXPECT_EQ(outcome->skipped, 1u);
    EXPECT_EQ(outcome->updated, 0u);
    // The counts add up to the eleven rows: 2 added, 1 skipped, 8 refused.
    EXPECT_EQ(outcome->refused, 8u);
    // Only a row that is added brings its group along: "主网" from the skipped duplicate is not
    // created.
    EXPECT_EQ(outcome->createdGroups, std::vector<std::string>{"新分组"});
    EXPECT_EQ(names(), (std::vector<std::string>{"已有@默认分组+", "另一个@默认分组", "新甲@默认分组", "新乙@新分组"}));

    ASSERT_TRUE(LoadNodeManagement());
    // The "+" of "已有" is gone, because loading leaves peers switched off.
    EXPECT_EQ(names(), (std::vector<std::string>{"已有@默认分组", "另一个@默认分组", "新甲@默认分组", "新乙@新分组"}));
    std::lock_guard lock(registryLock);
    ASSERT_EQ(nodeManagement.PeerGroup.size(), 2u);
    EXPECT_TRUE(nodeManagement.PeerGroup[1]->Show);
}

TEST_F(PeerImportTest, ChosenGroupUpdatesAndSwitchOnApply) {
    // The first row is "已有" with its port written 0080, so it counts as an update. The groups x
    // and y must lose to the chosen one.
    const std::vector<ImportRow> rows = {row(2, "改名", "x", "10.0.0.1:0080", "nu", "np"),
                                         row(3, "新", "y", "10.0.0.3:80")};
    Result<ImportOutcome> outcome = ApplyImport(rows, {"备用", true, true}, nullptr);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->updated, 1u);
    // Both rows go to the chosen group, yet it is created and reported once.
    EXPECT_EQ(outcome->createdGroups, std::vector<std::string>{"备用"});
    // The updated peer keeps its place in the list and the new one goes to the end.
    EXPECT_EQ(names(), (std::vector<std::string>{"改名@备用+", "另一个@默认分组", "新@备用+"}));
    std::lock_guard lock(registryLock);
    // Looking it up under the old key also shows that the update did not rekey the peer; at()
    // would throw otherwise.
    const auto& updated = nodeManagement.PeerMap.at("10.0.0.1:80");
    EXPECT_EQ(updated->Endpoint, "10.0.0.1:80") << "a duplicate keeps its own address";
    EXPECT_EQ(updated->RpcUser, "nu");
    EXPECT_EQ(updated->RpcPwd, "np");
}

TEST_F(PeerImportTest, NothingNewIsNotSavedAndAFailedSaveLeavesRegistryAndFileAsTheyWere) {
    const uint64_t saves = CommittedSaves();
    Result<ImportOutcome> nothing = ApplyImport({row(2, "x", "", "10.0.0.1:80")}, {}, nullptr);
    ASSERT_TRUE(nothing);
    EXPECT_EQ(nothing->skipped, 1u);
    // With nothing to add or update, the file is not written at all.
    EXPECT_EQ(CommittedSaves(), saves);

    const std::string onDisk = test::ReadTextFile(PeerRecordFile);
    const std::string goodFile = PeerRecordFile;
    const std::vector<std::string> before = names();
    test::WriteTextFile(dir.file("plain"), "x");
    PeerRecordFile = dir.file("plain/configure.yaml");  // a directory that is a file: the save fails
    // One new row and one update, each with a group of its own, so the failed save has to undo an
    // added peer, a changed peer and two created groups.
    const std::vector<ImportRow> rows = {row(2, "新", "新分组", "10.0.0.3:80"), row(3, "改", "g2", "10.0.0.2:80")};
    Result<ImportOutcome> failed = ApplyImport(rows, {"", true, false}, nullptr);
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().message.find("保存文件失败"), std::string::npos) << failed.error().message;
    EXPECT_EQ(names(), before);
    {
        std::lock_guard lock(registryLock);
        EXPECT_EQ(nodeManagement.PeerGroup.size(), 1u) << "the created groups are gone again";
        EXPECT_FALSE(nodeManagement.PeerMap.contains("10.0.0.3:80"));
        // "user" is the name the fixture's peer came with; the row would have made it "u".
        EXPECT_EQ(nodeManagement.PeerMap.at("10.0.0.2:80")->RpcUser, "user");
    }
    // Read through the kept path, as PeerRecordFile now points at the place that cannot be
    // written.
    EXPECT_EQ(test::ReadTextFile(goodFile), onDisk);
}

}  // namespace
}  // namespace stakeboard
