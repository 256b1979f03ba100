#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <mutex>
#include <stop_token>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/peer_operations.h"
#include "poll/status_poller.h"
#include "ui/widgets/form_dialog.h"
#include "ui/widgets/text_object.h"
#include "wallet_fixture.h"

// Visits of a peer's detail page. Its chosen address is the peer's: the page opens on the address the poller
// made the default or the one chosen on an earlier visit, with its figures at once; the choice is held by
// its address. Dialogs show the node's text whole; sections open however their title is toggled.
namespace stakeboard::ui {
namespace {

using test::WaitUntil;

const QString Transfer = QStringLiteral("转账");
const QString Witness = QStringLiteral("见证人");
const QString Light = QStringLiteral("轻节点");
const QString Names = QStringLiteral("域名(身份标识)");
const QString MultSign = QStringLiteral("多签账户");

// A witness address VA (1.5 coins) and a light-node address VB (2 coins), in that order or swapped.
const std::string Accounts = R"({"code":2000,"result":[{"Name":"a","AddrCoin":"VA","Value":150000000,"Type":1},)"
                             R"({"Name":"b","AddrCoin":"VB","Value":200000000,"Type":3}]})";
const std::string Swapped = R"({"code":2000,"result":[{"Name":"b","AddrCoin":"VB","Value":200000000,"Type":3},)"
                            R"({"Name":"a","AddrCoin":"VA","Value":150000000,"Type":1}]})";
const std::string OnlyA = R"({"code":2000,"result":[{"Name":"a","AddrCoin":"VA","Value":150000000,"Type":1}]})";

class DetailVisitTest : public test::DetailPageTest {
protected:
    void TearDown() override {
        stopPoller();
        test::DetailPageTest::TearDown();
    }

    // The real status poller, polling the registry's switched-on peers.
    void startPoller() {
        poller_ = std::jthread([this](std::stop_token) { peer::Run(stop_.get_token()); });
    }
    void stopPoller() {
        stop_.request_stop();
        if (poller_.joinable()) {
            poller_.join();
        }
    }

    // Waits until the poller has stored a wallet whose first address is `first`.
    bool polledWithFirst(const std::shared_ptr<Peer>& peer, const char* first) {
        return WaitUntil([&] {
            std::lock_guard lock(registryLock);
            const auto& addresses = peer->PeerData->Addresses;
            return addresses.size() >= 1 && addresses.front()->Address == first;
        });
    }

    static std::string storedDefault(const std::shared_ptr<Peer>& peer) {
        std::lock_guard lock(registryLock);
        return peer->PeerData->DefaultAddress->Address;
    }

