// The headless exporter's parts that need no process of their own: its command line, its token, the shard it
// keeps of the registry, and the diagnostics server guarded by a token.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <httplib.h>

#include <filesystem>

#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/diagnostics_server.h"
#include "app/headless.h"
#include "app/headless_options.h"
#include "app/page_listener.h"
#include "core/registry.h"
#include "support/fake_node.h"
#include "support/temp_dir.h"

namespace stakeboard::app {
namespace {

// Cuts at every single blank, so two blanks in a row would give an empty argument, while a blank
// at the end adds none. The views point into `line`, which must outlive them; the tests pass
// string literals, so it does.
std::vector<std::string_view> split(std::string_view line) {
    std::vector<std::string_view> args;
    size_t at = 0;
    while (at < line.size()) {
        const size_t blank = line.find(' ', at);
        args.push_back(line.substr(at, blank == std::string_view::npos ? line.npos : blank - at));
        at = blank == std::string_view::npos ? line.size() : blank + 1;
    }
    return args;
}

// A row's dataDir tells three outcomes apart: a path is what must be read, an empty string means
// the option was absent and the line is still accepted, and nullptr means the line is refused.
TEST(HeadlessOptionsTest, DataFolderInBothFormsOnceAndNotEmpty) {
    struct Case {
        const char* line;
        const char* dataDir;  // nullptr: refused
    };
    const Case cases[] = {
        {"--headless", ""},
        {"--headless --data-dir /var/lib/stakeboard", "/var/lib/stakeboard"},
        {"--headless --data-dir=rel/dir", "rel/dir"},
        {"--headless --data-dir a --data-dir b", nullptr},
        {"--headless --data-dir=", nullptr},
        {"--headless --data-dir", nullptr},
    };
    for (const Case& c : cases) {
        const Result<HeadlessOptions> parsed = ParseHeadlessOptions(split(c.line));
        // An ASSERT, because the branches below read either the value or the error, and each
        // exists only when the outcome is the expected one.
        ASSERT_EQ(parsed.has_value(), c.dataDir != nullptr) << c.line;
        if (parsed) {
            EXPECT_EQ(parsed->dataDir, c.dataDir) << c.line;
        } else {
            EXPECT_NE(parsed.error().message.find("--data-dir"), std::string::npos) << parsed.error().message;
        }
    }
    EXPECT_NE(HeadlessUsage().find("--data-dir DIR"), std::string::npos);
}

// Besides the two spellings of a value, after a blank or after `=`, the rows show that --headless
// need not come first and that an option left out keeps its default.
TEST(HeadlessOptionsTest, ReadsEachOptionInBothFormsAndDefaultsToTheConsolesPort) {
    struct Case {
        const char* line;
        const char* config;
        std::vector<std::string> groups;
        const char* host;
        int port;
        const char* tokenFile;
    };
    // Ports 1 and 65535 are the ends of the accepted range. The addresses beyond loopback come
    // with a token file, since without one they would be refused. `a,a` stays two entries: the
    // parser does not drop duplicates. The token file is only named here and need not exist, as
    // parsing does not open it.
    const Case cases[] = {
        {"--headless", "", {}, "127.0.0.1", 6061, ""},
        {"--headless --config /etc/s/c.yaml --groups 主网节点,b --listen 127.0.0.2:9100",
         "/etc/s/c.yaml",
         {"主网节点", "b"},
         "127.0.0.2",
         9100,
         ""},
        {"--groups=a --headless --config=x.yaml --listen=0.0.0.0:65535 --bearer-token-file=/run/t",
         "x.yaml",
         {"a"},
         "0.0.0.0",
         65535,
         "/run/t"},
        {"--headless --listen 10.1.2.3:1 --bearer-token-file t", "", {}, "10.1.2.3", 1, "t"},
        {"--headless --groups a,a", "", {"a", "a"}, "127.0.0.1", 6061, ""},
    };
    for (const Case& c : cases) {
        Result<HeadlessOptions> options = ParseHeadlessOptions(split(c.line));
        // The message is streamed only when the assertion fails, so error() is not called on a
        // result that holds options.
        ASSERT_TRUE(options) << c.line << ": " << options.error().message;
        EXPECT_FALSE(options->help) << c.line;
        EXPECT_EQ(options->configFile, c.config) << c.line;
        EXPECT_EQ(options->groups, c.groups) << c.line;
        EXPECT_EQ(options->listenHost, c.host) << c.line;
        EXPECT_EQ(options->listenPort, c.port) << c.line;
        EXPECT_EQ(options->bearerTokenFile, c.tokenFile) << c.line;
    }
    Result<HeadlessOptions> help = ParseHeadlessOptions(split("--headless --listen 0.0.0.0:80 --help"));
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->help);
}

// Each row expects a fragment of the message, enough to tie the refusal to its cause. A line
// refused for some other reason therefore fails the test as well.
TEST(HeadlessOptionsTest, RefusesWhatItCannotReadNamingTheOption) {
    struct Case {
        const char* line;
        const char* says;
    };
    // The listen rows close in on the accepted form: a port without an address, a name in place of
    // an address, ports 0 and 65536 just outside 1 to 65535, a digit run with a letter after it,
    // no port at all, and IPv6 in brackets. The last two rows are well formed and fail only for
    // want of a token file.
    const Case cases[] = {
        {"--headless --verbose", "未知选项：--verbose"},
        {"--headless -x", "未知选项：-x"},
        {"--headless stray", "未知选项：stray"},
        {"--headless --config", "选项 --config 缺少值"},
        {"--headless --config=", "选项 --config 的值为空"},
        {"--headless --config a --config b", "选项 --config 重复"},
        {"--headless --headless", "选项 --headless 重复"},
        {"--headless=yes", "选项 --headless 不带值"},
        {"--headless --groups a,,b", "--groups 的值“a,,b”含有空的分组名"},
        {"--headless --groups a,", "含有空的分组名"},
        {"--headless --listen 6061", "--listen 的值“6061”不是"},
        {"--headless --listen localhost:6061", "--listen 的值“localhost:6061”不是"},
        {"--headless --listen 127.0.0.1:0", "不是 IPv4 地址和端口"},
        {"--headless --listen 127.0.0.1:65536", "不是 IPv4 地址和端口"},
        {"--headless --listen 127.0.0.1:80x", "不是 IPv4 地址和端口"},
        {"--headless --listen 127.0.0.1:", "不是 IPv4 地址和端口"},
        {"--headless --listen [::1]:6061", "不是 IPv4 地址和端口"},
        {"--headless --listen 0.0.0.0:6061", "监听 0.0.0.0 不是本机回环地址，须用 --bearer-token-file 指定令牌文件"},
        {"--headless --listen 192.168.1.4:6061", "须用 --bearer-token-file"},
    };
    for (const Case& c : cases) {
        Result<HeadlessOptions> options = ParseHeadlessOptions(split(c.line));
        ASSERT_FALSE(options) << c.line;
        EXPECT_NE(options.error().message.find(c.says), std::string::npos) << c.line << ": " << options.error().message;
    }
}

TEST(HeadlessOptionsTest, LoopbackIsTheWholeOf127Slash8) {
    for (const char* host : {"127.0.0.1", "127.255.255.254", "127.0.0.2"}) {
        EXPECT_TRUE(IsLoopbackAddress(host)) << host;
    }
    for (const char* host : {"0.0.0.0", "128.0.0.1", "10.0.0.1", "localhost", "::1", "", "127.0.0"}) {
        EXPECT_FALSE(IsLoopbackAddress(host)) << host;
    }
}

// Blanks and line ends around the token are dropped before it is judged, while the same bytes
// inside it refuse the file.
TEST(HeadlessOptionsTest, TokenFileIsTrimmedAndRefusedWhenUnfit) {
    test::TempDir dir;
    struct Case {
        const char* content;
        const char* token;  // nullptr: refused
        const char* says;
    };
    // The second row leaves exactly 16 bytes after trimming, the shortest token accepted. The last
    // row's file has 20 bytes but only 15 once its blanks and line end are gone, so the length
    // must be measured after trimming.
    const Case cases[] = {
        {"s3cr3t-token-0123\n", "s3cr3t-token-0123", ""},
        {"  \tabc.DEF_123~+/=0\r\n\n", "abc.DEF_123~+/=0", ""},
        {"", nullptr, "为空"},
        {" \n\n", nullptr, "为空"},
        {"two words and more\n", nullptr, "含有空白或控制字符"},
        {"tab\there-and-more-bytes", nullptr, "含有空白或控制字符"},
        {"nul\x01here-and-more-bytes", nullptr, "含有空白或控制字符"},
        {"x\n", nullptr, "不足 16 字节"},
        {"  fifteen-bytes-1  \n", nullptr, "不足 16 字节"},
    };
    for (const Case& c : cases) {
        // One path serves all rows. The mode is set to 0600 after each write, because a file left
        // readable to the group or others would be refused for its mode before its content
        // mattered.
        const std::string path = dir.file("token");
        test::WriteTextFile(path, c.content);
        ::chmod(path.c_str(), 0600);
        Result<std::string> token = ReadBearerToken(path);
        if (c.token != nullptr) {
            ASSERT_TRUE(token) << c.content << ": " << token.error().message;
            EXPECT_EQ(*token, c.token);
        } else {
            ASSERT_FALSE(token) << c.content;
            EXPECT_NE(token.error().message.find(c.says), std::string::npos) << token.error().message;
            // The message has to name the file as well as the reason, so that an operator knows
            // which path to mend.
            EXPECT_NE(token.error().message.find(path), std::string::npos) << token.error().message;
        }
    }
    // 4096 bytes is the most that is read as a token, and one byte more is refused. Neither file
    // has a line end or a blank, so nothing is trimmed away and the limit is met exactly.
    test::WriteTextFile(dir.file("big"), std::string(4097, 'a'));
    ::chmod(dir.file("big").c_str(), 0600);
    EXPECT_FALSE(ReadBearerToken(dir.file("big")));
    test::WriteTextFile(dir.file("just"), std::string(4096, 'a'));
    ::chmod(dir.file("just").c_str(), 0600);
    EXPECT_TRUE(ReadBearerToken(dir.file("just")));
    Result<std::string> missing = ReadBearerToken(dir.file("missing"));
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message.find(dir.file("missing")), std::string::npos) << missing.error().message;
}

