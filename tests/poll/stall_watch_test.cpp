// The stall watch: its rules stepped through with a clock the test sets, then end to end through the real
// status poller against a fake node whose height the test moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <limits>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/peer_operations.h"
#include "core/registry.h"
#include "poll/stall_watch.h"
#include "poll/status_poller.h"
#include "support/eventually.h"
#include "support/fake_node.h"
#include "support/registry_fixture.h"
#include "support/temp_dir.h"

namespace stakeboard::peer {
namespace {

using namespace std::chrono_literals;
using test::Eventually;
using Lines = std::vector<std::string>;

constexpr uint64_t Second = 1'000'000'000;  // block times are nanoseconds

// A peer as the poller leaves it after a good update: on, online, its chain state read.
void setLive(const std::shared_ptr<Peer>& peer, uint64_t height, uint64_t blockTime = Second) {
    std::lock_guard lock(registryLock);
    peer->Actived = true;
    peer->PeerData->Online = true;
    peer->PeerData->UpdatedAt = 1;
    peer->PeerData->BlockHeight = height;
    peer->PeerData->BlockTime = blockTime;
}

void setHeight(const std::shared_ptr<Peer>& peer, uint64_t height) {
    std::lock_guard lock(registryLock);
    peer->PeerData->BlockHeight = height;
}

bool stalled(const std::shared_ptr<Peer>& peer) {
    std::lock_guard lock(registryLock);
    return peer->PeerData->Stalled;
}

class StallWatchTest : public ::testing::Test {
protected:
    void SetUp() override { test::ResetRegistry(dir); }

    // One pass of the watch at t0 + `at`.
    Lines passAt(std::chrono::nanoseconds at) { return DetectStalls(t0 + at); }

    test::TempDir dir;
    const SteadyClock::time_point t0 = SteadyClock::now();
};

TEST_F(StallWatchTest, AllowanceIsTwentyBlockTimesAndNeverUnderSixtySeconds) {
    struct Case {
        uint64_t blockTime;
        std::chrono::nanoseconds allowance;
    };
    const Case cases[] = {
        {0, 60s},           // not reported yet: the floor
        {Second, 60s},      // 20 s is under the floor
        {3 * Second, 60s},  // exactly the floor
        {3 * Second + 1, 60s + 20ns},
        {10 * Second, 200s},
        {std::numeric_limits<uint64_t>::max(), std::chrono::nanoseconds::max()},  // no overflow
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StallAllowance(c.blockTime), c.allowance) << c.blockTime;
    }

