// The deposit and vote panels against the simulated network, with the real status poller.
#include <QLineEdit>
#include <QPushButton>

#include <stop_token>
#include <thread>

#include <gtest/gtest.h>

#include "poll/status_poller.h"
#include "sim_test_support.h"
#include "ui/panels/community_panel.h"
#include "ui/panels/light_panel.h"
#include "ui/widgets/select.h"
#include "ui/widgets/text_object.h"
#include "wallet_fixture.h"

namespace stakeboard::ui {
namespace {

using test::WaitUntil;

// Joins the detail page to a running simulated network: a registry peer points at one simulated
// node, the poller thread fills in its data, and tick() brings that data to the page. The tests
// keep one order: network, peer, poller, a wait for polled(), and only then the page.
class StakingAgainstSimulator : public test::DetailPageTest {
protected:
    // Each simulated node listens on its own port, basePort plus its number, so node 2 is reached
    // at basePort + 2. The peer is added as active.
    std::shared_ptr<Peer> addSimPeer(const sim::test::RunningSim& network, size_t node) {
        auto peer = addPeer("模拟节点" + std::to_string(node),
                            sim::test::Endpoint(static_cast<uint16_t>(network.options().basePort + node)),
                            std::string(DefaultGroupName), true);
        // The credentials are not among addPeer's arguments, so they are filled in afterwards
        // under the lock. The tests start the poller after this returns, so it finds them in
        // place.
        std::lock_guard lock(registryLock);
        peer->RpcUser = network.options().rpcUser;
        peer->RpcPwd = network.options().rpcPassword;
        return peer;
    }

    // Being online is not enough: the address list must have arrived too, since the tests go on to
    // pick an address.
    static bool polled(const std::shared_ptr<Peer>& peer) {
        std::lock_guard lock(registryLock);
        return peer->PeerData->Online && !peer->PeerData->AddressNameListOut.empty();
    }

    // Opens the page of `peer` and chooses the address `address` in it.
    void choose(const std::shared_ptr<Peer>& peer, const std::string& address) {
        // ASSERT and FAIL leave only this helper, so after a failure here the calling test still
        // runs on.
        ASSERT_NE(openPage(peer), nullptr);
        tick();
        const QStringList labels = addressSelect()->options();
        for (const QString& label : labels) {
            // Only the end of the label is compared, so whatever precedes the address does not
            // matter.
            if (label.endsWith(QString::fromStdString(address))) {
                addressSelect()->setSelected(label);
                return;
            }
        }
        FAIL() << "no label for " << address;
    }

    // Ticks until the chosen address's role reads `role`.
    bool roleBecomes(const QString& role) {
        // The tick is part of the condition, so every attempt refreshes the page before reading
        // the role; the poller alone changes the registry, not the label.
        return WaitUntil(
            [&] {
                tick();
                return child<TextObject>("AddrTypeText")->text() == role;
            },
            5000);
    }

    // An enabled confirm button is taken as the sign that the panel's lookups have been answered.
    static bool settled(panels::OperationPanel* panel) { return panel->confirmButton()->isEnabled(); }
};

TEST_F(StakingAgainstSimulator, AnOrdinaryAddressBecomesALightNodeAndVotes) {
    sim::test::RunningSim network(4);
    ASSERT_TRUE(network.started());
    // An ordinary address other than the main one, with the light node deposit and fees to spare.
    size_t node = 0;
    std::string address;
    // The inner break leaves only the loop over accounts; the non-empty address then ends the loop
    // over nodes.
    for (size_t n = 0; n < network.options().nodes && address.empty(); ++n) {
        const auto accounts = network.Accounts(n);
        // Starts at 1 to pass over the main address. The 2000000000 asked for is 20 coins, at
        // 100000000 units to the coin.
        for (size_t i = 1; i < accounts.size(); ++i) {
            if (accounts[i].Type == 4 && accounts[i].Value >= 2000000000) {
                node = n;
                address = accounts[i].AddrCoin;
                break;
            }
        }
    }
    ASSERT_FALSE(address.empty());
    auto peer = addSimPeer(network, node);
    // Declared after the network and the peer, so it is destroyed first: its destructor requests a
    // stop and joins, even when an ASSERT ends the test early.
    std::jthread poller([](std::stop_token stop) { peer::Run(stop); });
    ASSERT_TRUE(WaitUntil([&] { return polled(peer); }));

    choose(peer, address);
    auto* light = section<panels::LightPanel>(QStringLiteral("轻节点"));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->typeSelect()->selected(), QStringLiteral("质押"));
    light->payload()->setText(QStringLiteral("轻节点甲"));
    light->password()->setText(QString::fromStdString(network.WalletPassword()));
    light->confirmButton()->click();
    // Waits for any text rather than the success text, so that a refusal shows up in the
    // comparison below instead of as a timeout.
    ASSERT_TRUE(WaitUntil([&] { return !light->tip()->text().isEmpty(); }));
    ASSERT_EQ(light->tip()->text(), QStringLiteral("质押成功"));
    ASSERT_TRUE(roleBecomes(QStringLiteral("轻节点")));

