// The node page with a fleet: the bulk switch, the summary line, the stall marker and the filter.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include "core/open_files.h"
#include "core/peer_operations.h"
#include "ui/dialogs/peer_dialogs.h"
#include "ui/widgets/card.h"
#include "ui/widgets/button.h"
#include "ui/widgets/text_object.h"
#include "peer_page_fixture.h"

namespace stakeboard::ui {
namespace {

using test::WaitUntil;
using Indexes = std::vector<std::string>;

class FleetTest : public test::PeerPageTest {
protected:
    template <typename T = QWidget>
    T* child(const char* name) const {
        return container_->page()->findChild<T*>(QString::fromLatin1(name));
    }
    QLineEdit* filter() const { return child<QLineEdit>("peerFilter"); }
    QString summary() const { return child<QLabel>("fleetSummary")->text(); }

    static void setLive(const std::shared_ptr<Peer>& peer, bool online, uint64_t height, uint64_t highest, bool stalled,
                        double balance) {
        std::lock_guard lock(registryLock);
        peer->PeerData->Online = online;
        peer->PeerData->BlockHeight = height;
        peer->PeerData->HighestBlock = highest;
        peer->PeerData->Stalled = stalled;
        peer->PeerData->TotalBalance = balance;
    }
};

// The bulk switch acts on the peers the operator sees listed: shown groups, narrowed by the filter; a
// hidden group's peers and a peer being removed are left alone. The cards' switches follow at once.
TEST_F(FleetTest, BulkSwitchActsOnTheListedPeersOnly) {
    addGroup("A", true);
    addGroup("B", false);
    auto a1 = addPeer("a1", "127.0.0.1:1001", "A");
    auto a2 = addPeer("a2", "127.0.0.1:1002", "A");
    auto b1 = addPeer("b1", "127.0.0.1:1003", "B");
    auto d1 = addPeer("d1", "127.0.0.1:1004");
    build();
    EXPECT_EQ(child<Button>("switchAllOn")->text(), QStringLiteral("全部开启"));
    EXPECT_EQ(child<Button>("switchAllOff")->text(), QStringLiteral("全部关闭"));

    child<Button>("switchAllOn")->click();
    EXPECT_TRUE(a1->Actived);
    EXPECT_TRUE(a2->Actived);
    EXPECT_TRUE(d1->Actived);
    EXPECT_FALSE(b1->Actived);
    for (const char* index : {"127.0.0.1:1001", "127.0.0.1:1002", "127.0.0.1:1004"}) {
        EXPECT_TRUE(cardOf(index).actived->isChecked()) << index;
    }

    filter()->setText(QStringLiteral("A1"));
    ASSERT_EQ(cardIndexes(), Indexes{"127.0.0.1:1001"});
    child<Button>("switchAllOff")->click();
    EXPECT_FALSE(a1->Actived);
    EXPECT_FALSE(a1->PeerData->Online);
    EXPECT_TRUE(a2->Actived);
    EXPECT_TRUE(d1->Actived);
    EXPECT_FALSE(cardOf("127.0.0.1:1001").actived->isChecked());

    // A peer on its way out stays off.
    filter()->clear();
    cardOf("127.0.0.1:1001").remove->click();
    QDialog* confirm = test::FindTopLevel<QDialog>(QStringLiteral("confirmation"));
    ASSERT_NE(confirm, nullptr);
    test::DialogButton(confirm, QStringLiteral("确定"))->click();
    ASSERT_TRUE(WaitUntil([] { return peerui::IsRemoving("127.0.0.1:1001"); }));
    child<Button>("switchAllOn")->click();
    EXPECT_FALSE(a1->Actived);
    ASSERT_TRUE(WaitUntil([&] { return table_->find("127.0.0.1:1001") == nullptr; }, 4000));
}

// More peers switched on than the open-file limit has room for: the summary line's tooltip says so, and
// says nothing once they fit again. The limit is lowered for the test, then put back.
TEST_F(FleetTest, SummaryTooltipTellsOfTooFewOpenFiles) {
    for (int i = 0; i < 6; ++i) {
        addPeer("p" + std::to_string(i), "127.0.0.1:" + std::to_string(1001 + i));
    }
    build();
    QLabel* line = child<QLabel>("fleetSummary");
    child<Button>("switchAllOn")->click();
    EXPECT_EQ(line->toolTip(), QString()) << "the test process has room for six more";

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lowered = saved;
    lowered.rlim_cur = OpenFileReserve + 4;  // room for four peers
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    tick();
    const QString tip = line->toolTip();
    child<Button>("switchAllOff")->click();
    const QString afterOff = line->toolTip();
    ::setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_EQ(tip, QStringLiteral("打开文件数上限为 260，开启的 6 个节点约需 262 个：节点轮流连接，更新会变慢"));
    EXPECT_EQ(tip.toStdString(), OpenFilesShortText(6, OpenFileReserve + 4).original());
    EXPECT_EQ(afterOff, QString());
}

// The summary counts the listed peers as the cards colour them; a hidden group's peers are not counted.
TEST_F(FleetTest, SummaryCountsTheListedFleet) {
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
    const Case fleet[] = {
        {"in step", true, true, 100, 105, false, 10, "默认分组"},
        {"behind", true, true, 80, 105, false, 2.5, "默认分组"},
        {"stalled", true, true, 100, 100, true, 0, "默认分组"},
        {"offline", true, false, 0, 0, false, 0, "默认分组"},
        {"off", false, false, 0, 0, false, 1, "默认分组"},
        {"not listed", true, true, 1, 500, true, 1000, "hidden"},
    };
    int port = 1001;
    for (const Case& c : fleet) {
        auto peer = addPeer(c.name, "127.0.0.1:" + std::to_string(port++), c.group, c.actived);
        setLive(peer, c.online, c.height, c.highest, c.stalled, c.balance);
    }
    build();
    const peerui::FleetSummary expected{5, 4, 3, 1, 1, 13.5};
    EXPECT_EQ(peerui::SummarizeListed(fleet_, *table_), expected);
    EXPECT_EQ(summary(), QStringLiteral("显示 5 · 开启 4 · 在线 3 · 落后 1 · 停滞 1 · 总余额 13.5"));
    // The total is written in whole base units, without the sum's rounding noise.
    EXPECT_TRUE(peerui::FleetSummaryText({2, 0, 0, 0, 0, 0.1 + 0.2}).endsWith(QStringLiteral("总余额 0.3")));
    EXPECT_TRUE(peerui::FleetSummaryText({2, 0, 0, 0, 0, 1600363.9259810601})
                    .endsWith(QStringLiteral("总余额 1600363.92598106")));

    // The line follows the refresh tick.
    setLive(peerAt("127.0.0.1:1002"), true, 105, 105, false, 2.5);
    tick();
    EXPECT_EQ(summary(), QStringLiteral("显示 5 · 开启 4 · 在线 3 · 落后 0 · 停滞 1 · 总余额 13.5"));
}

// A stalled peer's card shows "停滞" in the warning colour beside its latency until its height grows again.
TEST_F(FleetTest, StalledCardShowsItsMarkerWhileTheStallLasts) {
    auto peer = addPeer("stuck", "127.0.0.1:1001", std::string(DefaultGroupName), true);
    setLive(peer, true, 100, 100, true, 0);
    build();
    const peerui::PeerCard& card = cardOf("127.0.0.1:1001");
    EXPECT_FALSE(card.stalled->isHidden());
    EXPECT_EQ(card.stalled->text(), QStringLiteral("停滞"));
    EXPECT_EQ(card.stalled->colour(), QColor(255, 152, 0));
    setLive(peer, true, 101, 101, false, 0);
    tick();
    EXPECT_TRUE(card.stalled->isHidden());
    setLive(peer, true, 101, 101, true, 0);
    tick();
    EXPECT_FALSE(card.stalled->isHidden());
}

// The filter keeps the cards whose name or endpoint holds the text, in any case, in PeerList order; text
// that lists the same peers keeps the same cards; cleared, every card is back.
TEST_F(FleetTest, FilterNarrowsByNameOrEndpointAndClearingRestoresTheList) {
    addPeer("Alpha", "10.0.0.1:80");
    addPeer("beta", "10.0.0.2:80");
    addPeer("gamma", "10.0.1.3:80");
    addPeer("alphabet", "10.0.0.4:80");
    build();
    struct Case {
        QString text;
        Indexes listed;
    };
    const Case cases[] = {
        {QStringLiteral("ALP"), {"10.0.0.1:80", "10.0.0.4:80"}},
        {QStringLiteral("bet"), {"10.0.0.2:80", "10.0.0.4:80"}},
        {QStringLiteral("0.1."), {"10.0.1.3:80"}},
        {QStringLiteral("nothing"), {}},
        {QString(), {"10.0.0.1:80", "10.0.0.2:80", "10.0.1.3:80", "10.0.0.4:80"}},
    };
    for (const Case& c : cases) {
        filter()->setText(c.text);
        EXPECT_EQ(cardIndexes(), c.listed) << c.text.toStdString();
    }
    filter()->setText(QStringLiteral("gam"));
    const Card* before = cardOf("10.0.1.3:80").card;
    filter()->setText(QStringLiteral("gamm"));
    EXPECT_EQ(cardOf("10.0.1.3:80").card, before);
}

// "返回" from a node's detail page brings the operator back to the same filter and the same place among the
// cards.
TEST_F(FleetTest, FilterAndScrollSurviveAVisitToADetailPage) {
    for (int i = 0; i < 60; ++i) {
        addPeer("node-" + std::to_string(i), "127.0.0.1:" + std::to_string(2000 + i));
    }
    build();
    filter()->setText(QStringLiteral("node-1"));  // node-1 and node-10 … node-19
    ASSERT_EQ(table_->cardCount(), 11);
    auto* scroll = container_->page()->findChild<QScrollArea*>();
    ASSERT_TRUE(WaitUntil([&] { return scroll->verticalScrollBar()->maximum() > 300; }));
    scroll->verticalScrollBar()->setValue(300);

    cardOf("127.0.0.1:2015").detail->click();
    auto* back = container_->page()->findChild<QPushButton*>(QStringLiteral("backButton"));
    ASSERT_NE(back, nullptr);
    back->click();

    ASSERT_NE(filter(), nullptr);
    EXPECT_EQ(filter()->text(), QStringLiteral("node-1"));
    table_ = container_->page()->findChild<peerui::PeerTable*>(QStringLiteral("peerTable"));
    EXPECT_EQ(table_->cardCount(), 11);
    scroll = container_->page()->findChild<QScrollArea*>();
    EXPECT_TRUE(WaitUntil([&] { return scroll->verticalScrollBar()->value() == 300; }));
}

}  // namespace
}  // namespace stakeboard::ui