    // The watch keeps to it: still at the allowance, stalled one millisecond after.
    for (const Case& c : cases) {
        if (c.allowance > 1h) {
            continue;
        }
        test::ResetRegistry(dir);
        auto peer = test::InsertPeer("p", "127.0.0.1:1", true);
        setLive(peer, 100, c.blockTime);
        ASSERT_EQ(passAt(0s), Lines{}) << c.blockTime;
        EXPECT_EQ(passAt(c.allowance), Lines{}) << c.blockTime;
        EXPECT_FALSE(stalled(peer)) << c.blockTime;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(c.allowance + 1ms).count();
        EXPECT_EQ(passAt(c.allowance + 1ms), Lines{"停滞: p 高度 100 已 " + std::to_string(seconds) + " 秒未增长"})
            << c.blockTime;
        EXPECT_TRUE(stalled(peer)) << c.blockTime;
    }
}

TEST_F(StallWatchTest, StallIsReportedOnceAndItsEndOnceWhenTheHeightGrows) {
    auto quiet = test::InsertPeer("quiet", "127.0.0.1:1", true);
    auto growing = test::InsertPeer("growing", "127.0.0.1:2", true);
    setLive(quiet, 100);
    setLive(growing, 500);
    // A pass at `at`, the growing peer one block further each time.
    uint64_t grown = 500;
    auto pass = [&](std::chrono::nanoseconds at) {
        setHeight(growing, ++grown);
        return passAt(at);
    };
    ASSERT_EQ(pass(0s), Lines{});
    EXPECT_EQ(pass(40s), Lines{});
    EXPECT_EQ(pass(61500ms), Lines{"停滞: quiet 高度 100 已 61 秒未增长"});
    for (const auto at : {62s, 120s, 3600s}) {
        EXPECT_EQ(pass(at), Lines{}) << at.count();
        EXPECT_TRUE(stalled(quiet)) << at.count();
    }
    EXPECT_FALSE(stalled(growing));

    setHeight(quiet, 101);
    EXPECT_EQ(pass(3601s), Lines{"恢复: quiet 高度 101"});
    EXPECT_FALSE(stalled(quiet));
    EXPECT_EQ(pass(3602s), Lines{});
    // A new stall is counted from the growth that ended the last one.
    EXPECT_EQ(pass(3661s), Lines{});
    EXPECT_EQ(pass(3662s), Lines{"停滞: quiet 高度 101 已 61 秒未增长"});
}

TEST_F(StallWatchTest, SwitchedOffOrOfflineEndsTheStallWithoutALineAndWatchesAfreshAfter) {
    struct Case {
        const char* name;
        void (*leave)(const std::shared_ptr<Peer>&);
    };
    const Case cases[] = {
        {"switched off", [](const std::shared_ptr<Peer>& peer) { SetActivedOff(peer->Index); }},
        {"offline",
         [](const std::shared_ptr<Peer>& peer) {
             std::lock_guard lock(registryLock);
             peer->PeerData->Online = false;
         }},
    };
    for (const Case& c : cases) {
        test::ResetRegistry(dir);
        auto peer = test::InsertPeer("p", "127.0.0.1:1", true);
        setLive(peer, 100);
        ASSERT_EQ(passAt(0s), Lines{}) << c.name;
        ASSERT_EQ(passAt(61s).size(), 1u) << c.name;

        c.leave(peer);
        EXPECT_EQ(passAt(62s), Lines{}) << c.name;
        EXPECT_FALSE(stalled(peer)) << c.name;
        EXPECT_EQ(passAt(600s), Lines{}) << c.name;

        // Back on the same height: its time starts when it is seen again, not when it last grew.
        setLive(peer, 100);
        EXPECT_EQ(passAt(601s), Lines{}) << c.name;
        EXPECT_EQ(passAt(661s), Lines{}) << c.name;
        EXPECT_EQ(passAt(662s), Lines{"停滞: p 高度 100 已 61 秒未增长"}) << c.name;
    }
}

TEST_F(StallWatchTest, PeerWithoutChainStateIsNotWatched) {
    auto peer = test::InsertPeer("p", "127.0.0.1:1", true);
    {
        std::lock_guard lock(registryLock);
        peer->PeerData->Online = true;  // the account list came, "getinfo" never did
    }
    EXPECT_EQ(passAt(0s), Lines{});
    EXPECT_EQ(passAt(3600s), Lines{});
    EXPECT_FALSE(stalled(peer));
}

TEST_F(StallWatchTest, HeightThatWentDownIsNoGrowth) {
    auto peer = test::InsertPeer("p", "127.0.0.1:1", true);
    setLive(peer, 500);
    ASSERT_EQ(passAt(0s), Lines{});
    setHeight(peer, 10);  // the node went back, e.g. a fresh resync
    EXPECT_EQ(passAt(30s), Lines{});
    EXPECT_EQ(passAt(61s), Lines{"停滞: p 高度 10 已 61 秒未增长"});
    setHeight(peer, 9);
    EXPECT_EQ(passAt(70s), Lines{});
    setHeight(peer, 10);  // growth from the lower height ends it
    EXPECT_EQ(passAt(71s), Lines{"恢复: p 高度 10"});
}

TEST_F(StallWatchTest, StallStateIsNeverWrittenToTheFile) {
    auto peer = test::InsertPeer("p", "127.0.0.1:1", true);
    std::string before;
    {
        std::lock_guard lock(registryLock);
        ASSERT_TRUE(nodeManagement.Save());
        before = test::ReadTextFile(PeerRecordFile);
    }
    setLive(peer, 100);
    ASSERT_EQ(passAt(0s), Lines{});
    ASSERT_EQ(passAt(61s).size(), 1u);
    std::lock_guard lock(registryLock);
    ASSERT_TRUE(nodeManagement.Save());
    EXPECT_EQ(test::ReadTextFile(PeerRecordFile), before);
    const Result<NodeManagement> loaded = DecodeNodeManagement(before);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->PeerList.at(0)->PeerData->Stalled);
}

// A node that answers "listaccounts" with one account and "getinfo" with the height the test sets, one
// second per block.
class MovingNode {
public:
    MovingNode() : node_(std::make_unique<test::FakeNode>()) {
        node_->setReply([this](const httplib::Request& req, httplib::Response& res) {
            const std::string method = nlohmann::json::parse(req.body).at("method");
            if (method == "listaccounts") {
                res.set_content(R"({"code":2000,"result":[{"AddrCoin":"x","Value":100000000,"Type":4}]})",
                                "application/json");
                return;
            }
            const nlohmann::json info = {
                {"code", 2000},
                {"result", {{"CurrentBlock", height.load()}, {"HighestBlock", height.load()}, {"BlockTime", Second}}}};
            res.set_content(info.dump(), "application/json");
        });
    }

    std::string endpoint() const { return endpoint_; }
    // Stops serving: connections are refused from here on.
    void goAway() { node_.reset(); }

    std::atomic<uint64_t> height{100};

private:
    std::unique_ptr<test::FakeNode> node_;
    std::string endpoint_ = node_->endpoint();
};

