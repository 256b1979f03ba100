/*
 * Checks how the process-wide registry is read from and written to its YAML file, using real files
 * in a temporary directory. A test either writes file text, loads it and inspects nodeManagement,
 * or fills nodeManagement, saves it and compares the file's bytes or a reloaded copy.
 * nodeManagement and PeerRecordFile are globals that outlive a test, so each test loads or assigns
 * the registry before it looks at it. The cases cover defaults for absent keys, refused files and
 * their error texts, quoting of awkward strings, optional keys, and what a failed save leaves
 * behind.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "core/preferences.h"
#include "core/registry.h"
#include "support/temp_dir.h"

namespace stakeboard {
namespace {

using test::ReadTextFile;
using test::TempDir;
using test::WriteTextFile;

// Index repeats the endpoint because a loaded peer has the same pairing, and trickyRegistry uses
// Index as the PeerMap key. The peer is not added to any registry here; that is up to the caller.
std::shared_ptr<Peer> makePeer(const std::string& group, const std::string& name, const std::string& endpoint,
                               const std::string& user, const std::string& password) {
    auto peer = std::make_shared<Peer>();
    peer->Group = group;
    peer->Name = name;
    peer->Endpoint = endpoint;
    peer->Index = endpoint;
    peer->RpcUser = user;
    peer->RpcPwd = password;
    return peer;
}

// Points the process-wide registry at a file of a fresh directory and loads it.
class RegistryTest : public ::testing::Test {
protected:
    // Sets just the path. Each test calls load() itself, after writing whatever file it needs, so
    // until then nodeManagement still holds what an earlier test in the same process left there.
    void SetUp() override { PeerRecordFile = dir.file("configure.yaml"); }

    Status load() { return LoadNodeManagement(); }

    // Takes registryLock itself, so tests that replace nodeManagement under the lock close that
    // block before calling save().
    Status save() {
        std::lock_guard lock(registryLock);
        return nodeManagement.Save();
    }

    // Returns the names in list order, so comparing the result checks the order and number of
    // groups as well as their names.
    std::vector<std::string> groupNames() const {
        std::vector<std::string> names;
        for (const auto& group : nodeManagement.PeerGroup) {
            names.push_back(group->Name);
        }
        return names;
    }

    // GoogleTest builds a new fixture object for each test, so each one gets its own directory,
    // already there when SetUp asks it for a path.
    TempDir dir;
};

TEST_F(RegistryTest, NoFileGivesTheDefaultGroupAndWritesNothingUntilTheFirstSave) {
    // Two directory levels are missing here, so the save further down has to create both "profile"
    // and "nested".
    PeerRecordFile = dir.file("profile/nested/configure.yaml");
    ASSERT_TRUE(load());
    ASSERT_EQ(nodeManagement.PeerGroup.size(), 1u);
    EXPECT_EQ(nodeManagement.PeerGroup[0]->Name, "默认分组");
    EXPECT_TRUE(nodeManagement.PeerGroup[0]->Show);
    EXPECT_TRUE(nodeManagement.PeerList.empty());
    EXPECT_TRUE(nodeManagement.PeerMap.empty());
    // The statistics records exist even without a file; callers can follow AllNetwork->L1 and find
    // an empty endpoint.
    EXPECT_EQ(nodeManagement.AllNetwork->L1->Endpoint, "");
    // Loading must not touch the disk: not even the outer directory may appear before a save.
    EXPECT_FALSE(std::filesystem::exists(dir.file("profile")));

    ASSERT_TRUE(save());  // the first save creates the missing directories
    EXPECT_TRUE(std::filesystem::is_regular_file(PeerRecordFile));
}

TEST_F(RegistryTest, EmptyFileLoadsAsAFileWithoutKeys) {
    // An empty document counts as a mapping with no keys, unlike a file whose top level is a list,
    // which is refused.
    WriteTextFile(PeerRecordFile, "");
    ASSERT_TRUE(load());
    EXPECT_EQ(groupNames(), std::vector<std::string>{"默认分组"});
    EXPECT_TRUE(nodeManagement.PeerList.empty());
}

TEST_F(RegistryTest, StoredGroupsKeepTheirOrderAndTheMissingDefaultGroupIsAppendedShown) {
    WriteTextFile(PeerRecordFile,
                  "peer_group:\n"
                  "  - name: 主网\n    show: false\n"
                  "  - name: 测试\n"                           // no "show": loads hidden
                  "  - name: \"默认分组 \"\n    show: true\n"  // not the default group: one blank more
                  "future_key: ignored\n");
    ASSERT_TRUE(load());
    // Three stored entries plus the appended default make four. Names are compared exactly, so the
    // one with the trailing blank does not count as the default group, and the real one lands at
    // index 3.
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"主网", "测试", "默认分组 ", "默认分组"}));
    EXPECT_FALSE(nodeManagement.PeerGroup[0]->Show);
    EXPECT_FALSE(nodeManagement.PeerGroup[1]->Show);
    EXPECT_TRUE(nodeManagement.PeerGroup[3]->Show);
}

TEST_F(RegistryTest, StoredDefaultGroupKeepsItsPlaceAndFlag) {
    WriteTextFile(PeerRecordFile, "peer_group:\n- name: 默认分组\n  show: false\n- name: b\n  show: true\n");
    ASSERT_TRUE(load());
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"默认分组", "b"}));
    // The stored flag wins: a default group found in the file stays hidden, whereas one appended
    // by the loader is shown.
    EXPECT_FALSE(nodeManagement.PeerGroup[0]->Show);
}

// Two peers at one address are refused at load (see config_refusal_test); zero-padded endpoints stay as typed.
TEST_F(RegistryTest, PeersGetTheirIndexAndFreshLiveData) {
    WriteTextFile(PeerRecordFile,
                  "peer_list:\n"
                  "- {group: 默认分组, name: first, endpoint: \"10.0.0.1:8080\", rpcuser: u, rpcpwd: p}\n"
                  "- {group: 默认分组, name: other, endpoint: \"10.0.0.2:8080\"}\n"
                  "- {group: 默认分组, name: second, endpoint: \"010.000.000.003:8080\", rpcuser: u2, rpcpwd: p2}\n");
    ASSERT_TRUE(load());
    ASSERT_EQ(nodeManagement.PeerList.size(), 3u);
    ASSERT_EQ(nodeManagement.PeerMap.size(), 3u);
    // The map key is the endpoint text as typed, zeros included, not a normalised address.
    EXPECT_EQ(nodeManagement.PeerMap.at("010.000.000.003:8080")->Name, "second");
    for (const auto& peer : nodeManagement.PeerList) {
        EXPECT_EQ(peer->Index, peer->Endpoint);
        EXPECT_FALSE(peer->Actived);
        // These two checks are ASSERTs because the lines after them follow the pointers; a null
        // would otherwise crash the test program instead of failing this test.
        ASSERT_NE(peer->PeerData, nullptr);
        ASSERT_NE(peer->PeerData->DefaultAddress, nullptr);
        EXPECT_EQ(peer->PeerData->DefaultAddress->Address, "");
        EXPECT_FALSE(peer->PeerData->Online);
    }
    EXPECT_EQ(nodeManagement.PeerList[1]->RpcUser, "");  // missing keys stay empty

    // Written back as typed.
    ASSERT_TRUE(save());
    // Reloading replaces the registry rather than adding to it: the count is still 3 afterwards,
    // and the values checked below come from the saved file.
    ASSERT_TRUE(load());
    ASSERT_EQ(nodeManagement.PeerList.size(), 3u);
    EXPECT_EQ(nodeManagement.PeerList[0]->Name, "first");
    EXPECT_EQ(nodeManagement.PeerList[2]->Name, "second");
    EXPECT_EQ(nodeManagement.PeerList[2]->Endpoint, "010.000.000.003:8080");
}

TEST_F(RegistryTest, MissingOrNullStatisticsSectionGivesAnEmptyEndpoint) {
    // Three ways to have no endpoint: a null section, a null "l1" inside it, and an empty section.
    // Each must still yield both records, so that readers need no null checks.
    for (const char* text : {"all_network:\n", "all_network: {l1: ~}\n", "all_network: {}\n"}) {
        WriteTextFile(PeerRecordFile, text);
        ASSERT_TRUE(load()) << text;
        ASSERT_NE(nodeManagement.AllNetwork, nullptr);
        ASSERT_NE(nodeManagement.AllNetwork->L1, nullptr);
        EXPECT_EQ(nodeManagement.AllNetwork->L1->Endpoint, "") << text;
    }
}

TEST_F(RegistryTest, BrokenFilesAreRefusedWithTheReadersText) {
    struct Case {
        const char* content;
        const char* expected;  // a piece of the error text
    };
    const Case cases[] = {
        {"peer_group: [\n  - name: a\n", "yaml-cpp"},  // syntax error
        {"peer_group:\n- name: a\n  show: maybe\n", "\"show\" 应为 true 或 false"},
        {"peer_group: 默认分组\n", "\"peer_group\" 应为列表"},
        {"peer_list:\n- just a text\n", "\"peer_list\" 的条目应为映射"},
        {"peer_list:\n- {name: [1, 2]}\n", "\"name\" 应为文本"},
        {"- a\n- b\n", "文件应为一个映射"},
        {"all_network: {l1: x}\n", "\"l1\" 应为映射"},
    };
    // Each round overwrites the same file. The error is searched for a fragment, since the full
    // message also carries other text.
    for (const Case& c : cases) {
        WriteTextFile(PeerRecordFile, c.content);
        Status status = load();
        ASSERT_FALSE(status) << c.content;
        EXPECT_NE(status.error().message.find(c.expected), std::string::npos)
            << c.content << " gave " << status.error().message;
    }
}

TEST_F(RegistryTest, UnreadableFileIsAnError) {
    // The path exists but cannot be read as a file. That must be an error, unlike a path where
    // nothing exists, which loads the defaults.
    std::filesystem::create_directory(PeerRecordFile);  // a directory where the file should be
    Status status = load();
    ASSERT_FALSE(status);
    EXPECT_NE(status.error().message.find("read " + PeerRecordFile), std::string::npos) << status.error().message;
}

// Texts that a plain YAML writer would leave unquoted and a reader would take as another type.
// Control characters are refused at load (see config_refusal_test), so none stands here.
const std::vector<std::string> trickyTexts = {
    "123456",
    "true",
    "",
    "默认分组",
    "yes",
    "No",
    "null",
    "~",
    "0x1F",
    "1e3",
    "0o17",
    ".inf",
    "a: b",
    "- x",
    "#c",
    " lead",
    "trail ",
    "accent\u00e9",
    "nbsp\u00a0here",
    "quote\"s'",
    "back\\slash",
    "[x]",
    "{y}",
    "*star",
    "&amp",
    "!tag",
    "%pct",
    "@at",
    "`tick",
    "| bar",
    "> gt",
    "2026-12-16",
    "=",
    "<<",
};

NodeManagement trickyRegistry() {
    NodeManagement registry;
    for (size_t i = 0; i < trickyTexts.size(); ++i) {
        registry.PeerGroup.push_back(std::make_shared<Group>(Group{trickyTexts[i], i % 2 == 0}));
        auto peer = makePeer(trickyTexts[i], trickyTexts[(i + 1) % trickyTexts.size()],
                             "127.0.0." + std::to_string(i) + ":" + std::to_string(9000 + i),
                             trickyTexts[(i + 2) % trickyTexts.size()], trickyTexts[(i + 3) % trickyTexts.size()]);
        registry.PeerList.push_back(peer);
        registry.PeerMap[peer->Index] = peer;
    }
    registry.AllNetwork->L1->Endpoint = "123.45.6.7:8080";
    return registry;
}

TEST_F(RegistryTest, SaveRoundTripKeepsEveryTextOrderAndFlag) {
    {
        std::lock_guard lock(registryLock);
        nodeManagement = trickyRegistry();
    }
    ASSERT_TRUE(save());
    ASSERT_TRUE(load());
    // Built afresh instead of copied from nodeManagement: a copy would share its record pointers
    // and could hide a change made to them.
    const NodeManagement expected = trickyRegistry();
    ASSERT_EQ(nodeManagement.PeerGroup.size(), expected.PeerGroup.size());  // the default group was stored
    for (size_t i = 0; i < expected.PeerGroup.size(); ++i) {
        EXPECT_EQ(nodeManagement.PeerGroup[i]->Name, expected.PeerGroup[i]->Name);
        EXPECT_EQ(nodeManagement.PeerGroup[i]->Show, expected.PeerGroup[i]->Show);
    }
    ASSERT_EQ(nodeManagement.PeerList.size(), expected.PeerList.size());
    for (size_t i = 0; i < expected.PeerList.size(); ++i) {
        const Peer& got = *nodeManagement.PeerList[i];
        const Peer& want = *expected.PeerList[i];
        EXPECT_EQ(got.Group, want.Group);
        EXPECT_EQ(got.Name, want.Name);
        EXPECT_EQ(got.Endpoint, want.Endpoint);
        EXPECT_EQ(got.RpcUser, want.RpcUser);
        EXPECT_EQ(got.RpcPwd, want.RpcPwd);
    }
    EXPECT_EQ(nodeManagement.AllNetwork->L1->Endpoint, "123.45.6.7:8080");
}

TEST_F(RegistryTest, WrittenFileHasTheFixedKeyOrderAndEmptyListsAsFlowSequences) {
    {
        std::lock_guard lock(registryLock);
        // A bare registry has no groups, and saving does not add the default one; that happens at
        // load. Hence the empty list in the text below.
        nodeManagement = NodeManagement{};
    }
    ASSERT_TRUE(save());
    EXPECT_EQ(ReadTextFile(PeerRecordFile),
              "peer_group: []\n"
              "peer_list: []\n"
              "all_network:\n"
              "  l1:\n"
              "    endpoint: \"\"\n");

    ASSERT_TRUE(load());  // gains the default group
    // Added to PeerList but not to PeerMap: the saved file takes its peers from the list. The
    // digits-only password must come out quoted, or a reader would take it for a number.
    nodeManagement.PeerList.push_back(makePeer("默认分组", "n", "1.2.3.4:5", "u", "123456"));
    ASSERT_TRUE(save());
    EXPECT_EQ(ReadTextFile(PeerRecordFile),
              "peer_group:\n"
              "  - name: \"默认分组\"\n"
              "    show: true\n"
              "peer_list:\n"
              "  - group: \"默认分组\"\n"
              "    name: \"n\"\n"
              "    endpoint: \"1.2.3.4:5\"\n"
              "    rpcuser: \"u\"\n"
              "    rpcpwd: \"123456\"\n"
              "all_network:\n"
              "  l1:\n"
              "    endpoint: \"\"\n");
}

// A peer's trusted certificate: an optional key, written only for a peer that has one, in the canonical
// fingerprint form whatever case or separators the file held; a malformed one refuses the file.
TEST_F(RegistryTest, TlsCertificateKeyIsOptionalPerPeerAndCanonical) {
    // Stops inside the second peer's entry, so a certificate line appended to it becomes that
    // peer's last key. It is 14 lines long, which the error position checked at the end of this
    // test depends on.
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
        "    name: \"tls\"\n"
        "    endpoint: \"https://1.2.3.5:8443\"\n"
        "    rpcuser: \"u\"\n"
        "    rpcpwd: \"p\"\n";
    const std::string tail =
        "all_network:\n"
        "  l1:\n"
        "    endpoint: \"\"\n";
    // The canonical form: 32 bytes as upper-case hex pairs joined by colons, 95 characters. The
    // next string is the same fingerprint as 64 bare lower-case digits.
    const std::string pin =
        "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:"
        "DD:EE:FF";
    std::string lower = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    WriteTextFile(PeerRecordFile, head + "    tls_cert_sha256: \"" + lower + "\"\n" + tail);
    ASSERT_TRUE(load());
    // A peer without the key gets an empty pin, and the save below writes no key for it.
    EXPECT_EQ(nodeManagement.PeerMap.at("1.2.3.4:5")->TlsPin, "");
    EXPECT_EQ(nodeManagement.PeerMap.at("https://1.2.3.5:8443")->TlsPin, pin);
    ASSERT_TRUE(save());
    EXPECT_EQ(ReadTextFile(PeerRecordFile), head + "    tls_cert_sha256: \"" + pin + "\"\n" + tail);

    // Without a pin the https peer's entry is as any other's.
    WriteTextFile(PeerRecordFile, head + tail);
    ASSERT_TRUE(load());
    ASSERT_TRUE(save());
    EXPECT_EQ(ReadTextFile(PeerRecordFile), head + tail);

    // One case each for too short, one byte too long (66 digits), the right length but not hex,
    // and a valid pin followed by a blank, which is refused rather than trimmed.
    for (const std::string& bad : {std::string("00:11"), lower + "00", std::string(64, 'g'), pin + " "}) {
        WriteTextFile(PeerRecordFile, head + "    tls_cert_sha256: \"" + bad + "\"\n" + tail);
        const Status loaded = load();
        ASSERT_FALSE(loaded) << bad;
        // The position is that of the value: the key line follows the 14 lines of head, and four
        // blanks, the 15-letter key, a colon and a blank put the opening quote in column 22.
        EXPECT_EQ(loaded.error().message, "配置文件格式错误（第15行第22列）：节点“tls”的证书指纹格式错误") << bad;
    }
}

// The desktop notification switch: an optional key older files lack. Absent means on, and a save leaves such a
// file's text as it was; once set, the key follows the other sections and reads back.
TEST_F(RegistryTest, DesktopNotifyKeyIsOptionalAndOnlyWrittenOnceSet) {
    // Exactly the text a save produces, so that the byte comparisons below can show whether a key
    // was added.
    const std::string older =
        "peer_group:\n"
        "  - name: \"默认分组\"\n"
        "    show: true\n"
        "peer_list: []\n"
        "all_network:\n"
        "  l1:\n"
        "    endpoint: \"\"\n";
    WriteTextFile(PeerRecordFile, older);
    ASSERT_TRUE(load());
    // Absent is kept apart from true: the optional stays empty while the effective setting is on.
    // Filling in the default at load would make the next save add the key.
    EXPECT_FALSE(nodeManagement.DesktopNotify.has_value());
    EXPECT_TRUE(DesktopNotifyOn());
    ASSERT_TRUE(save());
    EXPECT_EQ(ReadTextFile(PeerRecordFile), older);

    // SetDesktopNotify writes the file itself, so there is no save() before the file is read.
    ASSERT_TRUE(SetDesktopNotify(false));
    EXPECT_EQ(ReadTextFile(PeerRecordFile), older + "desktop_notify: false\n");
    ASSERT_TRUE(load());
    EXPECT_FALSE(DesktopNotifyOn());
    // Switching back on writes an explicit true; it does not return the setting to absent.
    ASSERT_TRUE(SetDesktopNotify(true));
    EXPECT_EQ(ReadTextFile(PeerRecordFile), older + "desktop_notify: true\n");
    ASSERT_TRUE(load());
    EXPECT_TRUE(DesktopNotifyOn());

    struct Case {
        const char* line;
        bool loads;
        bool on;
    };
    // A null value counts as absent, so the switch is on. Text other than a boolean and a list are
    // refused, and for those the "on" column is not compared.
    const Case cases[] = {
        {"desktop_notify: false\n", true, false},
        {"desktop_notify: ~\n", true, true},
        {"desktop_notify: maybe\n", false, true},
        {"desktop_notify: [true]\n", false, true},
    };
    for (const Case& c : cases) {
        WriteTextFile(PeerRecordFile, older + c.line);
        const Status loaded = load();
        EXPECT_EQ(loaded.has_value(), c.loads) << c.line;
        if (loaded) {
            EXPECT_EQ(DesktopNotifyOn(), c.on) << c.line;
        } else {
            EXPECT_NE(loaded.error().message.find("desktop_notify"), std::string::npos) << loaded.error().message;
        }
    }
}

// PyYAML stands for "a standard YAML reader": it must read back exactly the texts and flags we wrote.
TEST_F(RegistryTest, StandardYamlReaderReadsTheSameTexts) {
    {
        std::lock_guard lock(registryLock);
        nodeManagement = trickyRegistry();
    }
    ASSERT_TRUE(save());
    const std::string script = dir.file("check.py");
    // The script turns the YAML into JSON. Python keeps the mapping order, and ensure_ascii=False
    // leaves non-ASCII characters as UTF-8, so the result can be compared byte for byte with the
    // text built below.
    WriteTextFile(script,
                  "import json, sys, yaml\n"
                  "doc = yaml.safe_load(open(sys.argv[1], encoding='utf-8'))\n"
                  "json.dump(doc, open(sys.argv[2], 'w', encoding='utf-8'), ensure_ascii=False)\n");
    const std::string jsonPath = dir.file("out.json");
    const std::string command = "/usr/bin/python3 " + script + " " + PeerRecordFile + " " + jsonPath;
    // The command's status is also non-zero when Python or its yaml module is missing, hence the
    // hint in the message.
    ASSERT_EQ(std::system(command.c_str()), 0) << "needs Debian's python3-yaml";

    // Build the JSON we expect, with Python's escaping rules for the few control characters we use.
    auto quote = [](const std::string& text) {
        // Non-ASCII bytes pass through the default branch unchanged, matching the script's
        // ensure_ascii=False. For example, quote"s' becomes "quote\"s'" with its outer quotes.
        std::string out = "\"";
        for (char c : text) {
            switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
            }
        }
        return out + "\"";
    };
    const NodeManagement expected = trickyRegistry();
    std::string json = "{\"peer_group\": [";
    for (size_t i = 0; i < expected.PeerGroup.size(); ++i) {
        // The separator goes before every entry but the first. The std::string around the next
        // piece is needed because two plain character pointers cannot be added.
        json += (i ? ", " : "") + std::string("{\"name\": ") + quote(expected.PeerGroup[i]->Name) +
                ", \"show\": " + (expected.PeerGroup[i]->Show ? "true" : "false") + "}";
    }
    json += "], \"peer_list\": [";
    for (size_t i = 0; i < expected.PeerList.size(); ++i) {
        const Peer& p = *expected.PeerList[i];
        json += (i ? ", " : "") + std::string("{\"group\": ") + quote(p.Group) + ", \"name\": " + quote(p.Name) +
                ", \"endpoint\": " + quote(p.Endpoint) + ", \"rpcuser\": " + quote(p.RpcUser) +
                ", \"rpcpwd\": " + quote(p.RpcPwd) + "}";
    }
    json += "], \"all_network\": {\"l1\": {\"endpoint\": \"123.45.6.7:8080\"}}}";
    // A text read as another type would show here: an unquoted 123456 would come back as a number,
    // without the quotes expected around it.
    EXPECT_EQ(ReadTextFile(jsonPath), json);
}

TEST_F(RegistryTest, TwoSavesInOneSecondLeaveTheSecondContent) {
    ASSERT_TRUE(load());
    ASSERT_TRUE(save());
    // Changes the registry between two saves that normally fall within the same second. The reload
    // below then shows that the second save really replaced the first one's file.
    nodeManagement.PeerGroup.push_back(std::make_shared<Group>(Group{"second", true}));
    ASSERT_TRUE(save());
    ASSERT_TRUE(load());
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"默认分组", "second"}));
}

TEST_F(RegistryTest, LongerLeftoverTemporaryFileDoesNotLeakIntoTheNewFileAndPermissionIsOwnerOnly) {
    ASSERT_TRUE(load());
    // A failed save of this second (or the next) left a longer temporary file, readable by everyone.
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Both names are prepared because the clock may tick before the save: with now = 1000, the
    // leftovers end in .1000 and .1001.
    for (auto second : {now, now + 1}) {
        const std::string leftover = PeerRecordFile + "." + std::to_string(second);
        // Over 10000 bytes, far more than the new document, so writing over it without cutting it
        // off would leave a visible tail.
        WriteTextFile(leftover, std::string(10000, '#') + "\nleftover: true\n");
        ::chmod(leftover.c_str(), 0644);
    }
    ::umask(022);
    // With the umask at 022, a file created with ordinary permissions would be readable by
    // everyone, as the leftover is, so a mode of 0600 must come from the save itself.
    ASSERT_TRUE(save());
    Result<std::string> expected = EncodeNodeManagement(nodeManagement);
    ASSERT_TRUE(expected);
    EXPECT_EQ(ReadTextFile(PeerRecordFile), *expected);
    struct stat info {};
    ASSERT_EQ(::stat(PeerRecordFile.c_str(), &info), 0);
    // The mask drops the file-type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(RegistryTest, SaveFailuresNameTheirStepAndKeepTheOldFile) {
    ASSERT_TRUE(load());
    ASSERT_TRUE(save());
    const std::string before = ReadTextFile(PeerRecordFile);

    // The directory cannot exist: its parent is a regular file.
    WriteTextFile(dir.file("plain"), "x");
    PeerRecordFile = dir.file("plain/configure.yaml");
    Status status = save();
    ASSERT_FALSE(status);
    // rfind with position 0 is a prefix test. The rest of the message, the temporary name's suffix
    // and the system's reason, varies and is left unchecked.
    EXPECT_EQ(status.error().message.rfind("保存文件失败1:open " + PeerRecordFile + ".", 0), 0u)
        << status.error().message;

    // The target is a directory: the rename fails and the temporary file goes with it.
    PeerRecordFile = dir.file("taken");
    // The target holds a subdirectory, so it can neither be replaced by a file nor pass for an
    // empty directory. Opening and writing the temporary beside it still works, so the failure
    // comes at the rename.
    std::filesystem::create_directories(dir.file("taken/inside"));
    status = save();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message.rfind("保存文件失败5:rename " + PeerRecordFile + ".", 0), 0u)
        << status.error().message;
    size_t leftovers = 0;
    // Temporaries are named after the target plus a dot and a suffix, so the prefix "taken." finds
    // them without counting the directory "taken" itself.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        leftovers += entry.path().filename().string().starts_with("taken.") ? 1 : 0;
    }
    EXPECT_EQ(leftovers, 0u);

    // The file saved first is still intact after both failures.
    EXPECT_EQ(ReadTextFile(dir.file("configure.yaml")), before);
}

}  // namespace
}  // namespace stakeboard