// A token others on the machine may read or replace guards nothing: any group or other bit refuses the file,
// through a symbolic link too (the mode is the file's), and the refusal names the mode and never the token.
TEST(HeadlessOptionsTest, TokenFileThatGroupOrOthersMayAccessIsRefused) {
    // The token is written once, before the loop: after the row with mode 0400 an ordinary user
    // could no longer write the file, though its owner may still change the mode.
    test::TempDir dir;
    const std::string path = dir.file("token");
    test::WriteTextFile(path, "s3cr3t-token-0123\n");
    struct Case {
        mode_t mode;
        bool accepted;
    };
    // Only the low six bits decide. 0700 leaves 0700 & 077 = 0 and is accepted, whereas 0610
    // leaves 010 and is refused, although execute permission alone lets nobody read the token.
    const Case cases[] = {{0600, true},  {0400, true},  {0700, true},  {0644, false}, {0640, false},
                          {0604, false}, {0620, false}, {0602, false}, {0610, false}, {0666, false}};
    for (const Case& c : cases) {
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        for (const std::string& name : {path, dir.file("link")}) {
            // create_symlink throws when the name is taken, so the link of the previous round goes
            // first. Removing a link that is not there is no error, which covers the first round.
            std::filesystem::remove(dir.file("link"));
            std::filesystem::create_symlink(path, dir.file("link"));
            Result<std::string> token = ReadBearerToken(name);
            EXPECT_EQ(token.has_value(), c.accepted) << std::oct << c.mode << " " << name;
            if (!token) {
                const std::string& text = token.error().message;
                // The mode is written as four octal digits, so 0644 must appear as 0644 and not as
                // the decimal 420.
                EXPECT_NE(text.find(fmt::format("权限 {:04o} 过宽", c.mode)), std::string::npos) << text;
                // The path in the message is the one the caller gave: for the link it is the
                // link's name, though the mode reported is that of its target.
                EXPECT_NE(text.find(name), std::string::npos) << text;
                EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
            }
        }
    }
}

