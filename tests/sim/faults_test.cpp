// Faults on demand: each mode as the console meets it, switched in process and through the control endpoint.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "sim_test_support.h"
#include "support/port_range.h"

namespace stakeboard::sim {
namespace {

using test::RunningSim;

// Plain substring test, so an expected text may be just a fragment of a longer error message.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// GoogleTest builds a new fixture object for each test, so a fault left set at the end of one test
// cannot reach the next.
class SimFaults : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test talks to a simulator
    // that did not start.
    void SetUp() override { ASSERT_TRUE(net.started()); }
    // Three nodes, indexed 0 to 2. The control endpoint test below relies on that count: node 7
    // must be refused there and the status must report 3.
    RunningSim net{3};
};

// Each row sets its fault on node 1, checks both calls against the row, then clears the fault and
// checks both again, so every row starts from a healthy node. Silent and slow are timing matters
// and have tests of their own below.
TEST_F(SimFaults, EachModeBehavesAsNamedAndNoneRestoresTheNode) {
    struct Case {
        FaultMode mode;
        const char* listError;  // nullptr: the account list comes
        // Read only when listError is null, so the value in the down and error rows has no effect.
        bool listEmpty;
        const char* infoError;  // nullptr: getinfo answers
    };
    const std::vector<Case> cases = {
        {FaultMode::None, nullptr, false, nullptr},
        {FaultMode::Down, "Offline", false, "Offline"},
        {FaultMode::GetinfoFails, nullptr, false, "getinfo failed (simulated)"},
        {FaultMode::EmptyAccounts, nullptr, true, nullptr},
        {FaultMode::Error, "node failure (simulated)", false, "node failure (simulated)"},
        {FaultMode::Freeze, nullptr, false, nullptr},
    };
    // One client serves all rows, so recovery is also checked on a client that has just seen the
    // fault.
    const auto client = net.Client(1);
    for (const Case& c : cases) {
        const std::string mode(FaultModeName(c.mode));
        net.sim().SetFault(1, Fault{c.mode, 0});
        const auto list = client.ListAccounts();
        if (c.listError == nullptr) {
            // The text after << is evaluated only when the check fails, so error() is not called
            // on a result that holds a value.
            ASSERT_TRUE(list.has_value()) << mode << ": " << list.error().message;
            EXPECT_EQ(list->empty(), c.listEmpty) << mode;
        } else {
            ASSERT_FALSE(list.has_value()) << mode;
            EXPECT_TRUE(contains(list.error().message, c.listError)) << mode << ": " << list.error().message;
        }
        const auto info = client.GetInfo();
        if (c.infoError == nullptr) {
            EXPECT_TRUE(info.has_value()) << mode << ": " << info.error().message;
        } else {
            ASSERT_FALSE(info.has_value()) << mode;
            EXPECT_TRUE(contains(info.error().message, c.infoError)) << mode << ": " << info.error().message;
        }
        // The neighbours are untouched.
        EXPECT_TRUE(net.Client(0).GetInfo().has_value()) << mode;
        net.sim().SetFault(1, Fault{});
        EXPECT_TRUE(client.GetInfo().has_value()) << "after " << mode;
        // value_or turns a failed call into an empty list, so this one check catches both a
        // refused call and a list that stayed empty.
        EXPECT_FALSE(client.ListAccounts().value_or(std::vector<rpc::RespListAccounts>{}).empty()) << "after " << mode;
    }
}

// Passes the simulator's own wallet password, so a refusal comes from the fault and not from the
// credentials.
TEST_F(SimFaults, ErrorModeFailsWalletMethodsToo) {
    net.sim().SetFault(2, Fault{FaultMode::Error, 0});
    const auto status = net.Client(2).GetNewAddress(net.WalletPassword(), "x");
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error().message, "node failure (simulated)");
    const auto names = net.Client(2).GetNames();
    ASSERT_FALSE(names.has_value());
}

