// The peers the node page lists, without the page: the filter, the groups shown, the summary, and when the
// cards have to be made again.
#include <QString>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/registry.h"
#include "support/registry_fixture.h"
#include "ui/models/fleet_model.h"
#include "ui/models/listed_peers.h"
#include "ui_test_support.h"

namespace stakeboard::ui {
namespace {

using Names = std::vector<std::string>;

// Holds a fleet model and the list built on it. Changes to the registry reach the model with
// fleet_.tick(), and which peers are listed is decided anew by listed_.relist(), so the tests call
// them in that order.
class ListedPeersTest : public test::UiTest {
protected:
    // Groups are appended without a check for duplicates, so a test can add the same name twice
    // and the order of the calls is the order of the groups.
    static void addGroup(const std::string& name, bool show) {
        std::lock_guard lock(registryLock);
        auto group = std::make_shared<Group>();
        group->Name = name;
        group->Show = show;
        nodeManagement.PeerGroup.push_back(group);
    }

    // Changes the live values in place under the registry lock. The model shows them after its
    // next tick.
    static void setLive(const std::shared_ptr<Peer>& peer, bool online, uint64_t height, uint64_t highest, bool stalled,
                        double balance) {
        std::lock_guard lock(registryLock);
        peer->PeerData->Online = online;
        peer->PeerData->BlockHeight = height;
        peer->PeerData->HighestBlock = highest;
        peer->PeerData->Stalled = stalled;
        peer->PeerData->TotalBalance = balance;
    }

    Names listedNames() const {
        Names names;
        // Positions index the model's peers, not the list itself. Reading names through them
        // checks that they point at the right records, and at() throws on one out of range.
        for (const size_t position : listed_.positions()) {
            names.push_back(fleet_.peers().at(position).name);
        }
        return names;
    }