// The scheme's name is compared without regard to case and may be followed by more than one blank,
// but the token itself must agree in case and in length. A prefix of the token, or the token with
// one byte more, does not match.
TEST(BearerTokenTest, OnlyTheWholeTokenUnderTheBearerSchemeMatches) {
    struct Case {
        const char* header;
        bool matches;
    };
    const Case cases[] = {
        {"Bearer tok-123", true},
        {"bearer tok-123", true},
        {"BEARER  tok-123", true},
        {"Bearer tok-12", false},
        {"Bearer tok-1234", false},
        {"Bearer TOK-123", false},
        {"Basic tok-123", false},
        {"tok-123", false},
        {"Bearer", false},
        {"Bearer ", false},
        {"", false},
        {"Bearertok-123", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BearerTokenMatches(c.header, "tok-123"), c.matches) << c.header;
    }
    // With an empty expected token, a header that carries no token would otherwise count as equal
    // to it. An empty token therefore matches nothing.
    EXPECT_FALSE(BearerTokenMatches("Bearer ", ""));
}

// Endpoint and Index get the same text, and Index is the key under which threeGroups() files the
// peer in PeerMap, so each peer of one registry needs an endpoint of its own.
std::shared_ptr<Peer> peerIn(const std::string& group, const std::string& name, const std::string& endpoint) {
    auto peer = std::make_shared<Peer>();
    peer->Group = group;
    peer->Name = name;
    peer->Endpoint = peer->Index = endpoint;
    return peer;
}

