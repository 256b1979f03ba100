// The window's models: what a tick announces, and the chosen address of a detail visit.
#include <QSignalSpy>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/group_operations.h"
#include "core/registry.h"
#include "support/registry_fixture.h"
#include "ui/models/fleet_model.h"
#include "ui/models/peer_model.h"
#include "ui_test_support.h"

namespace stakeboard::ui {
namespace {

class FleetModelTest : public test::UiTest {
protected:
    static void setLatency(const std::shared_ptr<Peer>& peer, int64_t ms) {
        std::lock_guard lock(registryLock);
        peer->POSTUsedTime = ms;
    }

    // The node lists `addresses` (address, balance), in that order.
    static void setAccounts(const std::shared_ptr<Peer>& peer,
                            const std::vector<std::pair<std::string, double>>& addresses) {
        // One lock covers both the clearing and the refilling, so a reader that takes registryLock
        // sees the old accounts or the new ones, not a half-filled list.
        std::lock_guard lock(registryLock);
        peer->PeerData->Addresses.clear();
        peer->PeerData->AddressNameListOut.clear();
        int64_t index = 0;
        for (const auto& [address, balance] : addresses) {
            auto info = std::make_shared<AddressInfo>();
            // Index restarts at 0 with each call and so equals the place in the list: after {"B",
            // "A"}, B has Index 0, which the reordering test reads back.
            info->Index = index++;
            info->Address = address;
            info->Balance = balance;
            peer->PeerData->Addresses.push_back(info);
            auto label = std::make_shared<AddressNameOut>();
            // The label is the address itself, so a test can choose by label "B" and compare the
            // chosen address with the same text.
            label->Label = label->Address = address;
            peer->PeerData->AddressNameListOut.push_back(label);
        }
    }

    // The indexes of the peers every announcement of `spy` named, in order.
    static std::vector<std::string> changedIndexes(const FleetModel& fleet, const QSignalSpy& spy) {
        std::vector<std::string> indexes;
        for (const QList<QVariant>& call : spy) {
            for (const size_t position : call.at(0).value<std::vector<size_t>>()) {
                indexes.push_back(fleet.peers().at(position).index);
            }
        }
        return indexes;
    }
};

TEST_F(FleetModelTest, ATickAnnouncesOnlyThePeersWhoseShownValuesChanged) {
    auto a = test::InsertPeer("a", "127.0.0.1:1001", true);
    auto b = test::InsertPeer("b", "127.0.0.1:1002", true);
    auto c = test::InsertPeer("c", "127.0.0.1:1003", false);
    FleetModel fleet;
    QSignalSpy changed(&fleet, &FleetModel::peersChanged);
    QSignalSpy listed(&fleet, &FleetModel::listChanged);
    fleet.tick();
    EXPECT_EQ(listed.count(), 1) << "the first tick announces the list";
    EXPECT_EQ(changed.count(), 0);
    ASSERT_EQ(fleet.peers().size(), 3u);

    setLatency(b, 42);
    fleet.tick();
    EXPECT_EQ(changedIndexes(fleet, changed), std::vector<std::string>{"127.0.0.1:1002"});
    EXPECT_EQ(listed.count(), 1);
    EXPECT_EQ(fleet.find("127.0.0.1:1002")->latencyMs, 42);

    // Nothing new: nothing announced. A change the cards do not show (an error text) is not announced.
    changed.clear();
    {
        std::lock_guard lock(registryLock);
        a->Error = "refused";
    }
    fleet.tick();
    EXPECT_EQ(changed.count(), 0);

    // Several at once: each one once, in the registry's order, in one announcement.
    {
        std::lock_guard lock(registryLock);
        c->PeerData->BlockHeight = 7;
        a->PeerData->Stalled = true;
    }
    fleet.tick();
    EXPECT_EQ(changedIndexes(fleet, changed), (std::vector<std::string>{"127.0.0.1:1001", "127.0.0.1:1003"}));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(listed.count(), 1);
}

TEST_F(FleetModelTest, PeersOrGroupsComingOrGoingAnnounceTheList) {
    test::InsertPeer("a", "127.0.0.1:1001", true);
    FleetModel fleet;
    fleet.tick();
    QSignalSpy changed(&fleet, &FleetModel::peersChanged);
    QSignalSpy listed(&fleet, &FleetModel::listChanged);

    auto b = test::InsertPeer("b", "127.0.0.1:1002", true);
    fleet.tick();
    EXPECT_EQ(listed.count(), 1) << "a peer added";
    EXPECT_EQ(changed.count(), 0) << "a new list is announced whole, not peer by peer";

    {
        std::lock_guard lock(registryLock);
        b->Name = "renamed";
    }
    fleet.tick();
    EXPECT_EQ(listed.count(), 2) << "a peer renamed";

    ASSERT_TRUE(PeerGroupAdd("甲"));
    fleet.tick();
    EXPECT_EQ(listed.count(), 3) << "a group added";
    PeerGroupIsShowSet("甲", !PeerGroupIsShow("甲"));
    fleet.tick();
    EXPECT_EQ(listed.count(), 4) << "a group shown or hidden";

    {
        std::lock_guard lock(registryLock);
        nodeManagement.PeerList.pop_back();
        nodeManagement.PeerMap.erase("127.0.0.1:1002");
    }
    fleet.tick();
    EXPECT_EQ(listed.count(), 5) << "a peer removed";
    EXPECT_EQ(fleet.find("127.0.0.1:1002"), nullptr);
    fleet.tick();
    EXPECT_EQ(listed.count(), 5);
}

TEST_F(FleetModelTest, TheChosenAddressIsKeptByItsAddressWhateverOrderTheNodeListsItsAccounts) {
    auto peer = test::InsertPeer("a", "127.0.0.1:1001", true);
    setAccounts(peer, {{"A", 1}, {"B", 2}});
    FleetModel fleet;
    // The model is tied to the fleet and gets its first choice with the fleet's tick, not on
    // construction.
    PeerModel model(&fleet, peer);
    QSignalSpy chosen(&model, &PeerModel::chosenChanged);
    EXPECT_FALSE(model.hasChoice()) << "no choice before the first tick";

    fleet.tick();
    EXPECT_EQ(model.chosen().Address, "A") << "the first choice is the first address listed";
    EXPECT_EQ(chosen.count(), 1);

    model.chooseLabel(QStringLiteral("B"));
    EXPECT_EQ(model.chosen().Address, "B");
    // The node lists its accounts the other way round, with new figures: B stays chosen, at its new place.
    setAccounts(peer, {{"B", 5}, {"A", 1}});
    fleet.tick();
    EXPECT_EQ(model.chosen().Address, "B");
    EXPECT_EQ(model.chosen().Index, 0);
    EXPECT_EQ(model.chosen().Balance, 5);
    // Still 1: a new place and a new balance for the same address are no change of choice. B moved
    // from Index 1 to 0 and from 2 to 5 without a signal.
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(model.otherAddressLabels(), QStringList{QStringLiteral("A")});

    // B leaves the wallet: for one tick no address stands chosen (none takes B's place by position), then
    // the first address listed is chosen again.
    setAccounts(peer, {{"A", 1}, {"C", 3}});
    fleet.tick();
    EXPECT_EQ(model.chosenLabel(), QString());
    // Losing the choice is a signal of its own, and choosing A on the next tick is another, which
    // takes the count from 1 to 2 and then to 3.
    EXPECT_EQ(chosen.count(), 2);
    fleet.tick();
    EXPECT_EQ(model.chosen().Address, "A");
    EXPECT_EQ(chosen.count(), 3);
}

}  // namespace
}  // namespace stakeboard::ui
