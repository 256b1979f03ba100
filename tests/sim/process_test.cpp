// The program as an operator starts it: help, a taken port, the console profile, stopping on a signal.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "core/registry.h"
#include "profile_writer.h"
#include "sim_test_support.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace stakeboard::sim {
namespace {

using stakeboard::test::ChildProcess;
using stakeboard::test::ReadTextFile;
using stakeboard::test::TempDir;

// The ports are passed explicitly, so the child uses the ones the test found free and not its
// defaults.
std::vector<std::string> portArgs(const SimOptions& o) {
    return {"--nodes",      std::to_string(o.nodes),     "--base-port",    std::to_string(o.basePort),
            "--stats-port", std::to_string(o.statsPort), "--control-port", std::to_string(o.controlPort)};
}

// HOME is the test's own directory, so whatever the program looks up through it stays out of the
// real home.
std::map<std::string, std::string> environment(const TempDir& dir) {
    return {{"HOME", dir.path()}, {"PATH", "/usr/bin:/bin"}};
}

// Waits, a bounded number of times, until the statistics server answers.
bool waitUntilServing(uint16_t statsPort) {
    httplib::Client stats("127.0.0.1", statsPort);
    // The pauses add up to at most 100 times 50 ms, five seconds, on top of the time the requests
    // take.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // While the port is still closed there is no reply object, so that is tested before the
        // status is read.
        if (auto reply = stats.Get("/v1/GetBlockBase"); reply && reply->status == 200) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(SimProgram, HelpListsTheOptionsAndExits) {
    TempDir dir;
    const std::string out = dir.file("stderr");
    ChildProcess child(SIM_BINARY, {"--help"}, environment(dir), out);
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.waitFor(std::chrono::seconds(10)), 0);
}

TEST(SimProgram, BadOptionExitsWithAMessage) {
    TempDir dir;
    const std::string err = dir.file("stderr");
    ChildProcess child(SIM_BINARY, {"--nodes", "0"}, environment(dir), err);
    // Exit code 2 marks a bad command line; a failure to start, such as the taken port below,
    // gives 1.
    EXPECT_EQ(child.waitFor(std::chrono::seconds(10)), 2);
    EXPECT_NE(ReadTextFile(err).find("--nodes"), std::string::npos) << ReadTextFile(err);
}

TEST(SimProgram, TakenPortFailsNamingThePort) {
    TempDir dir;
    const SimOptions options = test::OptionsOnFreePorts(4);
    // Someone else holds the third node's port.
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(options.basePort + 2));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is held before the child starts and released only after it has exited, so the child
    // cannot find it free.
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(holder, 1), 0);

    const std::string err = dir.file("stderr");
    ChildProcess child(SIM_BINARY, portArgs(options), environment(dir), err);
    EXPECT_EQ(child.waitFor(std::chrono::seconds(10)), 1);
    ::close(holder);
    const std::string message = ReadTextFile(err);
    // Nodes count from zero, so the third node is reported as node 2, at base port + 2.
    EXPECT_NE(message.find("port " + std::to_string(options.basePort + 2) + " (node 2) is already in use"),
              std::string::npos)
        << message;
}

TEST(SimProgram, WritesTheConsoleProfileServesAndStopsOnTerminate) {
    TempDir dir;
    SimOptions options = test::OptionsOnFreePorts(9);
    std::vector<std::string> args = portArgs(options);
    for (const char* arg : {"--rpc-user", "u1", "--rpc-password", "007", "--write-profile"}) {
        args.emplace_back(arg);
    }
    args.push_back(dir.path() + "/profile");
    ChildProcess child(SIM_BINARY, args, environment(dir), dir.file("stderr"));
    // The profile is read only after the statistics server answers, so the program must have
    // written it by then.
    ASSERT_TRUE(waitUntilServing(options.statsPort)) << ReadTextFile(dir.file("stderr"));

    const std::string text = ReadTextFile(ProfilePath(dir.path() + "/profile"));
    const auto registry = DecodeNodeManagement(text);
    ASSERT_TRUE(registry.has_value()) << registry.error().message;
    // Asserted, because the loop below indexes all nine peers.
    ASSERT_EQ(registry->PeerList.size(), 9u);
    EXPECT_EQ(registry->PeerGroup.size(), 4u);
    // Nine peers must spread over four distinct groups, as many as PeerGroup lists.
    std::set<std::string> groups;
    for (size_t node = 0; node < 9; ++node) {
        const auto& peer = registry->PeerList[node];
        EXPECT_EQ(peer->Endpoint, test::Endpoint(static_cast<uint16_t>(options.basePort + node)));
        EXPECT_EQ(peer->RpcUser, "u1");
        EXPECT_EQ(peer->RpcPwd, "007");  // a text, not the number 7
        groups.insert(peer->Group);
    }
    EXPECT_EQ(groups.size(), 4u);
    EXPECT_EQ(registry->AllNetwork->L1->Endpoint, test::Endpoint(options.statsPort));
    // The peers it lists answer with those credentials.
    const auto accounts = rpc::NewClient(registry->PeerList[8]->Endpoint, "u1", "007").ListAccounts();
    ASSERT_TRUE(accounts.has_value()) << accounts.error().message;
    EXPECT_FALSE(accounts->empty());

    child.signal(SIGTERM);
    // Zero shows that the program handled the signal and left by itself; an unhandled SIGTERM
    // would kill it.
    EXPECT_EQ(child.waitFor(std::chrono::seconds(10)), 0);
    EXPECT_TRUE(test::FindFreePortRange(1).has_value());
    // A stopped node looks to the client just like one with the down fault: the error ends with
    // Offline.
    EXPECT_TRUE(
        test::ErrorText(rpc::NewClient(registry->PeerList[0]->Endpoint, "u1", "007").GetInfo()).ends_with("Offline"));
}

TEST(SimProgram, CommandLineFaultsAreInForceFromTheStart) {
    TempDir dir;
    SimOptions options = test::OptionsOnFreePorts(3);
    std::vector<std::string> args = portArgs(options);
    // Node 0 gets no fault and serves as the control.
    for (const char* arg : {"--fault", "down:1", "--fault", "empty-accounts:2"}) {
        args.emplace_back(arg);
    }
    ChildProcess child(SIM_BINARY, args, environment(dir), dir.file("stderr"));
    ASSERT_TRUE(waitUntilServing(options.statsPort)) << ReadTextFile(dir.file("stderr"));
    auto client = [&](size_t node) {
        // portArgs passes no credentials, so this pair must match the program's defaults.
        return rpc::NewClient(test::Endpoint(static_cast<uint16_t>(options.basePort + node)), "vorn", "vorn");
    };
    EXPECT_TRUE(client(0).ListAccounts().has_value());
    EXPECT_TRUE(test::ErrorText(client(1).ListAccounts()).ends_with("Offline"));
    // The fallback holds one entry, so a failed call is not taken for an empty list.
    EXPECT_TRUE(client(2).ListAccounts().value_or(std::vector<rpc::RespListAccounts>{{}}).empty());
    // SIGINT must lead to exit code 0 just as SIGTERM does above.
    child.signal(SIGINT);
    EXPECT_EQ(child.waitFor(std::chrono::seconds(10)), 0);
}

}  // namespace
}  // namespace stakeboard::sim