TEST_F(SimFaults, SilentNodeAcceptsReadsAndNeverAnswers) {
    net.sim().SetFault(0, Fault{FaultMode::Silent, 0});
    const int fd = stakeboard::test::ConnectLoopback(net.options().basePort);  // raw: no client time limit to wait out
    ASSERT_GE(fd, 0) << "a silent node still accepts";
    const std::string body = R"({"method":"getinfo","params":{}})";
    // Content-Length is computed from the body, so the request is complete and the silence cannot
    // be a server waiting for more bytes.
    const std::string request =
        "POST /rpc HTTP/1.1\r\nHost: x\r\nuser: operator\r\npassword: rpc-secret\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    // MSG_NOSIGNAL makes a send on a closed connection return an error; without it SIGPIPE could
    // end the whole test process.
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    pollfd watch{fd, POLLIN, 0};
    // poll returns 0 only when the time runs out. Both a reply byte and a close by the peer would
    // make the descriptor readable and give 1.
    EXPECT_EQ(::poll(&watch, 1, 400), 0) << "no byte and no close while silent";

    // Leaving silence drops the swallowed request's connection; new calls are answered.
    net.sim().SetFault(0, Fault{});
    // Ready now means either data or a close; the recv below tells them apart.
    ASSERT_EQ(::poll(&watch, 1, 2000), 1);
    char byte = 0;
    // 0 is an orderly end of the stream. A late reply to the swallowed request would give 1, a
    // reset connection -1.
    EXPECT_EQ(::recv(fd, &byte, 1, 0), 0);
    ::close(fd);
    EXPECT_TRUE(net.Client(0).GetInfo().has_value());
}

TEST_F(SimFaults, SlowNodeHoldsItsReplyBack) {
    net.sim().SetFault(0, Fault{FaultMode::Slow, 300});
    const auto start = std::chrono::steady_clock::now();
    const auto info = net.Client(0).GetInfo();
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(info.has_value()) << info.error().message;
    // Only the lower bound is checked, since a busy machine may take any amount longer. The steady
    // clock cannot be set back between the two readings.
    EXPECT_GE(took, std::chrono::milliseconds(300));
}

// The heights a node reports: its own block and the highest one it has heard of.
std::pair<uint64_t, uint64_t> heights(const rpc::peerHTTPPolling& client) {
    const auto info = client.GetInfo();
    // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one. A failed call is recorded and gives the pair 0, 0.
    EXPECT_TRUE(info.has_value()) << info.error().message;
    return info ? std::pair{info->CurrentBlock, info->HighestBlock} : std::pair<uint64_t, uint64_t>{};
}

TEST_F(SimFaults, FrozenNodeAnswersWithAStandingHeightAndCatchesUpWhenCleared) {
    httplib::Client control("127.0.0.1", net.options().controlPort);
    // Taken before the freeze and used as the base for all heights below, so the test does not
    // depend on where the chain begins.
    const uint64_t start = net.sim().chain().Height();
    const auto frozen = control.Post("/faults?nodes=1&mode=freeze");
    ASSERT_TRUE(frozen);
    EXPECT_EQ(frozen->status, 200);
    EXPECT_EQ(nlohmann::json::parse(frozen->body)["mode"], "freeze");

    net.AdvanceBlocks(5);
    const auto [own, highest] = heights(net.Client(1));
    EXPECT_EQ(own, start);
    EXPECT_GE(highest, start + 5) << "it still hears of the chain's blocks";
    EXPECT_EQ(heights(net.Client(0)).first, start + 5) << "its neighbours move on";
    EXPECT_TRUE(net.Client(1).ListAccounts().has_value()) << "it keeps answering";
    const auto snapshot = net.Client(1).GetInfo();
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->PulledStates, start);
    // The snapshot height is the frozen height rounded down to a multiple of 100: at 1234 it would
    // be 1200. It has to follow the node's own height, not the chain's.
    EXPECT_EQ(snapshot->SnapshotHeight, start - start % 100);

    // Freezing again keeps the height it stopped at.
    ASSERT_TRUE(control.Post("/faults?nodes=1&mode=freeze"));
    // The chain is now at start + 8. Had the second freeze taken a new height, the node would
    // report start + 5.
    net.AdvanceBlocks(3);
    EXPECT_EQ(heights(net.Client(1)).first, start);
    const auto listed = nlohmann::json::parse(control.Get("/faults")->body)["faults"];
    // Freezing the same node twice still gives one entry, and the healthy nodes are not listed.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["mode"], "freeze");

    // Another mode ends the freeze as well; cleared, the node is in step with the chain.
    ASSERT_TRUE(control.Post("/faults?nodes=1&mode=slow&delay_ms=1"));
    // 5 + 3 blocks passed during the freeze, and the node shows them at once, without waiting for
    // another block.
    EXPECT_EQ(heights(net.Client(1)).first, start + 8);
    ASSERT_TRUE(control.Post("/faults?nodes=1&mode=freeze"));
    net.AdvanceBlocks(2);
    // A freeze that follows another mode takes the height of that moment, start + 8, and not the
    // one remembered from the first freeze.
    EXPECT_EQ(heights(net.Client(1)).first, start + 8);
    ASSERT_TRUE(control.Post("/faults?nodes=1&mode=none"));
    EXPECT_EQ(heights(net.Client(1)).first, start + 10);
    net.AdvanceBlocks(1);
    // One more block after clearing shows that the node follows the chain again and did not merely
    // jump to start + 10 and stop.
    EXPECT_EQ(heights(net.Client(1)).first, start + 11);
}

