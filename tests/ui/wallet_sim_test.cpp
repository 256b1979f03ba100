// The detail page against the simulated network, with the real status poller carrying the node's state.
#include <QPushButton>

#include <stop_token>
#include <thread>

#include <gtest/gtest.h>

#include "core/utils/text.h"
#include "poll/status_poller.h"
#include "sim_test_support.h"
#include "ui/panels/transfer_panel.h"
#include "ui/widgets/text_object.h"
#include "wallet_fixture.h"

namespace stakeboard::ui {
namespace {

using test::WaitUntil;

class WalletAgainstSimulator : public test::DetailPageTest {};

// Builds the expected label through FormatFloat, because the page is checked by its shown text and
// not by a number.
QString balanceText(double coins) {
    return QStringLiteral("可用余额: ") + QString::fromStdString(utils::FormatFloat(coins));
}

// Runs one transfer along the whole path: the page sends it to the simulated node, the poller
// fetches the changed accounts, and tick() brings them to the label.
TEST_F(WalletAgainstSimulator, TransferBetweenTwoAddressesOfTheWalletShowsTheNewBalances) {
    sim::test::RunningSim network(1);
    ASSERT_TRUE(network.started());
    const std::vector<rpc::RespListAccounts> before = network.Accounts(0);
    ASSERT_GE(before.size(), 2u);
    const std::string from = before[0].AddrCoin;
    const std::string to = before[1].AddrCoin;

    auto peer =
        addPeer("模拟节点0", sim::test::Endpoint(network.options().basePort), std::string(DefaultGroupName), true);
    {
        // The credentials go in under registryLock and before the poller thread starts, so its
        // first round already finds them.
        std::lock_guard lock(registryLock);
        peer->RpcUser = network.options().rpcUser;
        peer->RpcPwd = network.options().rpcPassword;
    }
    // Declared after network, so it is destroyed first: the jthread destructor requests a stop and
    // joins before the simulated node goes away.
    std::jthread poller([](std::stop_token stop) { peer::Run(stop); });
    // Being online is not enough: the page takes its first address and balance from the account
    // list, so the list must be complete as well.
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(registryLock);
        return peer->PeerData->Online && peer->PeerData->AddressNameListOut.size() == before.size();
    }));

    ASSERT_NE(openPage(peer), nullptr);
    tick();  // the first address is chosen
    ASSERT_EQ(defaultAddress(peer), from);
    EXPECT_EQ(child<TextObject>("balanceText")->text(), balanceText(sim::test::Coins(before[0].Value)));

    auto* transfer = section<panels::TransferPanel>(QStringLiteral("转账"));
    ASSERT_NE(transfer, nullptr);
    accordion()->open(0);
    transfer->recipient()->setCurrentIndex(0);  // the wallet's second address, picked by its label
    ASSERT_EQ(transfer->recipient()->text().toStdString(), to);
    transfer->amount()->setText(QStringLiteral("1"));
    transfer->password()->setText(QString::fromStdString(network.WalletPassword()));
    transfer->confirmButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return !transfer->tip()->text().isEmpty(); }));
    ASSERT_TRUE(transfer->tip()->text().startsWith(QStringLiteral("转账成功!")))
        << transfer->tip()->text().toStdString();

    // The node's own figures after the transfer; the next poll and tick bring them to the page.
    const double sent = sim::test::Coins(network.Account(0, from).Value);
    const double received = sim::test::Coins(network.Account(0, to).Value);
    // The fee falls on the sender alone: the receiver gains exactly 1 coin, while the sender loses
    // 1 coin and something more.
    EXPECT_EQ(received, sim::test::Coins(before[1].Value) + 1);
    EXPECT_LT(sent, sim::test::Coins(before[0].Value) - 1);
    // tick() runs at each try, since the poller works on its own thread and the label follows at a
    // tick.
    EXPECT_TRUE(WaitUntil([&] {
        tick();
        return child<TextObject>("balanceText")->text() == balanceText(sent);
    }));
    addressSelect()->setSelected(addressSelect()->options().at(1));
    EXPECT_TRUE(WaitUntil([&] {
        tick();
        return child<TextObject>("balanceText")->text() == balanceText(received);
    }));
}

}  // namespace
}  // namespace stakeboard::ui
