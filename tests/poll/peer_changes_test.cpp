// The health changes the window announces: which transitions of a switched-on peer give a change, and
// which stay quiet.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/registry.h"
#include "poll/peer_changes.h"
#include "support/registry_fixture.h"
#include "support/temp_dir.h"

namespace stakeboard::peer {
namespace {

using Changes = std::vector<PeerChange>;

// Writes the live fields under registryLock, as one step for a pass. The defaults matter:
// set(peer, false) also clears Stalled and puts the height at 7.
void set(const std::shared_ptr<Peer>& peer, bool online, bool stalled = false, uint64_t height = 7) {
    std::lock_guard lock(registryLock);
    peer->PeerData->Online = online;
    peer->PeerData->Stalled = stalled;
    peer->PeerData->BlockHeight = height;
}

class PeerChangesTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ResetRegistry(dir);
        // Posted changes are not held by the fixture, so any left by an earlier test are drained
        // here; PostedChangesAreTakenOnceAndBounded compares the whole list and would fail on
        // leftovers.
        TakePeerChanges();
    }
    test::TempDir dir;
    PeerChangeWatch watch;
};

// The name holds markup characters, and the expected changes hold them unescaped, so the watch
// must pass names on as they are.
TEST_F(PeerChangesTest, TransitionsOfOnePeer) {
    auto peer = test::InsertPeer("a<b>&", "127.0.0.1:1", true);
    const auto change = [](PeerChangeKind kind, uint64_t height) {
        return Changes{PeerChange{"127.0.0.1:1", "a<b>&", kind, height}};
    };
    struct Step {
        bool online, stalled;
        uint64_t height;
        Changes want;
    };
    // One watch runs through all the steps, so each row depends on those before it. A change
    // carries the height of the pass that noticed it: the last recovery says 12, not the 9 at
    // which the stall began. Going from stalled to offline and back to stalled stays one failure,
    // and only the healthy row ends it.
    const Step steps[] = {
        {false, false, 0, {}},  // switched on but never online: nothing
        {false, false, 0, {}},
        {true, false, 5, {}},  // online once: followed from here
        {true, false, 6, {}},
        {false, false, 6, change(PeerChangeKind::Offline, 6)},
        {false, false, 6, {}},  // once
        {true, false, 9, change(PeerChangeKind::Recovered, 9)},
        {true, true, 9, change(PeerChangeKind::Stalled, 9)},
        {true, true, 9, {}},
        {false, false, 9, {}},  // stalled, then offline: the same failure
        {true, true, 9, {}},
        {true, false, 12, change(PeerChangeKind::Recovered, 12)},
    };
    int i = 0;
    for (const Step& step : steps) {
        set(peer, step.online, step.stalled, step.height);
        EXPECT_EQ(watch.Pass(), step.want) << "step " << i;
        ++i;
    }
}

TEST_F(PeerChangesTest, SwitchedOffRemovedOrRekeyedPeersStopBeingFollowedQuietly) {
    auto off = test::InsertPeer("off", "127.0.0.1:1", true);
    auto rekeyed = test::InsertPeer("rekeyed", "127.0.0.1:2", true);
    auto many = std::vector<std::shared_ptr<Peer>>{};
    for (int i = 0; i < 10; ++i) {
        many.push_back(test::InsertPeer("n" + std::to_string(i), "127.0.0.1:" + std::to_string(10 + i), true));
    }
    for (const auto& peer : {off, rekeyed}) {
        set(peer, true);
    }
    for (const auto& peer : many) {
        set(peer, true);
    }
    // This pass sees the peers online and starts following them. Without it the quiet expected
    // below would prove nothing, since a peer never seen online gives no change anyway.
    ASSERT_EQ(watch.Pass(), Changes{});
    EXPECT_EQ(watch.Followed(), 12u);
    {
        std::lock_guard lock(registryLock);
        // Switched off and offline in the same step: the watch has to notice the switch first, or
        // this would look like a failure.
        off->Actived = false;
        off->PeerData->Online = false;
        nodeManagement.PeerMap.erase("127.0.0.1:2");
        rekeyed->Index = rekeyed->Endpoint = "127.0.0.1:3";
        // Fresh data under a new endpoint must not be read as the old peer going from online to
        // offline.
        rekeyed->PeerData = std::make_shared<PeerData>();  // offline, never seen online there
        nodeManagement.PeerMap[rekeyed->Index] = rekeyed;
    }
    // Ten peers failing in one pass: ten changes in registry order, for one notification.
    for (const auto& peer : many) {
        set(peer, false);
    }
    const Changes changes = watch.Pass();
    ASSERT_EQ(changes.size(), 10u);
    for (size_t i = 0; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i].name, "n" + std::to_string(i));
        EXPECT_EQ(changes[i].kind, PeerChangeKind::Offline);
    }
    // The 12 followed before, less the switched-off and the re-keyed one. The ten failed peers are
    // still followed, so their recovery can be announced.
    EXPECT_EQ(watch.Followed(), 10u);
}

