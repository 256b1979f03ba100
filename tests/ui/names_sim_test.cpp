// The names and multi-signature panels against the simulated network, with the real status poller.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <stop_token>
#include <thread>

#include <gtest/gtest.h>

#include "poll/status_poller.h"
#include "sim_test_support.h"
#include "ui/custom_theme.h"
#include "ui/panels/multisign_panel.h"
#include "ui/panels/names_panel.h"
#include "ui/widgets/select.h"
#include "ui/widgets/text_object.h"
#include "wallet_fixture.h"

namespace stakeboard::ui {
namespace {

using panels::NamesPanel;
using test::WaitUntil;

// Fixture that puts a real panel, a real poller thread and a simulated node together. The poller
// fills the registry's peer with what the node reports, the panels read that peer, and the tests
// compare the panel's result with the node's own answer. Each test has to call openNode() first,
// because the members stay empty until then.
class NamesAgainstSimulator : public test::DetailPageTest {
protected:
    void TearDown() override {
        // Assigning an empty jthread asks the running one to stop and joins it, so peer::Run has
        // returned before the next line destroys the node it talks to. If openNode() failed before
        // starting the poller, there is nothing to join.
        poller_ = std::jthread();  // stopped before the network and the registry go
        network_.reset();
        DetailPageTest::TearDown();
    }

    // Starts a network of one node, polls it until its wallet and deposits are in, then opens its page on the
    // first address.
    bool openNode() {
        network_ = std::make_unique<sim::test::RunningSim>(1);
        sim::test::RunningSim& network = *network_;
        if (!network.started()) {
            return false;
        }
        accounts_ = network.Accounts(0);
        peer_ =
            addPeer("模拟节点0", sim::test::Endpoint(network.options().basePort), std::string(DefaultGroupName), true);
        {
            // The login is written before the poller thread exists, so no pass can see this peer
            // without it.
            std::lock_guard lock(registryLock);
            peer_->RpcUser = network.options().rpcUser;
            peer_->RpcPwd = network.options().rpcPassword;
        }
        poller_ = std::jthread([](std::stop_token stop) { peer::Run(stop); });
        // The lock is taken anew for each check and released in between, otherwise the poller
        // could not write the values waited for. Online alone is not enough: the minimum deposit
        // and one name list entry per account must be there as well.
        const bool polled = WaitUntil([&] {
            std::lock_guard lock(registryLock);
            return peer_->PeerData->Online && peer_->PeerData->NameDepositMin > 0 &&
                   peer_->PeerData->AddressNameListOut.size() == accounts_.size();
        });
        // Two accounts are the minimum because the tests use the second as transfer receiver or
        // second key. The page is opened only after the poll succeeded, since || stops at the
        // first true operand.
        if (!polled || accounts_.size() < 2 || openPage(peer_) == nullptr) {
            return false;
        }
        tick();  // the first address is chosen
        return true;
    }

    // Waits for a tip, which must read `expected`.
    static void expectTip(panels::Tip* tip, const QString& expected) {
        // Any text ends the wait, so a tip from an earlier operation must be gone by the time this
        // is called. A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(WaitUntil([&] { return !tip->text().isEmpty(); }));
        EXPECT_EQ(tip->text(), expected);
    }

    // Opens the name dialog of `name` from the list.
    static QDialog* openDialog(NamesPanel* panel, const QString& name) {
        panel->typeSelect()->setSelected(panels::NamesListMode);
        QPushButton* row = nullptr;
        // The rows appear some time after the mode is chosen, so the buttons are looked up again
        // on every attempt. The wait's own result is not needed, because row stays null on a
        // timeout.
        WaitUntil([&] {
            for (auto* button : panel->form()->findChildren<QPushButton*>(QStringLiteral("nameBtn"))) {
                row = button->accessibleName() == name ? button : row;
            }
            return row != nullptr;
        });
        if (row == nullptr) {
            return nullptr;
        }
        row->click();
        return test::FindTopLevel<QDialog>(QStringLiteral("namesDialog"));
    }

    // Picks `name` for a cancel or transfer once the node has offered it; true when its owner was filled in.
    static bool pick(NamesPanel* panel, const QString& mode, const QString& name, const std::string& owner) {
        panel->typeSelect()->setSelected(mode);
        if (!WaitUntil([&] { return panel->itemNameSelect()->options().contains(name); })) {
            return false;
        }
        panel->itemNameSelect()->setSelected(name);
        // The owner arrives in the address entry after the selection, so it is waited for. A
        // transfer then overwrites the same entry with the receiver, which must not happen before
        // this value is in.
        return WaitUntil([&] { return panel->addrEntry()->text().toStdString() == owner; });
    }