// The peers of group a stand first and last, with those of the other groups between them. A
// selection that gathered peers group by group would change their order and show up in the tests.
// Each call makes new peers, so switching them on in one registry leaves the next untouched.
NodeManagement threeGroups() {
    NodeManagement registry;
    for (const char* name : {"默认分组", "a", "b"}) {
        registry.PeerGroup.push_back(std::make_shared<Group>(Group{name, false}));
    }
    for (auto peer : {peerIn("a", "a1", "127.0.0.1:1"), peerIn("b", "b1", "127.0.0.1:2"),
                      peerIn("默认分组", "d1", "127.0.0.1:3"), peerIn("a", "a2", "127.0.0.1:4")}) {
        // List and map share one object per peer. SelectShard has to keep the two in step, which
        // names() checks.
        registry.PeerList.push_back(peer);
        registry.PeerMap[peer->Index] = peer;
    }
    return registry;
}

// Flattens a registry to lines that can be compared in one step, and checks its map on the way:
// every listed peer must be found under its Index as the same object, and equal sizes then prove
// that the map holds no peer the list has lost.
std::vector<std::string> names(const NodeManagement& registry) {
    std::vector<std::string> out;
    for (const auto& group : registry.PeerGroup) {
        out.push_back("group " + group->Name);
    }
    for (const auto& peer : registry.PeerList) {
        out.push_back(peer->Name + (peer->Actived ? " on" : " off"));
        EXPECT_EQ(registry.PeerMap.at(peer->Index), peer);
    }
    EXPECT_EQ(registry.PeerMap.size(), registry.PeerList.size());
    return out;
}

TEST(SelectShardTest, KeepsTheNamedGroupsInFileOrderAndSwitchesTheirPeersOn) {
    struct Case {
        std::vector<std::string> groups;
        std::vector<std::string> kept;
    };
    // No names at all means the whole registry. In the last row the names come in the opposite
    // order to the registry's, and the result still follows the registry: groups 默认分组 then b,
    // peers b1 then d1.
    const Case cases[] = {
        {{}, {"group 默认分组", "group a", "group b", "a1 on", "b1 on", "d1 on", "a2 on"}},
        {{"a"}, {"group a", "a1 on", "a2 on"}},
        {{"b", "默认分组"}, {"group 默认分组", "group b", "b1 on", "d1 on"}},
    };
    for (const Case& c : cases) {
        // SelectShard changes the registry it is given, so every row needs a fresh one.
        NodeManagement registry = threeGroups();
        ASSERT_TRUE(SelectShard(registry, c.groups));
        EXPECT_EQ(names(registry), c.kept);
    }
    // One unknown name refuses the whole request, even beside a known one, and the message names
    // only the unknown group.
    NodeManagement registry = threeGroups();
    Status unknown = SelectShard(registry, {"a", "测试节点"});
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().message, "配置文件中没有分组“测试节点”");
}

class GuardedDiagnosticsTest : public ::testing::Test {
protected:
    // The server reads the process-wide registry, so it is replaced under its lock before any
    // server starts. Its four peers are the number that the metrics page must report later.
    void SetUp() override {
        std::lock_guard lock(registryLock);
        nodeManagement = threeGroups();
    }