TEST_F(PeerChangesTest, PostedChangesAreTakenOnceAndBounded) {
    PostPeerChanges({PeerChange{"i", "a", PeerChangeKind::Offline, 1}});
    PostPeerChanges({PeerChange{"i", "a", PeerChangeKind::Recovered, 2}});
    EXPECT_EQ(TakePeerChanges(), (Changes{PeerChange{"i", "a", PeerChangeKind::Offline, 1},
                                          PeerChange{"i", "a", PeerChangeKind::Recovered, 2}}));
    EXPECT_EQ(TakePeerChanges(), Changes{});
    // Five more than the bound, all alike except the last, whose height of 99 shows which end
    // survives the cut.
    Changes flood(MaxPostedChanges + 5, PeerChange{"i", "a", PeerChangeKind::Offline, 1});
    flood.back().height = 99;
    PostPeerChanges(std::move(flood));
    const Changes kept = TakePeerChanges();
    ASSERT_EQ(kept.size(), MaxPostedChanges);
    EXPECT_EQ(kept.back().height, 99u);  // the newest kept
}

// A group's balance floor: a crossing down gives one change, staying below gives none, and only a pass at or
// above the floor lets the next crossing down count again.
TEST_F(PeerChangesTest, BalanceBelowTheGroupFloorIsOneChangePerCrossing) {
    auto peer = test::InsertPeer("wallet", "127.0.0.1:1", true, "mainnet");
    auto other = test::InsertPeer("elsewhere", "127.0.0.1:2", true);
    {
        std::lock_guard lock(registryLock);
        auto group = std::make_shared<Group>(Group{"mainnet", true});
        group->BalanceFloor = 10 * 100'000'000ULL;  // 10 coins
        nodeManagement.PeerGroup.push_back(group);
    }
    const auto balance = [](const std::shared_ptr<Peer>& p, double coins, bool online = true) {
        std::lock_guard lock(registryLock);
        p->PeerData->Online = online;
        p->PeerData->UpdatedAt = 1;
        p->PeerData->TotalBalance = coins;
        p->PeerData->BlockHeight = 5;
    };
    // The balance is in coins and the floor in the smallest unit, 100,000,000 to a coin: 10 coins
    // are 1'000'000'000, and 9.99999999 is a single unit below.
    const Changes low{PeerChange{"127.0.0.1:1", "wallet", PeerChangeKind::BalanceLow, 5, 9.99999999, 1'000'000'000}};
    struct Step {
        double coins;
        bool online;
        Changes want;
    };
    // Exactly 10 counts as back at the floor, so the next dip is announced again. The 20 is read
    // while the peer is offline and does not count: on return at 9.99999999 only the recovery is
    // given, with no second low balance.
    const Step steps[] = {
        {12, true, {}},
        {9.99999999, true, low},
        {3, true, {}},
        {10, true, {}},
        {9.99999999, true, low},
        {9.99999999, false, {PeerChange{"127.0.0.1:1", "wallet", PeerChangeKind::Offline, 5}}},
        {20, false, {}},
        {9.99999999, true, {PeerChange{"127.0.0.1:1", "wallet", PeerChangeKind::Recovered, 5}}},
    };
    int i = 0;
    for (const Step& step : steps) {
        balance(peer, step.coins, step.online);
        balance(other, 0);  // no floor in its group
        EXPECT_EQ(watch.Pass(), step.want) << "step " << i;
        ++i;
    }
    // Below when first followed: announced at once.
    auto late = test::InsertPeer("late", "127.0.0.1:3", true, "mainnet");
    balance(late, 1);
    const Changes changes = watch.Pass();
    // The wallet peer is still below its floor from the last step and adds nothing, so the one
    // change belongs to the newcomer.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].name, "late");
    EXPECT_EQ(changes[0].kind, PeerChangeKind::BalanceLow);
}

TEST_F(PeerChangesTest, PassCountsTheSwitchedOnOfflineStalledAndSilencedAtItsWallTime) {
    using namespace std::chrono;
    const auto wall = system_clock::time_point(seconds(2'000'000'000));
    auto a = test::InsertPeer("a", "127.0.0.1:1", true, "quiet");
    auto b = test::InsertPeer("b", "127.0.0.1:2", true);
    auto c = test::InsertPeer("c", "127.0.0.1:3", true);
    test::InsertPeer("off", "127.0.0.1:4", false, "quiet");
    {
        std::lock_guard lock(registryLock);
        auto group = std::make_shared<Group>(Group{"quiet", true});
        // Ends 60 seconds after the wall time of the first pass.
        group->Silenced = Silence{2'000'000'060, ""};
        nodeManagement.PeerGroup.push_back(group);
        // No end time, so this silence outlasts both passes.
        c->Silenced = Silence{std::nullopt, "lifted by hand"};
    }
    set(a, false);
    set(b, true, true);
    set(c, true);
    watch.Pass(wall);
    // Three switched on (a, b, c), one offline (a), one stalled (b), two silenced: a through its
    // group and c by its own silence. The switched-off peer is in the silenced group too but is
    // not counted.
    EXPECT_EQ(watch.Counts(), (FleetCounts{3, 1, 1, 2}));
    watch.Pass(wall + 60s);  // the group's silence has ended
    // The pass falls exactly on the end second, which already counts as ended, so only c remains
    // silenced.
    EXPECT_EQ(watch.Counts(), (FleetCounts{3, 1, 1, 1}));
    PostFleetCounts(watch.Counts());
    EXPECT_EQ(LatestFleetCounts(), (FleetCounts{3, 1, 1, 1}));
}

}  // namespace
}  // namespace stakeboard::peer
