// The file's keys of passwords kept in the desktop's keyring: "rpcpwd: {keyring: <ref>}" per peer and the menu's
// "passwords_in_keyring"; a file that never uses them keeps its text.
#include <gtest/gtest.h>

#include <mutex>
#include <set>

#include "core/keyring_reference.h"
#include "core/peer_export.h"
#include "core/registry.h"
#include "core/yaml_reading.h"
#include "support/temp_dir.h"

namespace stakeboard {
namespace {

using test::ReadTextFile;
using test::WriteTextFile;

// Works on a file of its own for each test: a test writes the text, loads it into the global
// registry and compares what a save writes back.
class KeyringKeysTest : public ::testing::Test {
protected:
    void SetUp() override { PeerRecordFile = dir.file("configure.yaml"); }
    // Takes registryLock itself, so the tests close the scopes in which they hold the lock before
    // they call it.
    Status save() {
        std::lock_guard lock(registryLock);
        return nodeManagement.Save();
    }
    test::TempDir dir;
};

const std::string head =
    "peer_group:\n"
    "  - name: \"默认分组\"\n"
    "    show: true\n"
    "peer_list:\n"
    "  - group: \"默认分组\"\n"
    "    name: \"plain\"\n"
    "    endpoint: \"1.2.3.4:5\"\n"
    "    rpcuser: \"u\"\n"
    "    rpcpwd: \"p\"\n"
    "  - group: \"默认分组\"\n"
    "    name: \"kept\"\n"
    "    endpoint: \"1.2.3.5:5\"\n"
    "    rpcuser: \"u\"\n";
const std::string tail =
    "all_network:\n"
    "  l1:\n"
    "    endpoint: \"\"\n";
// A well-formed reference: 32 lower-case hexadecimal digits.
const std::string reference = "0123456789abcdef0123456789abcdef";

TEST_F(KeyringKeysTest, FilesWithAndWithoutTheKeysAreWrittenBackByteForByte) {
    // The second peer's password line and the optional last key are what varies. An explicit
    // "false" has to be written back too, so it must stay distinct from an absent key.
    const struct {
        const char* what;
        std::string text;
    } files[] = {
        {"no key of the keyring", head + "    rpcpwd: \"q\"\n" + tail},
        {"a reference and the choice on",
         head + "    rpcpwd: {keyring: \"" + reference + "\"}\n" + tail + "passwords_in_keyring: true\n"},
        {"the choice off", head + "    rpcpwd: \"q\"\n" + tail + "passwords_in_keyring: false\n"},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.what);
        WriteTextFile(PeerRecordFile, file.text);
        ASSERT_TRUE(LoadNodeManagement());
        ASSERT_TRUE(save());
        EXPECT_EQ(ReadTextFile(PeerRecordFile), file.text);
    }
}

TEST_F(KeyringKeysTest, AReferenceLeavesThePasswordBlankAndWaitingAndIsWrittenAgainNeverABlank) {
    WriteTextFile(PeerRecordFile, head + "    rpcpwd: {keyring: \"" + reference + "\"}\n" + tail);
    ASSERT_TRUE(LoadNodeManagement());
    {
        std::lock_guard lock(registryLock);
        const Peer& kept = *nodeManagement.PeerMap.at("1.2.3.5:5");
        EXPECT_EQ(kept.KeyringRef, reference);
        EXPECT_EQ(kept.RpcPwd, "");
        EXPECT_TRUE(kept.PasswordAwaitsKeyring);
        // Only the peer with a reference waits; its neighbour with a plain password is unaffected.
        EXPECT_FALSE(nodeManagement.PeerMap.at("1.2.3.4:5")->PasswordAwaitsKeyring);
        // The optional stays empty when the key is absent, even though a peer already uses a
        // reference: the one is not derived from the other.
        EXPECT_FALSE(nodeManagement.PasswordsInKeyring.has_value());
    }
    // The keyring gave the password: a save still writes the reference, never the password.
    {
        std::lock_guard lock(registryLock);
        nodeManagement.PeerMap.at("1.2.3.5:5")->RpcPwd = "from-the-keyring";
        nodeManagement.PeerMap.at("1.2.3.5:5")->PasswordAwaitsKeyring = false;
    }
    ASSERT_TRUE(save());
    const std::string saved = ReadTextFile(PeerRecordFile);
    // The comparison after this one would catch a leaked password as well; this check names that
    // failure on its own and prints the saved text.
    EXPECT_EQ(saved.find("from-the-keyring"), std::string::npos) << saved;
    EXPECT_EQ(saved, head + "    rpcpwd: {keyring: \"" + reference + "\"}\n" + tail);
}

TEST_F(KeyringKeysTest, MalformedReferencesAndChoicesRefuseTheFileNamingTheLine) {
    // The columns point at the value, not at the key: four spaces, "rpcpwd: " and "{keyring: "
    // fill 22 columns, so it starts at 23. "passwords_in_keyring: " is 22 characters long too. The
    // second reference has the right length but the wrong characters, and the list is refused for
    // its type before its format matters.
    const struct {
        std::string entry;
        std::string rest;
        std::string message;
    } cases[] = {
        {"    rpcpwd: {keyring: \"0123\"}\n", "", "配置文件格式错误（第14行第23列）：节点“kept”的钥匙串引用格式错误"},
        {"    rpcpwd: {keyring: \"" + std::string(32, 'G') + "\"}\n", "",
         "配置文件格式错误（第14行第23列）：节点“kept”的钥匙串引用格式错误"},
        {"    rpcpwd: {keyring: [a]}\n", "", "配置文件格式错误（第14行第23列）：\"keyring\" 应为文本"},
        {"    rpcpwd: \"q\"\n", "passwords_in_keyring: maybe\n",
         "配置文件格式错误（第18行第23列）：\"passwords_in_keyring\" 应为 true 或 false"},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.entry + bad.rest);
        WriteTextFile(PeerRecordFile, head + bad.entry + tail + bad.rest);
        const Status loaded = LoadNodeManagement();
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().message, bad.message);
    }
}

