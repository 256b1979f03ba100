// The history ring: sampling on its period with a clock the test moves, the ring's bound, and its clearing
// when a peer is switched off, removed or re-keyed.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/registry.h"
#include "poll/peer_history.h"
#include "support/registry_fixture.h"
#include "support/temp_dir.h"

namespace stakeboard::peer {
namespace {

using namespace std::chrono_literals;

void setLive(const std::shared_ptr<Peer>& peer, bool online, uint64_t height, uint64_t highest, int64_t latency,
             double balance) {
    std::lock_guard lock(registryLock);
    peer->PeerData->Online = online;
    peer->PeerData->BlockHeight = height;
    peer->PeerData->HighestBlock = highest;
    peer->POSTUsedTime = latency;
    peer->PeerData->TotalBalance = balance;
}

class PeerHistoryTest : public ::testing::Test {
protected:
    void SetUp() override { test::ResetRegistry(dir); }

    // A tick at t0 + `at`, on the steady clock and the wall clock alike.
    bool tickAt(std::chrono::milliseconds at) { return history.Tick(t0 + at, wall0 + at); }
    uint32_t wallSeconds(std::chrono::milliseconds at) const {
        return static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::seconds>((wall0 + at).time_since_epoch()).count());
    }

    test::TempDir dir;
    PeerHistory history;
    const SteadyClock::time_point t0 = SteadyClock::now();
    const WallClock::time_point wall0 = WallClock::time_point(std::chrono::seconds(1'800'000'000));
};

TEST_F(PeerHistoryTest, SamplesEveryTenSecondsWhateverTheTick) {
    auto peer = test::InsertPeer("a", "127.0.0.1:1", true);
    setLive(peer, true, 90, 100, 35, 12.5);
    // Ticks every 450 ms for a minute and a bit: one sample at once, then one per 10 s, none drifting.
    std::vector<std::chrono::milliseconds> sampled;
    for (auto at = 0ms; at <= 60500ms; at += 450ms) {
        if (tickAt(at)) {
            sampled.push_back(at);
        }
    }
    ASSERT_EQ(sampled.size(), 7u);
    for (size_t i = 0; i < sampled.size(); ++i) {
        EXPECT_GE(sampled[i], std::chrono::milliseconds(10s) * static_cast<int>(i)) << i;
        EXPECT_LT(sampled[i], std::chrono::milliseconds(10s) * static_cast<int>(i) + 450ms) << i;
    }
    const std::vector<HistorySample> samples = history.Snapshot("127.0.0.1:1");
    ASSERT_EQ(samples.size(), 7u);
    EXPECT_EQ(samples.front(), (HistorySample{wallSeconds(0ms), 10, 12.5f, 35, 1, 0}));
    EXPECT_EQ(samples.back().at, wallSeconds(sampled.back()));
    EXPECT_EQ(history.Passes(), 7u);
}

TEST_F(PeerHistoryTest, SampleValuesSaturateAndFollowThePeer) {
    auto peer = test::InsertPeer("a", "127.0.0.1:1", true);
    struct Case {
        bool online;
        uint64_t height, highest;
        int64_t latency;
        double balance;
        HistorySample want;  // without its time
    };
    const Case cases[] = {
        {true, 100, 100, 20, 1.0, {0, 0, 1.0f, 20, 1, 0}},
        {true, 100, 90, 20, 1.0, {0, 0, 1.0f, 20, 1, 0}},  // ahead of the highest block it knows: no gap
        {false, 100, 130, 70'000, 2.5, {0, 30, 2.5f, 65'535, 0, 0}},
        {true, 0, UINT64_MAX, -5, 0.0, {0, UINT32_MAX, 0.0f, 0, 1, 0}},
    };
    auto at = 0ms;
    for (const Case& c : cases) {
        setLive(peer, c.online, c.height, c.highest, c.latency, c.balance);
        ASSERT_TRUE(tickAt(at));
        HistorySample got = history.Snapshot("127.0.0.1:1").back();
        EXPECT_EQ(got.at, wallSeconds(at));
        got.at = 0;
        EXPECT_EQ(got, c.want) << c.height << " " << c.highest << " " << c.latency;
        at += 10s;
    }
}

TEST_F(PeerHistoryTest, RingHoldsThirtyMinutesOldestFirst) {
    auto peer = test::InsertPeer("a", "127.0.0.1:1", true);
    for (int i = 0; i < 200; ++i) {
        setLive(peer, true, 0, static_cast<uint64_t>(i), 1, 0);
        ASSERT_TRUE(tickAt(std::chrono::milliseconds(10s) * i)) << i;
    }
    const std::vector<HistorySample> samples = history.Snapshot("127.0.0.1:1");
    ASSERT_EQ(samples.size(), HistoryCapacity);
    EXPECT_EQ(HistoryCapacity, 180u);
    for (size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(samples[i].heightGap, 20 + i) << i;  // the 20 oldest are gone
    }
    EXPECT_EQ(samples.back().at - samples.front().at, 179u * 10u);
}

TEST_F(PeerHistoryTest, OnlySwitchedOnPeersHaveRingsAndLeavingClearsThem) {
    auto kept = test::InsertPeer("kept", "127.0.0.1:1", true);
    auto off = test::InsertPeer("off", "127.0.0.1:2", false);
    auto removed = test::InsertPeer("removed", "127.0.0.1:3", true);
    auto rekeyed = test::InsertPeer("rekeyed", "127.0.0.1:4", true);
    auto switched = test::InsertPeer("switched", "127.0.0.1:5", true);
    ASSERT_TRUE(tickAt(0ms));
    ASSERT_TRUE(tickAt(10s));
    EXPECT_EQ(history.PeerCount(), 4u);
    EXPECT_TRUE(history.Snapshot("127.0.0.1:2").empty());

    {
        std::lock_guard lock(registryLock);
        switched->Actived = false;
        std::erase(nodeManagement.PeerList, removed);
        nodeManagement.PeerMap.erase("127.0.0.1:3");
        // Re-keyed as an edit does it: another endpoint, fresh live data.
        nodeManagement.PeerMap.erase("127.0.0.1:4");
        rekeyed->Index = rekeyed->Endpoint = "127.0.0.1:6";
        rekeyed->PeerData = std::make_shared<PeerData>();
        nodeManagement.PeerMap[rekeyed->Index] = rekeyed;
    }
    EXPECT_FALSE(tickAt(19s));  // not due: nothing changes yet
    EXPECT_EQ(history.Snapshot("127.0.0.1:3").size(), 2u);
    ASSERT_TRUE(tickAt(20s));
    EXPECT_EQ(history.Snapshot("127.0.0.1:1").size(), 3u);
    for (const char* gone : {"127.0.0.1:3", "127.0.0.1:4", "127.0.0.1:5"}) {
        EXPECT_TRUE(history.Snapshot(gone).empty()) << gone;
    }
    EXPECT_EQ(history.Snapshot("127.0.0.1:6").size(), 1u);  // starts afresh
    EXPECT_EQ(history.PeerCount(), 2u);

    // Another peer under a known endpoint (removed and added again between two passes) does not inherit
    // the ring.
    {
        std::lock_guard lock(registryLock);
        kept->PeerData = std::make_shared<PeerData>();
    }
    ASSERT_TRUE(tickAt(30s));
    EXPECT_EQ(history.Snapshot("127.0.0.1:1").size(), 1u);
}

TEST_F(PeerHistoryTest, EveryPassGoesToTheSinkOnceWithTheRingsSamples) {
    auto on = test::InsertPeer("on", "127.0.0.1:1", true);
    auto off = test::InsertPeer("off", "127.0.0.1:2", false);
    setLive(on, true, 90, 100, 35, 12.5);
    std::mutex mutex;
    std::vector<std::vector<PassSample>> passes;
    history.SetPassSink([&](std::vector<PassSample> pass) {
        std::lock_guard lock(mutex);
        passes.push_back(std::move(pass));
    });
    for (auto at = 0ms; at <= 20500ms; at += 450ms) {
        tickAt(at);
    }
    {
        std::lock_guard lock(registryLock);
        on->Name = "renamed";
    }
    tickAt(30000ms);
    history.SetPassSink({});
    tickAt(40000ms);
    std::lock_guard lock(mutex);
    // Three passes while the sink was set (0, 10 and 20 s), the fourth after the rename, none after it went.
    ASSERT_EQ(passes.size(), 4u);
    EXPECT_EQ(history.Passes(), 5u);
    const std::vector<HistorySample> ring = history.Snapshot("127.0.0.1:1");
    for (size_t i = 0; i < passes.size(); ++i) {
        ASSERT_EQ(passes[i].size(), 1u) << i;  // the switched-off peer is never sampled
        EXPECT_EQ(passes[i][0].index, "127.0.0.1:1");
        EXPECT_EQ(passes[i][0].name, i < 3 ? "on" : "renamed");
        EXPECT_EQ(passes[i][0].sample, ring[i]) << i;
    }
}

}  // namespace
}  // namespace stakeboard::peer
