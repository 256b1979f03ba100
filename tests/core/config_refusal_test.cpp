#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "core/all_network.h"
#include "core/registry.h"
#include "support/temp_dir.h"

namespace stakeboard {
namespace {

using test::ReadTextFile;
using test::TempDir;
using test::WriteTextFile;

// One broken file and the answer expected for it. The message is compared whole, so a change in
// the layout of content also moves the line and column that message must name.
struct Refusal {
    const char* what;
    std::string content;
    std::string message;  // the whole refusal text
};

// Produces five lines in a fixed order: group, name, endpoint, rpcuser, rpcpwd. The arguments go
// between double quotes unescaped, so a caller can pass a YAML escape: the C++ text "u\\r" arrives
// in the file as backslash and r, and becomes a carriage return only when the YAML is read.
std::string peer(const std::string& name, const std::string& endpoint, const std::string& user = "u",
                 const std::string& password = "p") {
    return "  - group: \"默认分组\"\n    name: \"" + name + "\"\n    endpoint: \"" + endpoint + "\"\n    rpcuser: \"" +
           user + "\"\n    rpcpwd: \"" + password + "\"\n";
}

// Ten levels of nine aliases each: a billion nodes to a reader that expands them, a few hundred bytes here.
std::string aliasBomb() {
    std::string text = "a0: &a0 [\"x\", \"x\", \"x\", \"x\", \"x\", \"x\", \"x\", \"x\", \"x\"]\n";
    // Each level lists the one before it nine times. a0 holds 9 strings, a1 stands for 81, and a9
    // for 9 to the power of 10, about 3.5 billion.
    for (int level = 1; level < 10; ++level) {
        const std::string previous = "*a" + std::to_string(level - 1);
        text += "a" + std::to_string(level) + ": &a" + std::to_string(level) + " [";
        for (int i = 0; i < 9; ++i) {
            text += (i ? ", " : "") + previous;
        }
        text += "]\n";
    }
    return text + "peer_list: *a9\n";
}

std::vector<Refusal> refusals() {
    const std::string head = "peer_group:\n  - name: \"默认分组\"\n    show: true\npeer_list:\n";  // peers from line 5
    return {
        {"an alias bomb", aliasBomb(), "配置文件格式错误（第1行第5列）：不支持 YAML 锚点（&）"},
        {"a peer given twice by an alias", "peer_list:\n  - &p {name: a, endpoint: \"1.2.3.4:80\"}\n  - *p\n",
         "配置文件格式错误（第2行第5列）：不支持 YAML 锚点（&）"},
        {"a duplicate top-level key", head + peer("a", "10.0.0.1:80") + "peer_list:\n" + peer("b", "10.0.0.2:80"),
         "配置文件格式错误（第10行第1列）：键 \"peer_list\" 重复"},
        {"a duplicate key inside a peer",
         head + "  - name: \"a\"\n    endpoint: \"10.0.0.1:80\"\n    endpoint: \"10.0.0.2:80\"\n",
         "配置文件格式错误（第7行第5列）：键 \"endpoint\" 重复"},
        {"a duplicate key in the statistics section", "all_network:\n  l1:\n    endpoint: \"1.2.3.4:80\"\n  l1: {}\n",
         "配置文件格式错误（第4行第3列）：键 \"l1\" 重复"},
        {"a duplicate key in a flow mapping", "peer_list: [{name: a, name: b}]\n",
         "配置文件格式错误（第1行第23列）：键 \"name\" 重复"},
        {"duplicate endpoints", head + peer("a", "127.0.0.1:80") + peer("b", "127.000.000.001:80"),
         "配置文件格式错误（第12行第15列）：节点“b”的地址与第7行的节点“a”相同"},
        {"duplicate endpoints, one without its port", head + peer("a", "10.0.0.1") + peer("b", "10.0.0.1:80"),
         "配置文件格式错误（第12行第15列）：节点“b”的地址与第7行的节点“a”相同"},
        {"invalid UTF-8 in a password",
         head + "  - name: a\n    endpoint: \"10.0.0.1:80\"\n    rpcpwd: p\xff"
                "q\n",
         "配置文件格式错误（第7行第13列）：节点“a”的 \"rpcpwd\" 含有无效的 UTF-8 字节或非字符，无法原样保存"},
        {"invalid UTF-8 in a user", head + "  - name: a\n    endpoint: \"10.0.0.1:80\"\n    rpcuser: \xc0\xaf\n",
         "配置文件格式错误（第7行第14列）：节点“a”的 \"rpcuser\" 含有无效的 UTF-8 字节或非字符，无法原样保存"},
        {"a noncharacter in a password", head + peer("a", "10.0.0.1:80", "u", "\xef\xbf\xbf"),
         "配置文件格式错误（第9行第13列）：节点“a”的 \"rpcpwd\" 含有无效的 UTF-8 字节或非字符，无法原样保存"},
        {"a DEL in a name",
         head + peer("a\x7f"
                     "b",
                     "10.0.0.1:80"),
         "配置文件格式错误（第6行第11列）：节点“a\\x7Fb”的 \"name\" 含有控制字符"},
        {"a C1 control in a name (CSI)", head + peer("a\u009b2J", "10.0.0.1:80"),
         "配置文件格式错误（第6行第11列）：节点“a\\u009B2J”的 \"name\" 含有控制字符"},
        {"a C1 control in a group name", "peer_group:\n  - name: \"g\\u0085\"\n",
         "配置文件格式错误（第2行第11列）：分组“g\\u0085”的名称含有控制字符"},
        {"a CR in a user", head + peer("a", "10.0.0.1:80", "u\\r"),
         "配置文件格式错误（第8行第14列）：节点“a”的 \"rpcuser\" 含有控制字符"},
        {"a LF in a password", head + peer("a", "10.0.0.1:80", "u", "p\\nHost: evil"),
         "配置文件格式错误（第9行第13列）：节点“a”的 \"rpcpwd\" 含有控制字符"},
        {"a tab in a peer's group", head + "  - group: \"默\\t认\"\n    name: a\n    endpoint: \"10.0.0.1:80\"\n",
         "配置文件格式错误（第5行第12列）：节点“a”的 \"group\" 含有控制字符"},
        {"a control character in a group name", "peer_group:\n  - name: \"a\\x01\"\n",
         "配置文件格式错误（第2行第11列）：分组“a\\x01”的名称含有控制字符"},
        {"an endpoint with user info", head + peer("a", "u:p@10.0.0.1:80"),
         "配置文件格式错误（第7行第15列）：节点“a”的地址无效：地址不能含有用户信息"},
        {"an endpoint with a path", head + peer("a", "10.0.0.1:80/rpc"),
         "配置文件格式错误（第7行第15列）：节点“a”的地址无效：地址不能含有路径"},
        {"a hexadecimal endpoint", head + peer("a", "0x7f.0.0.1:80"),
         "配置文件格式错误（第7行第15列）：节点“a”的地址无效：IP地址格式错误"},
        {"an out-of-range endpoint", head + peer("a", "10.0.0.256:80"),
         "配置文件格式错误（第7行第15列）：节点“a”的地址无效：IP地址格式错误"},
        {"an endpoint with a control character", head + peer("a", "10.0.0.1:80\\r\\nX: y"),
         "配置文件格式错误（第7行第15列）：节点“a”的 \"endpoint\" 含有控制字符"},
        {"a peer without an endpoint", head + "  - name: a\n",
         "配置文件格式错误（第5行第5列）：节点“a”的地址无效：地址不能为空"},
        {"a statistics endpoint with a path", "all_network:\n  l1:\n    endpoint: \"1.2.3.4:80/v1\"\n",
         "配置文件格式错误（第3行第15列）：统计服务器地址无效：地址不能含有路径"},
        {"a 20 MiB file", "peer_list: []\n#" + std::string(20 * 1024 * 1024, 'x') + "\n", "配置文件过大：超过 16 MiB"},
    };
}

class ConfigRefusalTest : public ::testing::Test {
protected:
    // Points the global path at this test's own folder. No file exists there until a test writes
    // one.
    void SetUp() override { PeerRecordFile = dir.file("configure.yaml"); }
    TempDir dir;
};

// Each file is refused with a message naming its line and peer; the file stays as it was, and no save of the
// process writes over it afterwards.
TEST_F(ConfigRefusalTest, EachFileIsRefusedAndLeftUntouched) {
    for (const Refusal& refusal : refusals()) {
        WriteTextFile(PeerRecordFile, refusal.content);
        const Status loaded = LoadNodeManagement();
        ASSERT_FALSE(loaded) << refusal.what;
        EXPECT_EQ(loaded.error().message, refusal.message) << refusal.what;

        // Held until the end of this pass, so it is released again before the next
        // LoadNodeManagement.
        std::lock_guard lock(registryLock);
        // Makes the registry differ from the file. Without a change, a save that wrongly went
        // through could be harder to tell from one that was refused.
        nodeManagement.PeerGroup.push_back(std::make_shared<Group>(Group{"changed", true}));
        const Status saved = nodeManagement.Save();
        ASSERT_FALSE(saved) << refusal.what;
        EXPECT_EQ(saved.error().message, "配置文件读取失败，不会保存，以免覆盖原文件");
        // The two-step way of saving must be blocked by the failed load just like Save().
        EXPECT_FALSE(CommitSave(PrepareSave())) << refusal.what;
        // Compared inside EXPECT_TRUE, so a failure prints the short label and not two texts of up
        // to 20 MiB.
        EXPECT_TRUE(ReadTextFile(PeerRecordFile) == refusal.content) << refusal.what;
    }
}

// Every refusal above is about its one fault: the same files without it load.
TEST_F(ConfigRefusalTest, TheSameFilesWithoutTheFaultLoadAndSave) {
    const std::string head = "peer_group:\n  - name: \"默认分组\"\n    show: true\npeer_list:\n";
    // Near misses of the refusals: one address under two ports, a missing port, blanks and
    // non-ASCII text in credentials, an empty statistics endpoint. The last text has 15 bytes
    // before the filler and one after it, so it ends 4 bytes below MaxConfigBytes.
    const std::string fine[] = {
        head + peer("a", "127.0.0.1:80") + peer("b", "127.000.000.001:81"),
        head + peer("a", "10.0.0.1", "用户", "密码 with blanks"),
        head + peer("a", "[::1]:80") + peer("b", "localhost:80"),
        "all_network:\n  l1:\n    endpoint: \"\"\n",
        "peer_list: []\n#" + std::string(MaxConfigBytes - 20, 'x') + "\n",
    };
    for (const std::string& content : fine) {
        WriteTextFile(PeerRecordFile, content);
        const Status loaded = LoadNodeManagement();
        // The streamed part is evaluated only when the assertion fails, so error() is not called
        // on a successful load. The cut to 200 bytes keeps the huge last text out of the output.
        ASSERT_TRUE(loaded) << content.substr(0, 200) << ": " << loaded.error().message;
        std::lock_guard lock(registryLock);
        EXPECT_TRUE(nodeManagement.Save());
    }
}

// A name that is not well-formed UTF-8 is still loaded, repaired to U+FFFD as the window shows it, and the file
// takes the repaired name at the next save; an overlong line feed stays two U+FFFD, never a line feed. Only
// credentials, which must stay byte for byte, are refused.
TEST_F(ConfigRefusalTest, InvalidUtf8InANameIsRepairedAsItIsRead) {
    // The byte ff cannot occur in UTF-8, and c0 8a is an overlong form of the line feed. The
    // group's own name and the peer's reference to it carry the same bad byte.
    WriteTextFile(PeerRecordFile,
                  "peer_group:\n  - name: g\xff\npeer_list:\n  - name: a\xff\n    group: g\xff\n"
                  "    endpoint: \"10.0.0.1:80\"\n  - name: b\xc0\x8a\n    endpoint: \"10.0.0.2:80\"\n");
    ASSERT_TRUE(LoadNodeManagement());
    std::lock_guard lock(registryLock);
    ASSERT_EQ(nodeManagement.PeerList.size(), 2u);
    EXPECT_EQ(nodeManagement.PeerGroup[0]->Name, "g\xef\xbf\xbd");
    EXPECT_EQ(nodeManagement.PeerList[0]->Name, "a\xef\xbf\xbd");
    // Repaired in the same way as the group's name above, so the peer still refers to an existing
    // group.
    EXPECT_EQ(nodeManagement.PeerList[0]->Group, "g\xef\xbf\xbd");
    EXPECT_EQ(nodeManagement.PeerList[1]->Name, "b\xef\xbf\xbd\xef\xbf\xbd");
    ASSERT_TRUE(nodeManagement.Save());
    const std::string saved = ReadTextFile(PeerRecordFile);
    EXPECT_NE(saved.find("name: \"a\xef\xbf\xbd\""), std::string::npos) << saved;
    // Decodes into a separate object, so the check below reads what the file holds and not what
    // the registry already had in memory.
    Result<NodeManagement> reloaded = DecodeNodeManagement(saved);
    ASSERT_TRUE(reloaded) << reloaded.error().message;
    EXPECT_EQ(reloaded->PeerList[1]->Name, "b\xef\xbf\xbd\xef\xbf\xbd");
}

// The statistics endpoint is saved only when the next start can load it; a padded one is kept as typed.
TEST_F(ConfigRefusalTest, StatisticsEndpointIsSavedOnlyWhenTheFileCanLoadIt) {
    // With no file present the load succeeds and creates none, which the exists() checks below
    // rely on. It also leaves the registry in a state from which saving is allowed.
    ASSERT_TRUE(LoadNodeManagement());
    for (const char* endpoint : {"1.2.3.4:80/v1", "u@1.2.3.4:80", "1.2.3.4:+80", "1.2.3.4:80\n"}) {
        auto allNetwork = std::make_shared<AllNetworkData>();
        allNetwork->L1->Endpoint = endpoint;
        const Status status = ServerUpdate(allNetwork);
        ASSERT_FALSE(status) << endpoint;
        // rfind with start 0 finds the prefix at the beginning or not at all. Only the prefix is
        // compared because the reason after it differs between the four endpoints.
        EXPECT_EQ(status.error().message.rfind("统计服务器地址无效：", 0), 0u) << status.error().message;
        EXPECT_FALSE(std::filesystem::exists(PeerRecordFile)) << endpoint;
    }
    auto padded = std::make_shared<AllNetworkData>();
    padded->L1->Endpoint = "010.000.000.001:21900";
    ASSERT_TRUE(ServerUpdate(padded));
    // Reads the endpoint back from the file, so the last check shows that the padding survived the
    // save and not just the memory.
    ASSERT_TRUE(LoadNodeManagement());
    std::lock_guard lock(registryLock);
    EXPECT_EQ(nodeManagement.AllNetwork->L1->Endpoint, "010.000.000.001:21900");
}

// The most memory the process has held while `work` ran, above what it held before: sampled every
// millisecond beside it, so a tree of gigabytes cannot pass unseen.
int64_t residentGrowthDuring(const std::function<void()>& work) {
    auto resident = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.starts_with("VmRSS:")) {
                return int64_t{std::stoll(line.substr(6))} * 1024;
            }
        }
        return int64_t{0};
    };
    const int64_t before = resident();
    std::atomic<int64_t> peak = before;
    std::atomic<bool> done = false;
    std::thread sampler([&] {
        while (!done) {
            peak = std::max(peak.load(), resident());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    work();
    done = true;
    sampler.join();
    return std::max(peak.load(), resident()) - before;
}

// Under AddressSanitizer freed blocks wait in its quarantine (256 MB by default) and stay resident, so the
// growth there says nothing of what the reading keeps; the build without sanitizers checks the bound.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool ResidentGrowthIsMeaningful = false;
#else
constexpr bool ResidentGrowthIsMeaningful = true;
#endif

// Files that pack their 16 MiB into millions of nodes are refused by the structure pass, before yaml-cpp
// builds a tree of them (a flow sequence of 16 MiB took 3.9 GB and 25 s), naming where the bound was
// passed; while the largest fleet the console is built for, 10,000 peers each in a group of its own, loads.
TEST(ConfigNodeBoundTest, FilesOfMillionsOfNodesAreRefusedBeforeTheyAreBuilt) {
    auto repeated = [](std::string head, std::string_view item, std::string_view tail) {
        while (head.size() + item.size() + tail.size() <= MaxConfigBytes) {
            head += item;
        }
        return head + std::string(tail);
    };
    std::string manyKeys;
    for (int i = 0; manyKeys.size() < MaxConfigBytes - 32; ++i) {
        manyKeys += "k" + std::to_string(i) + ": 1\n";
    }
    struct Case {
        const char* what;
        std::string content;
        std::string where;  // the start of the refusal, naming the node past the bound
    };
    const Case cases[] = {
        {"a flow sequence", repeated("x: [", "1,", "1]\n"), "配置文件格式错误（第1行第1279999列）"},
        {"a block sequence", repeated("x:\n", "- 1\n", ""), "配置文件格式错误（第639999行第3列）"},
        {"1.4 million keys", manyKeys, "配置文件格式错误（第320000行第"},
        {"nested empty flow maps", repeated("x: [", "{},", "{}]\n"), "配置文件格式错误（第1行第"},
    };
    for (const Case& c : cases) {
        ASSERT_LE(c.content.size(), MaxConfigBytes) << c.what;
        Result<NodeManagement> loaded;
        const int64_t growth = residentGrowthDuring([&] { loaded = DecodeNodeManagement(c.content); });
        ASSERT_FALSE(loaded) << c.what;
        EXPECT_TRUE(loaded.error().message.starts_with(c.where)) << c.what << ": " << loaded.error().message;
        EXPECT_TRUE(loaded.error().message.ends_with("：YAML 节点超过 640000 个")) << loaded.error().message;
        if (ResidentGrowthIsMeaningful) {
            EXPECT_LT(growth, 64 * 1024 * 1024) << c.what;
        }
        std::printf("%s: refused, resident growth %.1f MiB\n", c.what, static_cast<double>(growth) / (1024 * 1024));
    }

    NodeManagement fleet;
    for (int i = 0; i < 10'000; ++i) {
        fleet.PeerGroup.push_back(std::make_shared<Group>(Group{"分组-" + std::to_string(i), true}));
        auto one = std::make_shared<Peer>();
        one->Group = "分组-" + std::to_string(i);
        one->Name = "节点-" + std::to_string(i);
        one->Endpoint = "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256) + ":28011";
        one->RpcUser = "vorn";
        one->RpcPwd = "password-" + std::to_string(i);
        fleet.PeerList.push_back(one);
    }
    Result<std::string> text = EncodeNodeManagement(fleet);
    ASSERT_TRUE(text);
    Result<NodeManagement> loaded = DecodeNodeManagement(*text);
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ(loaded->PeerList.size(), 10'000u);
    EXPECT_EQ(loaded->PeerGroup.size(), 10'001u);  // and the default group
}

}  // namespace
}  // namespace stakeboard