    httplib::Result get(const std::string& host, const std::string& authorization) {
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(2);
        client.set_read_timeout(2);
        httplib::Headers headers{{"Host", host}};
        // An empty string sends no Authorization header at all, which is a different request from
        // one with an empty header.
        if (!authorization.empty()) {
            headers.emplace("Authorization", authorization);
        }
        return client.Get("/metrics", headers);
    }

    const int port = test::UnusedPort();
};

// A listener beyond loopback: any Host name, but only with the token. The token never shows on a page.
TEST_F(GuardedDiagnosticsTest, TokenGuardsEveryPageAndHostNamesAreFreeBeyondLoopback) {
    // The server binds to loopback here, yet takes any Host name: loopbackHostsOnly decides, not
    // the bound address. The token has 12 bytes, so the minimum of 16 belongs to ReadBearerToken
    // and not to the server.
    DiagnosticsServer server(DiagnosticsAccess{.loopbackHostsOnly = false, .bearerToken = "s3cr3t-token"});
    ASSERT_TRUE(server.Listen("127.0.0.1", port));
    server.Start(nullptr);
    struct Case {
        const char* authorization;
        int status;
    };
    const Case cases[] = {
        {"", 401},
        {"Bearer wrong-token", 401},
        {"Bearer s3cr3t-toke", 401},
        {"Basic s3cr3t-token", 401},
        {"Bearer s3cr3t-token", 200},
    };
    for (const Case& c : cases) {
        auto reply = get("exporter.example:9100", c.authorization);
        ASSERT_TRUE(reply) << c.authorization;
        EXPECT_EQ(reply->status, c.status) << c.authorization;
        // The text looked for is also part of two of the wrong guesses, so this shows too that a
        // refusal does not echo what the client sent.
        EXPECT_EQ(reply->body.find("s3cr3t"), std::string::npos) << c.authorization;
        // A refusal must carry the challenge that tells a client which scheme to use, and no
        // metric.
        if (c.status == 401) {
            EXPECT_EQ(reply->get_header_value("WWW-Authenticate"), "Bearer realm=\"stakeboard\"");
            EXPECT_EQ(reply->body.find("stakeboard_peers"), std::string::npos);
        } else {
            // The line end belongs to the match: without it, a count of 40 would pass as 4.
            EXPECT_NE(reply->body.find("stakeboard_peers 4\n"), std::string::npos) << reply->body;
        }
    }
    server.Stop();
}

// On loopback the Host check stays, token or not: a rebound name learns nothing even with the token.
TEST_F(GuardedDiagnosticsTest, OnLoopbackTheHostCheckStaysBesideTheToken) {
    DiagnosticsServer server(DiagnosticsAccess{.loopbackHostsOnly = true, .bearerToken = "s3cr3t-token"});
    ASSERT_TRUE(server.Listen("127.0.0.1", port));
    server.Start(nullptr);
    const std::string local = "127.0.0.1:" + std::to_string(port);
    // The right token with a foreign Host gives 403, and the right Host without a token gives 401,
    // so the status shows which of the two checks refused.
    auto rebound = get("attacker.example", "Bearer s3cr3t-token");
    ASSERT_TRUE(rebound);
    EXPECT_EQ(rebound->status, 403);
    auto without = get(local, "");
    ASSERT_TRUE(without);
    EXPECT_EQ(without->status, 401);
    auto with = get(local, "Bearer s3cr3t-token");
    ASSERT_TRUE(with);
    EXPECT_EQ(with->status, 200);
    server.Stop();
}

// Two Authorization headers: which one the request meant is anyone's guess, as with two Hosts.
TEST(PageHeadTest, AuthorizationIsReadOnceAndTwiceIsRefused) {
    PageRequest request;
    // The result is an HTTP status, 200 meaning that the head was read. The header's name is found
    // in lower case, and the blanks around its value are dropped while the one inside it stays.
    EXPECT_EQ(ParsePageHead("GET /metrics HTTP/1.1\r\nHost: h\r\nauthorization:  Bearer x \r\n", request), 200);
    EXPECT_EQ(request.authorization, "Bearer x");
    PageRequest twice;
    EXPECT_EQ(ParsePageHead("GET / HTTP/1.1\r\nAuthorization: Bearer x\r\nAuthorization: Bearer y\r\n", twice), 400);
}

}  // namespace
}  // namespace stakeboard::app