// Builds its own simulator instead of using the fixture, because the fault has to be in the
// options before the simulator is constructed.
TEST(SimFaultsAtStart, FreezeGivenWithTheOptionsHoldsFromTheFirstBlock) {
    SimOptions options = test::OptionsOnFreePorts(2);
    options.faults.push_back(ParseFaultSpec("freeze:0", options.nodes).value());
    test::ManualClock clock(std::chrono::seconds(1));
    Simulator sim(options, clock.clock());
    ASSERT_TRUE(sim.Start());
    // Read after Start and before the clock is moved, so it is the height at which node 0 must
    // stay.
    const uint64_t start = sim.chain().Height();
    clock.AdvanceBlocks(4);
    auto client = [&](size_t node) {
        // Nodes listen on consecutive ports from basePort, so the index is simply added; the cast
        // is needed because the sum is a size_t.
        return rpc::NewClient(test::Endpoint(static_cast<uint16_t>(options.basePort + node)), options.rpcUser,
                              options.rpcPassword);
    };
    EXPECT_EQ(heights(client(0)).first, start);
    // Node 1 has no fault and proves that the chain did move; without it, a clock that made no
    // blocks would pass as a freeze.
    EXPECT_EQ(heights(client(1)).first, start + 4);
    EXPECT_EQ(sim.GetFault(0).mode, FaultMode::Freeze);
    sim.SetFault(0, Fault{});
    EXPECT_EQ(heights(client(0)).first, start + 4);
}

TEST_F(SimFaults, ControlEndpointSwitchesAndListsFaults) {
    httplib::Client control("127.0.0.1", net.options().controlPort);
    auto down = control.Post("/faults?nodes=0-1&mode=down");
    ASSERT_TRUE(down);
    EXPECT_EQ(down->status, 200);
    // Counts the nodes the request addressed: the range 0-1 includes both ends and gives 2.
    EXPECT_EQ(nlohmann::json::parse(down->body)["changed"], 2);
    EXPECT_TRUE(contains(test::ErrorText(net.Client(0).GetInfo()), "Offline"));
    EXPECT_TRUE(contains(test::ErrorText(net.Client(1).GetInfo()), "Offline"));
    EXPECT_TRUE(net.Client(2).GetInfo().has_value());

    ASSERT_TRUE(control.Post("/faults?nodes=2&mode=slow&delay_ms=50"));
    const auto listed = control.Get("/faults");
    ASSERT_TRUE(listed);
    const auto faults = nlohmann::json::parse(listed->body)["faults"];
    // One entry for each faulty node, in node order: two down from the first request and one slow
    // from the second, which left the earlier faults in place.
    ASSERT_EQ(faults.size(), 3u);
    EXPECT_EQ(faults[0]["mode"], "down");
    EXPECT_EQ(faults[0]["port"], net.options().basePort);
    EXPECT_EQ(faults[2]["mode"], "slow");
    EXPECT_EQ(faults[2]["delay_ms"], 50);

    // In turn: an unknown mode, a node beyond the three, no node list at all, and a delay that is
    // not a number.
    for (const char* bad : {"/faults?nodes=0&mode=melt", "/faults?nodes=7&mode=down", "/faults?mode=down",
                            "/faults?nodes=0&mode=slow&delay_ms=x"}) {
        const auto refused = control.Post(bad);
        // The result is false only when no HTTP answer came. A 400 still counts as an answer, so
        // the status is checked separately.
        ASSERT_TRUE(refused) << bad;
        EXPECT_EQ(refused->status, 400) << bad;
        EXPECT_TRUE(nlohmann::json::parse(refused->body).contains("error")) << bad;
    }

    ASSERT_TRUE(control.Post("/faults?nodes=0-2&mode=none"));
    EXPECT_TRUE(net.Client(0).GetInfo().has_value());
    // Nodes set to none leave the list altogether instead of staying in it with the mode "none".
    EXPECT_EQ(nlohmann::json::parse(control.Get("/faults")->body)["faults"].size(), 0u);
    const auto status = control.Get("/status");
    ASSERT_TRUE(status);
    EXPECT_EQ(nlohmann::json::parse(status->body)["nodes"], 3);
}

}  // namespace
}  // namespace stakeboard::sim
