// Exporting peers: the files' texts and modes with and without passwords, and a round trip through import.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/peer_export.h"
#include "core/peer_import.h"
#include "core/registry.h"
#include "support/registry_fixture.h"
#include "support/temp_dir.h"

namespace stakeboard {
namespace {

// Keeps the permission bits only: a regular file's 0100644 becomes 0644. If stat fails the test is
// marked failed and the zeroed struct gives 0.
unsigned modeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
}

// The three peers are chosen for texts that are easily damaged on the way: a group name with a
// comma and quotes, a name with spaces at both ends, and an address padded with zeros.
class PeerExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ResetRegistry(dir);
        addGroup("主网, \"一\"");
        test::InsertPeer("甲", "10.0.0.1:80", true, "主网, \"一\"");
        // Without a group argument the peer lands in "默认分组", as the exported rows show.
        test::InsertPeer(" 乙 ", "10.0.0.2:8080", false);
        test::InsertPeer("丙", "010.000.000.003:80", false, "主网, \"一\"");
    }

    static void addGroup(const std::string& name) {
        std::lock_guard lock(registryLock);
        nodeManagement.PeerGroup.push_back(std::make_shared<Group>(Group{name, true}));
    }

    // Returns the registry's stored fields by value, so a snapshot can be compared after the
    // registry has been reset.
    static StoredRegistry stored() {
        std::lock_guard lock(registryLock);
        return StoredFields(nodeManagement);
    }

    test::TempDir dir;
};

TEST_F(PeerExportTest, CsvLeavesPasswordsOutUnlessAskedAndThenIsOwnerOnly) {
    const std::string without = dir.file("without.csv");
    const std::string with = dir.file("with.csv");
    // An empty list of endpoints means all peers, hence three rows.
    Result<size_t> written = ExportPeers({}, without, ExportFormat::Csv, false);
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, 3u);
    // A field with a comma or quotes is put in quotes with the inner quotes doubled, and so is one
    // with spaces at its ends. The password column stays, only empty, so the header is the same
    // with and without passwords.
    EXPECT_EQ(test::ReadTextFile(without),
              "name,group,endpoint,rpc_user,rpc_password\n"
              "甲,\"主网, \"\"一\"\"\",10.0.0.1:80,user,\n"
              "\" 乙 \",默认分组,10.0.0.2:8080,user,\n"
              "丙,\"主网, \"\"一\"\"\",010.000.000.003:80,user,\n");
    EXPECT_EQ(modeOf(without), 0644u);

    // "gone:1" names no peer; it is passed over and the export still succeeds with the one row
    // that exists.
    ASSERT_TRUE(ExportPeers({"10.0.0.2:8080", "gone:1"}, with, ExportFormat::Csv, true));
    EXPECT_EQ(test::ReadTextFile(with),
              "name,group,endpoint,rpc_user,rpc_password\n\" 乙 \",默认分组,10.0.0.2:8080,user,pwd\n");
    EXPECT_EQ(modeOf(with), 0600u);
}

TEST_F(PeerExportTest, YamlHoldsTheGroupsOfThePeersItHolds) {
    const std::string path = dir.file("some.yaml");
    ASSERT_TRUE(ExportPeers({"10.0.0.1:80"}, path, ExportFormatFor(path), false));
    const std::string text = test::ReadTextFile(path);
    // The only exported peer is in the other group, so the default group has no place in the file.
    EXPECT_EQ(text.find("默认分组"), std::string::npos) << text;
    EXPECT_NE(text.find("name: \"主网, \\\"一\\\"\""), std::string::npos) << text;
    EXPECT_NE(text.find("rpcpwd: \"\""), std::string::npos) << text;
    EXPECT_EQ(modeOf(path), 0644u);
    // The ending is matched without regard to case, and ".tsv" gets the CSV format.
    EXPECT_EQ(ExportFormatFor("a.YML"), ExportFormat::Yaml);
    EXPECT_EQ(ExportFormatFor("a.tsv"), ExportFormat::Csv);
}

// Exported with passwords and imported into an empty registry, either file gives the same registry back.
TEST_F(PeerExportTest, ExportThenImportGivesTheSameRegistry) {
    // Taken before the loop, because each pass resets the registry.
    const StoredRegistry original = stored();
    for (const char* name : {"fleet.csv", "fleet.yaml"}) {
        SCOPED_TRACE(name);
        test::ResetRegistry(dir);
        addGroup("主网, \"一\"");
        test::InsertPeer("甲", "10.0.0.1:80", true, "主网, \"一\"");
        test::InsertPeer(" 乙 ", "10.0.0.2:8080", false);
        test::InsertPeer("丙", "010.000.000.003:80", false, "主网, \"一\"");
        const std::string path = dir.file(name);
        ASSERT_TRUE(ExportPeers({}, path, ExportFormatFor(path), true));

        // The import needs an empty registry in another directory, while the exported file stays
        // readable in the first one.
        test::TempDir fresh;
        test::ResetRegistry(fresh);
        Result<std::vector<ImportRow>> rows = ReadImportFile(path);
        ASSERT_TRUE(rows) << rows.error().message;
        Result<ImportOutcome> outcome = ApplyImport(std::move(*rows), {}, nullptr);
        ASSERT_TRUE(outcome) << outcome.error().message;
        EXPECT_EQ(outcome->added, 3u);
        // Loads again from the file, so the comparison covers what the import saved and not just
        // what it left in memory.
        ASSERT_TRUE(LoadNodeManagement());
        const StoredRegistry back = stored();
        ASSERT_EQ(back.peers.size(), original.peers.size());
        // Compared position by position, so the order of the peers has to survive too. The padded
        // address must come back as typed.
        for (size_t i = 0; i < back.peers.size(); ++i) {
            const auto& a = original.peers[i];
            const auto& b = back.peers[i];
            EXPECT_EQ(std::tie(a.group, a.name, a.endpoint, a.rpcUser, a.rpcPwd),
                      std::tie(b.group, b.name, b.endpoint, b.rpcUser, b.rpcPwd));
        }
        ASSERT_EQ(back.groups.size(), original.groups.size());
        for (size_t i = 0; i < back.groups.size(); ++i) {
            EXPECT_EQ(back.groups[i].Name, original.groups[i].Name);
            EXPECT_EQ(back.groups[i].Show, original.groups[i].Show);
        }
        // Turns the registry back to the fixture's directory before fresh goes out of scope.
        test::ResetRegistry(dir);
    }
}

}  // namespace
}  // namespace stakeboard