// The real poller with a clock that moves only when the test moves it.
class StallPollerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ResetRegistry(dir);
        testing::internal::CaptureStdout();
    }
    void TearDown() override {
        stopPoller();
        if (!outputTaken) {
            const std::string out = testing::internal::GetCapturedStdout();
            if (HasFailure()) {
                std::cerr << out;
            }
        }
    }

    void startPoller() {
        poller = std::jthread([this](std::stop_token stop) {
            peer::Run(stop, &ticks, [this] { return t0 + std::chrono::nanoseconds(elapsed.load()); });
        });
    }
    void stopPoller() {
        if (poller.joinable()) {
            poller.request_stop();
            poller.join();
        }
    }
    void advance(std::chrono::nanoseconds by) { elapsed += by.count(); }
    // Waits for `count` more passes of the poller, each ending with a pass of the watch.
    bool waitTicks(uint64_t count) {
        const uint64_t target = ticks.load() + count + 1;
        return Eventually([&] { return ticks.load() >= target; });
    }
    // The lines of the stall watch in what the poller printed.
    Lines watchLines() {
        stopPoller();
        outputTaken = true;
        const std::string captured = testing::internal::GetCapturedStdout();
        if (HasFailure()) {
            std::cerr << captured;  // failure messages went to the captured output too
        }
        std::istringstream out(captured);
        Lines lines;
        for (std::string line; std::getline(out, line);) {
            if (line.starts_with("停滞: ") || line.starts_with("恢复: ")) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    // The peer is watched at `height`.
    static bool watching(const std::shared_ptr<Peer>& peer, uint64_t height) {
        std::lock_guard lock(registryLock);
        return peer->PeerData->HeightWatched && peer->PeerData->WatchedHeight == height;
    }

    test::TempDir dir;
    const SteadyClock::time_point t0 = SteadyClock::now();
    std::atomic<int64_t> elapsed{0};
    std::atomic<uint64_t> ticks{0};
    std::jthread poller;
    bool outputTaken = false;
};

TEST_F(StallPollerTest, StandingHeightPrintsOneStallLineAndGrowthOneRecoveryLine) {
    MovingNode node;
    auto peer = test::InsertPeer("节点\"甲\"", node.endpoint(), true);
    startPoller();
    ASSERT_TRUE(Eventually([&] { return watching(peer, 100); }));
    advance(60s);
    ASSERT_TRUE(waitTicks(2));
    EXPECT_FALSE(stalled(peer)) << "at the allowance, not past it";

    advance(1s);
    ASSERT_TRUE(Eventually([&] { return stalled(peer); }));
    advance(10min);
    ASSERT_TRUE(waitTicks(3));  // passes during the stall print nothing more
    EXPECT_TRUE(stalled(peer));

    node.height = 101;
    ASSERT_TRUE(Eventually([&] { return !stalled(peer); }));
    ASSERT_TRUE(waitTicks(3));
    EXPECT_EQ(watchLines(), (Lines{"停滞: 节点\"甲\" 高度 100 已 61 秒未增长", "恢复: 节点\"甲\" 高度 101"}));
}

// How a stalled peer stops being watched.
enum class Leave { NodeGoesAway, SwitchedOff };

class StallPollerLeaveTest : public StallPollerTest, public ::testing::WithParamInterface<Leave> {};

TEST_P(StallPollerLeaveTest, StallEndsWithoutALine) {
    MovingNode node;
    auto peer = test::InsertPeer("p", node.endpoint(), true);
    startPoller();
    ASSERT_TRUE(Eventually([&] { return watching(peer, 100); }));
    advance(61s);
    ASSERT_TRUE(Eventually([&] { return stalled(peer); }));

    if (GetParam() == Leave::NodeGoesAway) {
        node.goAway();
    } else {
        SetActivedOff(peer->Index);
    }
    ASSERT_TRUE(Eventually([&] { return !stalled(peer); }));
    {
        // (A switched-off peer's update still in flight may mark it online once more as it lands; the
        // watch does not look at a peer that is off.)
        std::lock_guard lock(registryLock);
        if (GetParam() == Leave::NodeGoesAway) {
            EXPECT_FALSE(peer->PeerData->Online);
        } else {
            EXPECT_FALSE(peer->Actived);
        }
    }
    ASSERT_TRUE(waitTicks(3));
    EXPECT_EQ(watchLines(), Lines{"停滞: p 高度 100 已 61 秒未增长"});
}

INSTANTIATE_TEST_SUITE_P(Ways, StallPollerLeaveTest, ::testing::Values(Leave::NodeGoesAway, Leave::SwitchedOff),
                         [](const ::testing::TestParamInfo<Leave>& way) {
                             return way.param == Leave::NodeGoesAway ? "NodeGoesAway" : "SwitchedOff";
                         });

}  // namespace
}  // namespace stakeboard::peer