// An export with passwords of a peer whose password the keyring has not given would carry a blank one: refused.
TEST_F(KeyringKeysTest, AnExportWithPasswordsWaitsForTheKeyring) {
    WriteTextFile(PeerRecordFile, head + "    rpcpwd: {keyring: \"" + reference + "\"}\n" + tail);
    ASSERT_TRUE(LoadNodeManagement());
    // The format makes no difference: with passwords both exports are refused, without them both
    // are written, since a blank password matters only where passwords are exported.
    const struct {
        ExportFormat format;
        bool passwords;
        bool written;
    } cases[] = {{ExportFormat::Yaml, true, false},
                 {ExportFormat::Csv, true, false},
                 {ExportFormat::Yaml, false, true},
                 {ExportFormat::Csv, false, true}};
    for (const auto& each : cases) {
        // The loop variable is a reference into the array, so the subtraction gives the index, 0
        // to 3, and each case has its own path. A file left by one case cannot satisfy the check
        // of another.
        const std::string path = dir.file("export-" + std::to_string(&each - cases));
        const Result<size_t> exported = ExportPeers({}, path, each.format, each.passwords);
        EXPECT_EQ(exported.has_value(), each.written) << path;
        // A refused export must leave no content at the path, not even the peers whose passwords
        // are known.
        EXPECT_EQ(!ReadTextFile(path).empty(), each.written) << path;
        if (!exported) {
            EXPECT_EQ(exported.error().message, "节点“kept”的密码在系统钥匙串中，钥匙串尚不可用，无法导出密码");
        }
    }
}

// A console that knows no keyring reads "rpcpwd" as text (yaml::ReadText, as it always did): the reference refuses
// the file there, so it neither sends a blank password nor saves the reference away.
TEST(KeyringKeysOlderReader, RefusesTheReferenceRatherThanReadingABlankPassword) {
    const YAML::Node entry = YAML::Load("rpcpwd: {keyring: \"" + reference + "\"}\n");
    // A value set beforehand shows that a failed read leaves the output alone instead of blanking
    // it.
    std::string password = "unchanged";
    const Status read = yaml::ReadText(entry, "rpcpwd", password);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message, "配置文件格式错误（第1行第9列）：\"rpcpwd\" 应为文本");
    EXPECT_EQ(password, "unchanged");
}

TEST(KeyringReference, FreshReferencesAreWellFormedAndDistinct) {
    // The set drops duplicates, so a size of 1000 after 1000 insertions means that no reference
    // came twice.
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string fresh = NewKeyringReference();
        ASSERT_TRUE(IsKeyringReference(fresh)) << fresh;
        seen.insert(fresh);
    }
    EXPECT_EQ(seen.size(), 1000u);
    // In turn: empty, upper-case digits, 31 characters, 33 characters, and the right length with a
    // space in the middle. Length and alphabet must both be checked.
    for (const std::string bad : {"", "0123456789ABCDEF0123456789ABCDEF", "0123456789abcdef0123456789abcde",
                                  "0123456789abcdef0123456789abcdef0", "0123456789abcdef 123456789abcdef"}) {
        EXPECT_FALSE(IsKeyringReference(bad)) << bad;
    }
}

}  // namespace
}  // namespace stakeboard
