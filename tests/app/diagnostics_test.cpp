#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <mutex>
#include <string>

#include "app/diagnostics_server.h"
#include "app/process_figures.h"
#include "core/registry.h"
#include "support/fake_node.h"

namespace stakeboard::app {
namespace {

TEST(DiagnosticsHostTest, OnlyLoopbackNamesPass) {
    struct Case {
        const char* host;
        bool allowed;
    };
    const Case cases[] = {
        {"localhost", true},      {"localhost:6061", true}, {"LocalHost:6061", true},
        {"127.0.0.1", true},      {"127.0.0.1:6061", true}, {"[::1]", true},
        {"[::1]:6061", true},     {"", false},              {"evil.example:6061", false},
        {"localhost.evil.example", false},                  {"127.0.0.2:6061", false},
        {"[::1]evil", false},     {"[::1", false},          {"0.0.0.0:6061", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DiagnosticsHostAllowed(c.host), c.allowed) << c.host;
    }
}

TEST(ProcessFiguresTest, ReadsThreadsAndResidentMemory) {
    const ProcessFigures parsed =
        ParseProcStatus("Name:\tstakeboard\nVmRSS:\t   2048 kB\nThreads:\t7\nVmSwap:\t0 kB\n");
    EXPECT_EQ(parsed.threads, 7);
    EXPECT_EQ(parsed.residentBytes, 2048 * 1024);
    const ProcessFigures live = ReadProcessFigures(std::chrono::steady_clock::now());
    EXPECT_GE(live.threads, 1);
    EXPECT_GT(live.residentBytes, 0);
}

class DiagnosticsServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::lock_guard lock(registryLock);
        nodeManagement = NodeManagement{};
        nodeManagement.PeerGroup.push_back(std::make_shared<Group>(Group{"默认分组", true}));
        auto peer = std::make_shared<Peer>();
        peer->Name = "node-a";
        peer->Endpoint = peer->Index = "10.9.8.7:5555";
        peer->RpcUser = "operator";
        peer->RpcPwd = "s3cret-rpc-password";
        peer->Actived = true;
        nodeManagement.PeerList.push_back(peer);
        nodeManagement.PeerMap[peer->Index] = peer;
    }

    httplib::Result get(int port, const std::string& path, const std::string& host) {
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(2);
        client.set_read_timeout(2);
        return client.Get(path.c_str(), {{"Host", host}});
    }
};

TEST_F(DiagnosticsServerTest, ServesItsPagesToLoopbackNamesOnlyAndShowsNoSecret) {
    const int port = test::UnusedPort();
    DiagnosticsServer server;
    ASSERT_TRUE(server.Listen("127.0.0.1", port));
    server.Start(nullptr);
    const std::string host = "127.0.0.1:" + std::to_string(port);

    auto index = get(port, "/", host);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->status, 200);
    EXPECT_NE(index->body.find("/metrics"), std::string::npos);

    auto vars = get(port, "/vars", "localhost:" + std::to_string(port));
    ASSERT_TRUE(vars);
    EXPECT_EQ(vars->status, 200);
    EXPECT_NE(vars->body.find("\"peers\":1,\"active_peers\":1"), std::string::npos) << vars->body;
    EXPECT_NE(vars->body.find("\"threads\":"), std::string::npos) << vars->body;

    auto metrics = get(port, "/metrics", host);
    ASSERT_TRUE(metrics);
    EXPECT_EQ(metrics->status, 200);
    for (const char* name : {"process_uptime_seconds ", "process_threads ", "process_resident_memory_bytes ",
                             "stakeboard_peers 1\n", "# TYPE process_threads gauge\n"}) {
        EXPECT_NE(metrics->body.find(name), std::string::npos) << name;
    }

    for (const auto& page : {index->body, vars->body, metrics->body}) {
        EXPECT_EQ(page.find("s3cret-rpc-password"), std::string::npos);
        EXPECT_EQ(page.find("10.9.8.7"), std::string::npos);
        EXPECT_EQ(page.find("operator"), std::string::npos);
    }

    // A page of another site, reached through a name rebound to 127.0.0.1, learns nothing.
    auto rebound = get(port, "/vars", "attacker.example:" + std::to_string(port));
    ASSERT_TRUE(rebound);
    EXPECT_EQ(rebound->status, 403);
    EXPECT_EQ(rebound->body.find("threads"), std::string::npos);
    server.Stop();
}

TEST_F(DiagnosticsServerTest, TakenPortIsRefusedWithTheSystemsReason) {
    const int port = test::UnusedPort();
    DiagnosticsServer first;
    ASSERT_TRUE(first.Listen("127.0.0.1", port));
    DiagnosticsServer second;
    Status status = second.Listen("127.0.0.1", port);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message,
              "listen tcp 127.0.0.1:" + std::to_string(port) + ": bind: Address already in use");
}

}  // namespace
}  // namespace stakeboard::app
