// The window's only ways into the registry (ui/models): the tick that never waits for the lock, and the
// verbs and reads the pages, panels and dialogs use.
#include <QSignalSpy>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/registry.h"
#include "support/registry_fixture.h"
#include "ui/models/fleet_model.h"
#include "ui/models/registry_reads.h"
#include "ui/models/settings_model.h"
#include "ui_test_support.h"

namespace stakeboard::ui {
namespace {

// Holds the registry lock on another thread from construction until release() (or ten seconds, so that a
// tick that waited for it fails the test instead of hanging it).
class LockHolder {
public:
    LockHolder() {
        std::promise<void> taken;
        std::future<void> isTaken = taken.get_future();
        thread_ = std::thread([this, taken = std::move(taken)]() mutable {
            MutexLock lock(registryLock);
            taken.set_value();
            release_.get_future().wait_for(std::chrono::seconds(10));
        });
        isTaken.wait();
    }
    ~LockHolder() { release(); }
    void release() {
        if (thread_.joinable()) {
            release_.set_value();
            thread_.join();
        }
    }

private:
    std::promise<void> release_;
    std::thread thread_;
};

void setLatency(const std::shared_ptr<Peer>& peer, int64_t ms) {
    MutexLock lock(registryLock);
    peer->POSTUsedTime = ms;
}

using RegistryModelsTest = test::UiTest;

TEST_F(RegistryModelsTest, TickWithTheLockTakenReadsNothingAndTheNextOneCatchesUp) {
    auto peer = test::InsertPeer("a", "127.0.0.1:1001", true);
    FleetModel fleet;
    QSignalSpy listed(&fleet, &FleetModel::listChanged);
    QSignalSpy ticked(&fleet, &FleetModel::ticked);
    {
        LockHolder holder;
        fleet.tick();  // a tick that waited would read once the holder gave up, and count no skip
        // Nothing was read, so the first tick's list is not announced yet (an empty list would be wrong).
        EXPECT_EQ(fleet.skippedTicks(), 1);
        EXPECT_EQ(listed.count(), 0);
        EXPECT_TRUE(fleet.peers().empty());
        EXPECT_EQ(ticked.count(), 1);
    }
    fleet.tick();
    EXPECT_EQ(listed.count(), 1);
    ASSERT_NE(fleet.find("127.0.0.1:1001"), nullptr);

    setLatency(peer, 42);
    {
        LockHolder holder;
        fleet.tick();
        EXPECT_EQ(fleet.skippedTicks(), 2);
        EXPECT_EQ(fleet.find("127.0.0.1:1001")->latencyMs, 0) << "read while another thread held the lock";
    }
    fleet.tick();
    EXPECT_EQ(fleet.find("127.0.0.1:1001")->latencyMs, 42);
    EXPECT_EQ(fleet.ticks(), 4);
    EXPECT_EQ(fleet.skippedTicks(), 2);
}

// The card's switch acts on the record the card was made for, and only while the registry still holds it
// under its index: not after the peer was re-keyed or removed and another took its index.
TEST_F(RegistryModelsTest, SwitchActsOnlyOnTheRecordStillHeldUnderItsIndex) {
    auto peer = test::InsertPeer("a", "127.0.0.1:1001", false);
    FleetModel fleet;
    fleet.setSwitched(peer, true);
    EXPECT_TRUE(ReadPeer(*peer, [](const Peer& p) { return p.Actived; }));
    EXPECT_EQ(CurrentIndex(peer), std::optional<std::string>("127.0.0.1:1001"));

    auto stranger = std::make_shared<Peer>(*peer);  // the same index, another record
    EXPECT_EQ(CurrentIndex(stranger), std::nullopt);
    fleet.setSwitched(stranger, false);
    EXPECT_TRUE(ReadPeer(*peer, [](const Peer& p) { return p.Actived; })) << "a stale card switched the peer";

    fleet.setSwitched(peer, false);
    EXPECT_FALSE(ReadPeer(*peer, [](const Peer& p) { return p.Actived; }));
}

TEST_F(RegistryModelsTest, GroupReadsFollowTheRegistryNow) {
    test::InsertPeer("a", "127.0.0.1:1001", false, "甲");
    test::InsertPeer("b", "127.0.0.1:1002", false, "甲");
    test::InsertPeer("c", "127.0.0.1:1003", false);
    {
        MutexLock lock(registryLock);
        nodeManagement.PeerGroup.push_back(std::make_shared<Group>(Group{"甲", true}));
    }
    EXPECT_EQ(GroupNames(), (std::vector<std::string>{"默认分组", "甲"}));
    EXPECT_EQ(GroupNameAt(1), std::optional<std::string>("甲"));
    for (const int outside : {-1, 2}) {
        EXPECT_EQ(GroupNameAt(outside), std::nullopt) << outside;
    }
    EXPECT_EQ(GroupPeerCounts(), (std::map<std::string, int>{{"甲", 2}, {"默认分组", 1}}));
}

TEST_F(RegistryModelsTest, StatisticsEndpointIsShownAtOnceAndSaved) {
    SettingsModel settings;
    EXPECT_EQ(settings.statisticsEndpoint(), "");
    {
        MutexLock lock(registryLock);
        nodeManagement.AllNetwork->L1->WitnessNode = 21;
    }
    EXPECT_EQ(settings.chainFigures().WitnessNode, 21);

    std::optional<Status> result;
    settings.setStatisticsEndpoint("127.0.0.1:9000", [&result](const Status& saved) { result = saved; });
    EXPECT_EQ(settings.statisticsEndpoint(), "127.0.0.1:9000") << "shown before the save ends";
    EXPECT_EQ(settings.chainFigures().WitnessNode, 21) << "the figures' record keeps its values";
    ASSERT_TRUE(test::WaitUntil([&result] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    EXPECT_NE(test::ReadTextFile(configFile()).find("endpoint: \"127.0.0.1:9000\""), std::string::npos);

    // An address the file could not load again stays in memory, is refused and is never written.
    result.reset();
    settings.setStatisticsEndpoint("1.2.3.4:80/v1", [&result](const Status& saved) { result = saved; });
    ASSERT_TRUE(test::WaitUntil([&result] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    EXPECT_EQ(test::ReadTextFile(configFile()).find("1.2.3.4"), std::string::npos);
}

}  // namespace
}  // namespace stakeboard::ui
