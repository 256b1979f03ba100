// The latency a card shows is the node's, also when the poller has a large fleet to serve: one slow node
// (a fake node of its own, whose answers do not wait on the simulator's load) among thousands of quick ones
// on the simulated network.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "core/open_files.h"
#include "core/registry.h"
#include "poll/status_poller.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/fake_node.h"
#include "support/port_range.h"
#include "support/registry_fixture.h"
#include "support/temp_dir.h"

namespace stakeboard::peer {
namespace {

using namespace std::chrono_literals;

// The longest a slow answer took, in microseconds: at least 200 ms, more when a loaded machine wakes the
// node's thread late, which is then the node's own time.
std::atomic<int64_t> longestAnswerUs{0};

// Holds back each answer for 200 ms.
void answerSlowly(const httplib::Request& req, httplib::Response& res) {
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(200ms);
    const bool accounts = req.body.find("\"listaccounts\"") != std::string::npos;
    res.set_content(accounts ? R"({"code":2000,"result":[{"Name":"a","AddrCoin":"x","Value":1}]})"
                             : R"({"code":2000,"result":{"CurrentBlock":100,"HighestBlock":100}})",
                    "application/json");
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    int64_t longest = longestAnswerUs.load();
    while (took.count() > longest && !longestAnswerUs.compare_exchange_weak(longest, took.count())) {
    }
}

// The slow node is polled with 2,000 others that answer at once, all through the one transport.
TEST(FleetLatencyTest, SlowNodeReadsItsOwnTwoCallsWhileTwoThousandOthersArePolled) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // An instrumented build polls 2,000 nodes several times slower than the console does, so the slow node
    // may not finish an update within the window: this one measures the real build only.
    GTEST_SKIP() << "a timing test of a fleet: run in the uninstrumented build";
#endif
    constexpr int Others = 2000;
    RaiseOpenFileLimit();  // as the console does at start: a connection per peer
    test::TempDir dir;
    // The range was free when it was looked for; a suite running beside this one may take one of its 2,002
    // ports before the simulator binds them all, which ends the simulator: then another range.
    int base = 0;
    std::optional<test::ChildProcess> sim;
    for (int attempt = 0; attempt < 3 && !sim; ++attempt) {
        base = test::FreePortRange(Others + 2);
        ASSERT_NE(base, 0);
        sim.emplace(
            STAKEBOARD_SIM_BINARY,
            std::vector<std::string>{"--nodes", std::to_string(Others), "--base-port", std::to_string(base + 2),
                                     "--stats-port", std::to_string(base), "--control-port", std::to_string(base + 1)},
            test::IsolatedEnvironment(dir.path()), dir.file("sim-stderr.txt"));
        if (!test::Eventually([&] { return test::Accepts(base + 2 + Others - 1); }, 20s)) {
            sim.reset();
        }
    }
    ASSERT_TRUE(sim) << "the simulator did not listen on any of three port ranges";
    test::FakeNode slowNode;
    slowNode.setReply(answerSlowly);

    test::ResetRegistry(dir);
    std::vector<std::shared_ptr<Peer>> peers;
    for (int i = 0; i < Others; ++i) {
        auto peer = test::InsertPeer("n" + std::to_string(i), "127.0.0.1:" + std::to_string(base + 2 + i), true);
        std::lock_guard lock(registryLock);
        peer->RpcUser = "vorn";
        peer->RpcPwd = "vorn";
        peers.push_back(peer);
    }
    // Last in the registry: its calls go out after the others' at every tick.
    const std::shared_ptr<Peer> slow = test::InsertPeer("slow", slowNode.endpoint(), true);
    testing::internal::CaptureStdout();
    std::jthread poller([](std::stop_token stop) { peer::Run(stop); });
    auto othersUpdatedSince = [&](const std::vector<int64_t>& before) {
        std::lock_guard lock(registryLock);
        int updated = 0;
        for (int i = 0; i < Others; ++i) {
            updated += peers[static_cast<size_t>(i)]->PeerData->UpdatedAt > before[static_cast<size_t>(i)] ? 1 : 0;
        }
        return updated;
    };
    auto updatedAt = [&] {
        std::lock_guard lock(registryLock);
        std::vector<int64_t> at;
        for (const auto& peer : peers) {
            at.push_back(peer->PeerData->UpdatedAt);
        }
        at.push_back(slow->PeerData->UpdatedAt);
        return at;
    };
    const std::vector<int64_t> never(static_cast<size_t>(Others), 0);
    EXPECT_TRUE(test::Eventually([&] { return othersUpdatedSince(never) == Others; }, 30s));

    // Every change of the slow node's figure over a few of its updates, while the others go on.
    const std::vector<int64_t> start = updatedAt();
    std::vector<int64_t> seen;
    const auto until = std::chrono::steady_clock::now() + 4s;
    while (std::chrono::steady_clock::now() < until) {
        {
            std::lock_guard lock(registryLock);
            const int64_t used = slow->POSTUsedTime;
            if (used != 0 && slow->PeerData->UpdatedAt > start.back() && (seen.empty() || seen.back() != used)) {
                seen.push_back(used);
            }
        }
        std::this_thread::sleep_for(20ms);
    }
    const int others = othersUpdatedSince(start);
    poller.request_stop();
    poller.join();
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(others, Others) << "peers not updated while the slow one was measured";
    ASSERT_FALSE(seen.empty()) << out.substr(0, 2000);
    // Two answers of the node's (200 ms each, or what a loaded machine made of that), and a few milliseconds
    // of loopback on top.
    const int64_t bound = 2 * longestAnswerUs.load() / 1000 + 15;
    for (const int64_t used : seen) {
        EXPECT_GE(used, 400);
        EXPECT_LE(used, bound);
    }
    sim->signal(SIGTERM);
    sim->waitFor(5s);
}

}  // namespace
}  // namespace stakeboard::peer