    // The card says so too.
    child<QPushButton>("backButton")->click();
    // Going back puts the list page in the container again, so table_ is looked up afresh before
    // cardOf reads through it.
    table_ = container_->page()->findChild<ui::peerui::PeerTable*>(QStringLiteral("peerTable"));
    ASSERT_NE(table_, nullptr);
    ASSERT_NE(cardOf(peer->Index).role, nullptr);
    EXPECT_TRUE(WaitUntil([&] {
        tick();
        return cardOf(peer->Index).role->text().contains(QStringLiteral("轻节点"));
    }));

    // Chosen again, the address offers the light node's operations: it votes for a community node.
    choose(peer, address);
    EXPECT_EQ(sectionTitles(), (QStringList{QStringLiteral("转账"), QStringLiteral("轻节点"),
                                            QStringLiteral("域名(身份标识)"), QStringLiteral("多签账户")}));
    // The earlier pointer belonged to the page that was left, so the panel is fetched again.
    light = section<panels::LightPanel>(QStringLiteral("轻节点"));
    ASSERT_NE(light, nullptr);
    // The preselected operation follows the role: it was the deposit for the ordinary address and
    // is the withdrawal now.
    EXPECT_EQ(light->typeSelect()->selected(), QStringLiteral("取消质押"));
    ASSERT_TRUE(WaitUntil([&] { return settled(light); }));
    // This is the name typed as the deposit's payload, now read back from the network.
    EXPECT_EQ(light->nameLabel()->text(), QStringLiteral("轻节点甲"));
    light->typeSelect()->setSelected(QStringLiteral("投票"));
    // The list of community nodes must have arrived as well, or there would be no entry at index 0
    // to choose.
    ASSERT_TRUE(WaitUntil([&] { return settled(light) && !light->addrEntry()->options().isEmpty(); }));
    light->addrEntry()->setCurrentIndex(0);
    // Kept now, because the operation is switched before the voted address is compared with it.
    const QString community = light->addrEntry()->text();
    EXPECT_FALSE(light->nameLabel()->text().isEmpty());
    light->voteEntry()->setText(QStringLiteral("1"));
    light->password()->setText(QString::fromStdString(network.WalletPassword()));
    light->confirmButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return !light->tip()->text().isEmpty(); }));
    ASSERT_EQ(light->tip()->text(), QStringLiteral("投票成功"));
    // The vote shows in the light node's detail.
    light->typeSelect()->setSelected(QStringLiteral("取消投票"));
    ASSERT_TRUE(WaitUntil([&] { return settled(light) && !light->communityAddrLabel()->text().isEmpty(); }));
    EXPECT_EQ(light->communityAddrLabel()->text(), community);
}

TEST_F(StakingAgainstSimulator, ACommunityNodeWithdrawsItsReward) {
    sim::test::RunningSim network(8);
    ASSERT_TRUE(network.started());
    size_t node = 0;
    std::string address;
    for (size_t n = 0; n < network.options().nodes && address.empty(); ++n) {
        // Unlike the search for an ordinary address, this one includes the main address; any
        // account of type 2 will do.
        for (const auto& account : network.Accounts(n)) {
            if (account.Type == 2) {
                node = n;
                address = account.AddrCoin;
                break;
            }
        }
    }
    ASSERT_FALSE(address.empty()) << "no wallet holds a community node";
    // Done before the poller starts and the panel opens, so the reward is already there when the
    // panel looks it up.
    network.AdvanceBlocks(100);  // rewards accrue with the blocks
    auto peer = addSimPeer(network, node);
    std::jthread poller([](std::stop_token stop) { peer::Run(stop); });
    ASSERT_TRUE(WaitUntil([&] { return polled(peer); }));

    choose(peer, address);
    auto* panel = section<panels::CommunityPanel>(QStringLiteral("社区节点"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->typeSelect()->selected(), QStringLiteral("取消质押"));
    ASSERT_TRUE(WaitUntil([&] { return settled(panel) && !panel->communityName()->text().isEmpty(); }));
    panel->typeSelect()->setSelected(QStringLiteral("提取奖励"));
    ASSERT_TRUE(WaitUntil([&] { return settled(panel) && !panel->rewards()->text().isEmpty(); }));
    EXPECT_GT(panel->rewards()->text().toDouble(), 0) << panel->rewards()->text().toStdString();
    panel->password()->setText(QString::fromStdString(network.WalletPassword()));
    panel->confirmButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return !panel->tip()->text().isEmpty(); }));
    EXPECT_EQ(panel->tip()->text(), QStringLiteral("提取奖励成功"));
    // Read without a further wait, so the panel must have reset the shown reward by the time its
    // success text appears.
    EXPECT_EQ(panel->rewards()->text(), QStringLiteral("0"));
}

}  // namespace
}  // namespace stakeboard::ui