    void back() {
        child<QPushButton>("backButton")->click();
        page_ = nullptr;
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString shown(const char* name) const { return child<TextObject>(name)->text(); }

    std::stop_source stop_;
    std::jthread poller_;
};

// Polled once, then switched off: the page shows the first address, its role and balance the moment it
// opens, and keeps them (no tick refreshes a switched-off peer).
TEST_F(DetailVisitTest, PolledThenSwitchedOffPeerShowsItsFirstAddressAtOnce) {
    test::WalletNode node;
    node.setReply("getinfo", test::NodeInfo);
    node.setReply("listaccounts", Accounts);
    const auto stopFirst = qScopeGuard([this] { stopPoller(); });  // the poller lets go of the node first
    peer_ = addPeer("节点", node.endpoint(), std::string(DefaultGroupName), true);
    startPoller();
    ASSERT_TRUE(polledWithFirst(peer_, "VA"));
    stopPoller();
    EXPECT_EQ(storedDefault(peer_), "VA") << "the poller makes the first address the default";
    SetActivedOff(peer_->Index);

    ASSERT_NE(openPage(peer_), nullptr);
    for (int ticks = 0; ticks < 2; ++ticks) {
        SCOPED_TRACE(ticks);
        EXPECT_EQ(addressSelect()->selected(), QStringLiteral("a   VA"));
        EXPECT_EQ(addressSelect()->currentText(), QStringLiteral("a   VA"));
        EXPECT_EQ(child<QLabel>("addrText")->text(), QStringLiteral("地址(0):"));
        EXPECT_EQ(shown("AddrTypeText"), QStringLiteral("见证人"));
        EXPECT_EQ(shown("balanceText"), QStringLiteral("可用余额: 1.5"));
        EXPECT_EQ(sectionTitles(), (QStringList{Transfer, Witness, Names, MultSign}));
        EXPECT_TRUE(accordion()->isHidden());
        tick();
    }
    child<QPushButton>("copyBtn")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("VA"));
    test::ExpectInformation(QStringLiteral("提示"), QStringLiteral("复制成功！"));
}

// The operator's choice outlives the page: back on the node page and in again, the page opens on it; a node
// that lists its accounts in another order keeps it; and once the node no longer lists it, a new visit shows
// the placeholder until the next tick chooses the first address.
TEST_F(DetailVisitTest, ChosenSecondAddressSurvivesBackANewVisitAndAReorder) {
    test::WalletNode node;
    node.setReply("getinfo", test::NodeInfo);
    node.setReply("listaccounts", Accounts);
    const auto stopFirst = qScopeGuard([this] { stopPoller(); });  // the poller lets go of the node first
    peer_ = addPeer("节点", node.endpoint(), std::string(DefaultGroupName), true);
    startPoller();
    ASSERT_TRUE(polledWithFirst(peer_, "VA"));

    // Active and polled: the poller's default shows before the first tick.
    ASSERT_NE(openPage(peer_), nullptr);
    EXPECT_EQ(addressSelect()->selected(), QStringLiteral("a   VA"));
    EXPECT_EQ(shown("balanceText"), QStringLiteral("可用余额: 1.5"));
    addressSelect()->setSelected(QStringLiteral("b   VB"));
    EXPECT_EQ(storedDefault(peer_), "VB");
    back();

    const auto expectSecondChosen = [&](const char* addrText) {
        EXPECT_EQ(addressSelect()->selected(), QStringLiteral("b   VB"));
        if (addrText != nullptr) {  // the caption names the position the address had when it was chosen
            EXPECT_EQ(child<QLabel>("addrText")->text(), QString::fromUtf8(addrText));
        }
        EXPECT_EQ(shown("AddrTypeText"), QStringLiteral("轻节点"));
        EXPECT_EQ(shown("balanceText"), QStringLiteral("可用余额: 2"));
        EXPECT_EQ(sectionTitles(), (QStringList{Transfer, Light, Names, MultSign}));
        EXPECT_EQ(defaultAddress(peer_), "VB");
    };
    ASSERT_NE(openPage(peer_), nullptr);
    {
        SCOPED_TRACE("a new visit, before any tick");
        expectSecondChosen("地址(1):");
    }
    tick();
    tick();
    {
        SCOPED_TRACE("a new visit, after ticks");
        expectSecondChosen("地址(1):");
    }

    // The node swaps its accounts: the choice stays with VB, on this visit and on the next.
    node.setReply("listaccounts", Swapped);
    ASSERT_TRUE(polledWithFirst(peer_, "VB"));
    tick();
    tick();
    {
        SCOPED_TRACE("after the swap");
        EXPECT_EQ(addressSelect()->options(), (QStringList{QStringLiteral("b   VB"), QStringLiteral("a   VA")}));
        expectSecondChosen(nullptr);
    }
    back();
    ASSERT_NE(openPage(peer_), nullptr);
    {
        SCOPED_TRACE("a visit after the swap");
        expectSecondChosen("地址(0):");
    }
    back();

    // VB leaves the wallet while the page is closed: the next visit shows no address, and the tick after it
    // chooses the first one.
    node.setReply("listaccounts", OnlyA);
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(registryLock);
        return peer_->PeerData->Addresses.size() == 1;
    }));
    ASSERT_NE(openPage(peer_), nullptr);
    EXPECT_EQ(addressSelect()->selectedIndex(), -1);
    EXPECT_EQ(defaultAddress(peer_), "unkown");
    EXPECT_EQ(shown("AddrTypeText"), QStringLiteral("普通地址"));
    EXPECT_EQ(shown("balanceText"), QStringLiteral("可用余额: 0"));
    tick();
    EXPECT_EQ(addressSelect()->selected(), QStringLiteral("a   VA"));
    EXPECT_EQ(child<QLabel>("addrText")->text(), QStringLiteral("地址(0):"));
    EXPECT_EQ(storedDefault(peer_), "VA");
}