    FleetModel fleet_;
    // Must stay declared after fleet_: members are constructed in order of declaration, and this
    // one is handed the model.
    ListedPeers listed_{fleet_};
};

TEST_F(ListedPeersTest, TheFilterNarrowsByNameOrAddressInAnyCase) {
    test::InsertPeer("Alpha", "10.0.0.1:9000", true);
    test::InsertPeer("beta", "10.0.0.2:9000", true);
    test::InsertPeer("节点甲", "node.example:8080", false);
    test::InsertPeer("Gamma 100%", "10.0.1.1:9001", false);
    fleet_.tick();

    struct Case {
        QString filter;
        Names listed;
    };
    const Case cases[] = {
        {QString(), {"Alpha", "beta", "节点甲", "Gamma 100%"}},
        {QStringLiteral("ALPHA"), {"Alpha"}},
        {QStringLiteral("A"), {"Alpha", "beta", "节点甲", "Gamma 100%"}},  // by name, or by address (example)
        {QStringLiteral("MM"), {"Gamma 100%"}},
        {QStringLiteral("10.0.0"), {"Alpha", "beta"}},  // by address
        {QStringLiteral("EXAMPLE:80"), {"节点甲"}},     // an address in any case
        {QStringLiteral("甲"), {"节点甲"}},
        {QStringLiteral("100%"), {"Gamma 100%"}},  // taken as plain text, not a pattern
        {QStringLiteral(":9001"), {"Gamma 100%"}},
        {QStringLiteral("delta"), {}},
    };
    // One list serves all cases, so each filter has to replace the one before it instead of
    // narrowing its result.
    for (const Case& c : cases) {
        listed_.setFilter(c.filter);
        listed_.relist();
        EXPECT_EQ(listedNames(), c.listed) << c.filter.toStdString();
        EXPECT_EQ(listed_.size(), c.listed.size());
        EXPECT_EQ(listed_.peers().size(), c.listed.size());
    }
    EXPECT_EQ(listed_.filter(), QStringLiteral("delta"));
}

TEST_F(ListedPeersTest, OnlyThePeersOfShownGroupsAreListedAndTheFirstGroupOfANameDecides) {
    addGroup("shown", true);
    addGroup("hidden", false);
    addGroup("shown", false);  // a later group of the same name: its flag is not the one read
    test::InsertPeer("d", "127.0.0.1:1001", true);
    test::InsertPeer("s", "127.0.0.1:1002", true, "shown");
    test::InsertPeer("h", "127.0.0.1:1003", true, "hidden");
    // A peer whose group does not exist is treated like one in a hidden group and is left out.
    test::InsertPeer("orphan", "127.0.0.1:1004", true, "no such group");
    fleet_.tick();
    listed_.relist();
    EXPECT_EQ(listedNames(), (Names{"d", "s"}));
    EXPECT_EQ(listed_.indexes(), (std::vector<std::string>{"127.0.0.1:1001", "127.0.0.1:1002"}));
    // Here the positions happen to match the list, as the two listed peers come first in the
    // fleet; the hidden one and the orphan would be 2 and 3.
    EXPECT_EQ(listed_.positions(), (std::vector<size_t>{0, 1}));

    {
        std::lock_guard lock(registryLock);
        // Index 2, because the default group comes first and "shown" second.
        nodeManagement.PeerGroup[2]->Show = true;  // "hidden"
    }
    fleet_.tick();
    EXPECT_TRUE(listed_.relist());
    EXPECT_EQ(listedNames(), (Names{"d", "s", "h"}));
    EXPECT_EQ(listed_.positions(), (std::vector<size_t>{0, 1, 2}));
}

TEST_F(ListedPeersTest, TheSummaryCountsTheListedPeersWithTheNewestValues) {
    addGroup("hidden", false);
    struct Case {
        const char* name;
        bool actived;
        bool online;
        uint64_t height;
        uint64_t highest;
        bool stalled;
        double balance;
        const char* group;
    };
    // Each peer adds to a different figure. "in step" is 5 blocks short and not counted as behind,
    // while "behind" is 25 short and is. The last one has large values, so a hidden peer that
    // slipped in would spoil every sum.
    const Case fleet[] = {
        {"in step", true, true, 100, 105, false, 10, "默认分组"},
        {"behind", true, true, 80, 105, false, 2.5, "默认分组"},
        {"stalled", true, true, 100, 100, true, 0, "默认分组"},
        {"offline", true, false, 0, 0, false, 0, "默认分组"},
        {"off", false, false, 0, 0, false, 1, "默认分组"},
        {"not listed", true, true, 1, 500, true, 1000, "hidden"},
    };
    std::vector<std::shared_ptr<Peer>> peers;
    int port = 1001;
    for (const Case& p : fleet) {
        // The counting port gives each peer an address of its own.
        peers.push_back(test::InsertPeer(p.name, "127.0.0.1:" + std::to_string(port++), p.actived, p.group));
        setLive(peers.back(), p.online, p.height, p.highest, p.stalled, p.balance);
    }
    fleet_.tick();
    EXPECT_EQ(listed_.summary(), FleetSummary{}) << "nothing listed before the first relist";
    listed_.relist();
    // In order: 5 listed, 4 actived, 3 online, 1 behind, 1 stalled, and the balance 10 + 2.5 + 0 +
    // 0 + 1 = 13.5. The balance of a peer that is switched off still counts.
    EXPECT_EQ(listed_.summary(), (FleetSummary{5, 4, 3, 1, 1, 13.5}));

    // The figures follow the fleet model's values without a relist; the filter narrows them.
    setLive(peers[1], true, 105, 105, false, 2.5);
    fleet_.tick();
    // Having caught up at 105 of 105, the second peer leaves the behind count, and the other
    // figures stay.
    EXPECT_EQ(listed_.summary(), (FleetSummary{5, 4, 3, 0, 1, 13.5}));
    listed_.setFilter(QStringLiteral("STALLED"));
    listed_.relist();
    EXPECT_EQ(listed_.summary(), (FleetSummary{1, 1, 1, 0, 1, 0}));
    listed_.setFilter(QStringLiteral("nothing"));
    listed_.relist();
    EXPECT_EQ(listed_.summary(), FleetSummary{});
}

// A relist says whether other records are listed, the node page's cue to make its cards again: not for new
// values or a filter that lists the same peers.
TEST_F(ListedPeersTest, ARelistTellsWhetherOtherPeersAreListed) {
    auto a = test::InsertPeer("a1", "127.0.0.1:1001", true);
    test::InsertPeer("a2", "127.0.0.1:1002", true);
    test::InsertPeer("b1", "127.0.0.1:1003", true);
    fleet_.tick();
    EXPECT_TRUE(listed_.relist()) << "the first list";
    EXPECT_FALSE(listed_.relist());
    listed_.setFilter(QStringLiteral("A"));
    // The filter drops b1. The addresses hold no letters, so the match is by name alone.
    EXPECT_TRUE(listed_.relist());
    EXPECT_EQ(listedNames(), (Names{"a1", "a2"}));
    listed_.setFilter(QStringLiteral("a"));
    EXPECT_FALSE(listed_.relist()) << "the same peers in another case";
    setLive(a, false, 7, 9, false, 3);
    fleet_.tick();
    EXPECT_FALSE(listed_.relist()) << "new values, the same peers";

    {
        std::lock_guard lock(registryLock);
        // Swaps a1 and a2 in the registry itself. The set of listed peers stays the same, but
        // cards made in the old order would no longer match, so a new order has to count as a
        // change.
        std::swap(nodeManagement.PeerList[0], nodeManagement.PeerList[1]);
    }
    fleet_.tick();
    EXPECT_TRUE(listed_.relist()) << "the same peers in another order";
    EXPECT_EQ(listedNames(), (Names{"a2", "a1"}));
}

}  // namespace
}  // namespace stakeboard::ui