    std::unique_ptr<sim::test::RunningSim> network_;
    std::vector<rpc::RespListAccounts> accounts_;
    std::shared_ptr<Peer> peer_;
    // Declared last, so it would also be destroyed first, but TearDown() stops it earlier because
    // the base class takes its own state down before any member is destroyed.
    std::jthread poller_;
};

// One long test, because each step works on the name as the previous one left it: registered to
// the first account, updated, renewed, transferred to the second account and cancelled from there.
TEST_F(NamesAgainstSimulator, NameIsRegisteredListedUpdatedRenewedTransferredAndCancelled) {
    ASSERT_TRUE(openNode());
    sim::test::RunningSim& network = *network_;
    // A client of its own, so the checks ask the node directly and do not depend on what the panel
    // shows.
    const rpc::peerHTTPPolling node = network.Client(0);
    const QString password = QString::fromStdString(network.WalletPassword());
    const std::string owner = accounts_[0].AddrCoin;
    const std::string receiver = accounts_[1].AddrCoin;
    const QString name = QStringLiteral("测试名");
    auto* panel = section<NamesPanel>(QStringLiteral("域名(身份标识)"));
    ASSERT_NE(panel, nullptr);

    panel->typeSelect()->setSelected(panels::NamesRegisterMode);
    panel->addrEntry()->setText(QString::fromStdString(owner));
    panel->itemNameEntry()->setText(name);
    panel->itemAddrNodes()->setText(QStringLiteral("n1,n2"));
    panel->itemPwd()->setText(password);
    panel->confirmButton()->click();
    expectTip(panel->tip(), QStringLiteral("注册域名(身份标识)成功"));
    ASSERT_EQ(node.FindName(name.toStdString())->Owner, owner);

    // Listed; its dialog shows it valid for a long time yet. The update goes out and the list comes back.
    QDialog* dialog = openDialog(panel, name);
    ASSERT_NE(dialog, nullptr);
    auto* expiry = dialog->findChild<TextObject*>(QStringLiteral("expiryText"));
    ASSERT_NE(expiry, nullptr);
    EXPECT_FALSE(expiry->text().isEmpty());
    EXPECT_EQ(expiry->colour(), ForegroundColor());
    dialog->findChild<QPushButton*>(QStringLiteral("editBtn"))->click();
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("netIdsEntry"))->text(), QStringLiteral("n1,n2"));
    dialog->findChild<QLineEdit*>(QStringLiteral("netIdsEntry"))->setText(QStringLiteral("n3"));
    dialog->findChild<QLineEdit*>(QStringLiteral("itemPwd"))->setText(password);
    dialog->findChild<QPushButton*>(QStringLiteral("itemBtn"))->click();
    // The dialog closing is the sign that the update went through, so the node is asked only after
    // it.
    ASSERT_TRUE(WaitUntil([] { return test::CountTopLevel(QStringLiteral("namesDialog")) == 0; }));
    // The new list replaces the old one: n1 and n2 are gone, not joined by n3.
    EXPECT_EQ(node.FindName(name.toStdString())->NetIds, std::vector<std::string>{"n3"});

    // Renewed some blocks later: its validity starts again from there.
    const uint64_t registered = node.FindName(name.toStdString())->Height;
    network.AdvanceBlocks(5);
    dialog = openDialog(panel, name);
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton*>(QStringLiteral("renewBtn"))->click();
    auto* renewal = test::FindTopLevel<QDialog>(QStringLiteral("namesDismissDialog"));
    ASSERT_NE(renewal, nullptr);
    renewal->findChild<QLineEdit*>(QStringLiteral("itemPwd"))->setText(password);
    renewal->findChild<QPushButton*>(QStringLiteral("itemBtn"))->click();
    ASSERT_TRUE(WaitUntil([] { return test::CountTopLevel(QStringLiteral("namesDismissDialog")) == 0; }));
    EXPECT_GE(node.FindName(name.toStdString())->Height, registered + 5);

    ASSERT_TRUE(pick(panel, panels::NamesTransferMode, name, owner));
    panel->addrEntry()->setText(QString::fromStdString(receiver));
    panel->itemPwd()->setText(password);
    panel->confirmButton()->click();
    expectTip(panel->tip(), QStringLiteral("转移域名(转移身份标识)成功"));
    EXPECT_EQ(node.FindName(name.toStdString())->Owner, receiver);

    // The owner expected here is the receiver, so this also waits until the panel has learned of
    // the transfer.
    ASSERT_TRUE(pick(panel, panels::NamesCancelMode, name, receiver));
    panel->itemPwd()->setText(password);
    panel->confirmButton()->click();
    expectTip(panel->tip(), QStringLiteral("注销域名(身份标识)成功"));
    // The lookup of a cancelled name still yields a value, and its empty Name is what tells that
    // the name is gone.
    EXPECT_TRUE(node.FindName(name.toStdString())->Name.empty());
}

TEST_F(NamesAgainstSimulator, MultiSignatureAddressIsCreatedFromTwoKeys) {
    ASSERT_TRUE(openNode());
    sim::test::RunningSim& network = *network_;
    const rpc::peerHTTPPolling node = network.Client(0);
    const std::string ownKey = node.GetPublicKey(accounts_[0].AddrCoin)->at("puk");
    const std::string otherKey = node.GetPublicKey(accounts_[1].AddrCoin)->at("puk");
    auto* panel = section<panels::MultSignPanel>(QStringLiteral("多签账户"));
    ASSERT_NE(panel, nullptr);
    // The panel shows the key of the chosen address, which is the first account since openNode()
    // ticked the page.
    ASSERT_TRUE(WaitUntil([&] { return panel->pukLabel()->text().toStdString() == ownKey; }));

    panel->nameEntry()->setText(QStringLiteral("联名账户"));
    panel->addressEntries().at(0)->setText(QString::fromStdString(ownKey));
    panel->addressEntries().at(1)->setText(QString::fromStdString(otherKey));
    panel->itemPwd()->setText(QString::fromStdString(network.WalletPassword()));
    panel->confirmButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return !panel->tip()->text().isEmpty(); }));
    const QString prefix = QStringLiteral("创建多签钱包地址成功,多签地址:");
    // The wait above accepts any text, so a failure tip ends up here and is printed.
    ASSERT_TRUE(panel->tip()->text().startsWith(prefix)) << panel->tip()->text().toStdString();
    // What follows the prefix is the new address, used next to look the account up in the node.
    const std::string created = panel->tip()->text().mid(prefix.size()).toStdString();
    EXPECT_EQ(network.Account(0, created).Name, "联名账户");
}

}  // namespace
}  // namespace stakeboard::ui