// A peer never polled has no address: copying says so and leaves the clipboard as it was.
TEST_F(DetailVisitTest, CopyWithoutAnAddressSaysSoAndCopiesNothing) {
    peer_ = addPeer("节点", "127.0.0.1:1109", std::string(DefaultGroupName), false);
    ASSERT_NE(openPage(peer_), nullptr);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    child<QPushButton>("copyBtn")->click();
    test::ExpectInformation(QStringLiteral("错误"), QStringLiteral("复制失败：没有可复制的地址！"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

// A screen reader opens a section with the title's Toggle action, which toggles the title without a click:
// the section's panel shows as it would for a click, and the other sections close.
TEST_F(DetailVisitTest, ASectionOpenedThroughTheToggleActionShowsItsPanel) {
    peer_ = walletPeer("127.0.0.1:1110", {{"a", "A", 0, 1}, {"b", "B", 1, 4}});
    ASSERT_NE(openPage(peer_), nullptr);
    Accordion* sections = accordion();
    ASSERT_GE(sections->count(), 2);
    const auto toggle = [&](int index) {
        QAccessibleInterface* title = QAccessible::queryAccessibleInterface(sections->header(index));
        ASSERT_NE(title, nullptr);
        QAccessibleActionInterface* actions = title->actionInterface();
        ASSERT_NE(actions, nullptr);
        ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        actions->doAction(QAccessibleActionInterface::toggleAction());
    };
    toggle(0);
    EXPECT_TRUE(sections->isOpen(0));
    EXPECT_TRUE(sections->detail(0)->isVisible());
    toggle(1);
    EXPECT_TRUE(sections->isOpen(1));
    EXPECT_TRUE(sections->detail(1)->isVisible());
    EXPECT_FALSE(sections->isOpen(0));
    EXPECT_FALSE(sections->detail(0)->isVisible());
    toggle(1);
    EXPECT_FALSE(sections->isOpen(1));
    EXPECT_FALSE(sections->detail(1)->isVisible());
    // A click still opens and closes as before.
    sections->header(0)->click();
    EXPECT_TRUE(sections->detail(0)->isVisible());
    sections->header(0)->click();
    EXPECT_FALSE(sections->detail(0)->isVisible());
}

// The node's refusal of a new address is shown whole in the "错误" dialog, far past the panels' 60 characters.
TEST_F(DetailVisitTest, NewAddressRefusalIsShownWhole) {
    test::WalletNode node;
    const std::string refusal =
        "wallet refused the new address: the keystore at /var/lib/vorn/wallet is locked by pid 4242";
    ASSERT_GT(refusal.size(), 60u);
    node.setReply("getnewaddress", nlohmann::json{{"code", 5006}, {"message", refusal}}.dump());
    peer_ = walletPeer(node.endpoint(), {{"a", "A", 0, 4}});
    ASSERT_NE(openPage(peer_), nullptr);
    child<QPushButton>("createAddrBtn")->click();
    auto* dialog = test::FindTopLevel<FormDialog>(QStringLiteral("newAddrDialog"));
    ASSERT_NE(dialog, nullptr);
    dialog->confirmButton()->click();
    test::ExpectInformation(QStringLiteral("错误"), QString::fromStdString(refusal));
}

}  // namespace
}  // namespace stakeboard::ui
