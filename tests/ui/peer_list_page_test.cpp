/*
 * Builds the peer list page from a seeded registry, then works its buttons, switches and scroll
 * bar like a user and reads the results back from the widgets. Groups and peers are added first,
 * build() turns them into cards, and tick() carries later registry changes onto those cards. Tests
 * that write peer data directly hold registryLock while they do so, since that data is shared with
 * the status poller. Changes made in the group chooser go through a save, so the tests let it
 * settle before they look at flags or cards.
 */
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <atomic>
#include <stop_token>
#include <thread>

#include <gtest/gtest.h>

#include "core/group_operations.h"
#include "poll/status_poller.h"
#include "ui/custom_theme.h"
#include "ui/helpers/formatters.h"
#include "ui/widgets/button.h"
#include "ui/widgets/card.h"
#include "ui/widgets/text_object.h"
#include "peer_page_fixture.h"

namespace stakeboard::ui {
namespace {

using test::WaitUntil;
using Indexes = std::vector<std::string>;

class PeerListPageTest : public test::PeerPageTest {
protected:
    // The chooser's boxes: text → checked.
    std::vector<std::pair<QString, bool>> chooserBoxes(QDialog* chooser) {
        // The result is a vector rather than a map, so a comparison against it also checks the
        // order in which the boxes were found.
        std::vector<std::pair<QString, bool>> boxes;
        for (QCheckBox* box : chooser->findChildren<QCheckBox*>()) {
            boxes.emplace_back(box->text(), box->isChecked());
        }
        return boxes;
    }

    // Clicks the page's own button and then looks for the dialog among the top-level windows,
    // because it is not looked up as a child of the page. Callers assert the result before using
    // it.
    QDialog* openChooser() {
        auto* choose = container_->page()->findChild<Button*>(QStringLiteral("chooseGroups"));
        EXPECT_NE(choose, nullptr);
        choose->click();
        return test::FindTopLevel<QDialog>(QStringLiteral("groupChooser"));
    }

    // The text must match exactly, including the count in parentheses and any doubled "&". The
    // count is the number of peers in the group, not of cards shown, so ticking a box leaves its
    // text alone and the same text finds it again later. With no match the test is marked failed
    // and null comes back.
    QCheckBox* box(QDialog* chooser, const QString& text) {
        for (QCheckBox* found : chooser->findChildren<QCheckBox*>()) {
            if (found->text() == text) {
                return found;
            }
        }
        ADD_FAILURE() << "no box " << text.toStdString();
        return nullptr;
    }
};

TEST_F(PeerListPageTest, NamesWithAmpersandsAndPlaceholdersShowAsTyped) {
    // The name holds what a careless formatter would trip over. Chained QString::arg calls on
    // "%1(%2)" would first give "A&B%1(%2)", and the count 1 would then replace the %1 inside the
    // name, giving "A&B1(%2)".
    addGroup("A&B%1", true);
    addPeer("x&y<b>", "127.0.0.1:1001", "A&B%1");
    build();
    const peerui::PeerCard& card = cardOf("127.0.0.1:1001");
    // The button shows one "&" (a doubled one is the toolkit's way to write it) and is read as typed.
    EXPECT_EQ(card.name->text(), QStringLiteral("x&&y<b>"));
    EXPECT_EQ(card.name->accessibleName(), QStringLiteral("x&y<b>"));
    EXPECT_EQ(card.group->text(), QStringLiteral("A&B%1"));
    QDialog* chooser = openChooser();
    ASSERT_NE(chooser, nullptr);
    // The box shows the name with its "&" doubled plus the count of the one peer seeded in the
    // group. The accessible name has the same count but the single "&".
    QCheckBox* group = box(chooser, QStringLiteral("A&&B%1(1)"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->accessibleName(), QStringLiteral("A&B%1(1)"));
}

// Covers four cases: p1 and p5 are in a shown group, p2 gives no group and still gets a card, p3
// is in a hidden group, and p4 names a group that was never added. The last two get no card, which
// leaves ports 1001, 1002 and 1005.
TEST_F(PeerListPageTest, CardsOnlyForPeersOfShownGroupsInPeerListOrder) {
    addGroup("A", true);
    addGroup("B", false);
    addPeer("p1", "127.0.0.1:1001", "A");
    addPeer("p2", "127.0.0.1:1002");
    addPeer("p3", "127.0.0.1:1003", "B");
    addPeer("p4", "127.0.0.1:1004", "已删除的分组");
    addPeer("p5", "127.0.0.1:1005", "A");
    build();

    EXPECT_EQ(cardIndexes(), (Indexes{"127.0.0.1:1001", "127.0.0.1:1002", "127.0.0.1:1005"}));
    // A card follows its own peer only: a tick that changes one peer changes its card alone.
    {
        std::lock_guard lock(registryLock);
        nodeManagement.PeerMap["127.0.0.1:1005"]->PeerData->BlockHeight = 42;
    }
    // The registry write alone does not reach the widgets; the refresh does that.
    tick();
    EXPECT_EQ(cardOf("127.0.0.1:1005").blockHeight->text(), QStringLiteral("42"));
    EXPECT_EQ(cardOf("127.0.0.1:1001").blockHeight->text(), QStringLiteral("0"));
}

TEST_F(PeerListPageTest, ChooserCountsAndEachChangeSavedAndCardsRebuilt) {
    addGroup("A", true);
    addGroup("B", false);
    addPeer("p1", "127.0.0.1:1001", "A");
    addPeer("p2", "127.0.0.1:1002");
    addPeer("p3", "127.0.0.1:1003", "B");
    addPeer("p4", "127.0.0.1:1004", "A");
    build();
    // A group added after the page was built is not offered until the page is built again.
    ASSERT_TRUE(PeerGroupAdd("C"));

    QDialog* chooser = openChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->windowTitle(), QStringLiteral("选择分组"));
    using Boxes = std::vector<std::pair<QString, bool>>;
    // The default group comes first although the test never adds it, then the others in the order
    // they were added. Its count of 1 is p2, the peer seeded without a group. Hidden groups are
    // listed and counted too, only unchecked.
    EXPECT_EQ(chooserBoxes(chooser), (Boxes{{QStringLiteral("默认分组(1)"), true},
                                            {QStringLiteral("A(2)"), true},
                                            {QStringLiteral("B(1)"), false}}));

    // A click on a box takes effect at once; the dialog stays open and its confirm button is not
    // needed.
    box(chooser, QStringLiteral("B(1)"))->click();

    test::SettleSaves();
    EXPECT_TRUE(PeerGroupIsShow("B"));
    // The newly shown p3 lands between p2 and p4, so a rebuild follows the peer list and does not
    // append cards in the order groups were shown.
    EXPECT_EQ(cardIndexes(), (Indexes{"127.0.0.1:1001", "127.0.0.1:1002", "127.0.0.1:1003", "127.0.0.1:1004"}));

    box(chooser, QStringLiteral("A(2)"))->click();

    test::SettleSaves();
    EXPECT_EQ(cardIndexes(), (Indexes{"127.0.0.1:1002", "127.0.0.1:1003"}));

    // Hiding every group leaves no card; the flags were saved with each change.
    box(chooser, QStringLiteral("默认分组(1)"))->click();
    test::SettleSaves();
    box(chooser, QStringLiteral("B(1)"))->click();
    test::SettleSaves();
    EXPECT_EQ(table_->cardCount(), 0);
    // Loads the stored state again, so the three flags below are checked against what was saved
    // rather than what the clicks left in memory.
    ASSERT_TRUE(LoadNodeManagement());
    EXPECT_FALSE(PeerGroupIsShow("A"));
    EXPECT_FALSE(PeerGroupIsShow("B"));
    EXPECT_FALSE(PeerGroupIsShow(std::string(DefaultGroupName)));

    test::DialogButton(chooser, QStringLiteral("确定"))->click();
    // Waits until no chooser is left, so that the lookup after reopening cannot find the old
    // dialog.
    EXPECT_TRUE(WaitUntil([] { return test::CountTopLevel(QStringLiteral("groupChooser")) == 0; }));
    EXPECT_EQ(table_->cardCount(), 0);

    // Reopened, it still lists every group of the page with its count, all unchecked.
    chooser = openChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooserBoxes(chooser), (Boxes{{QStringLiteral("默认分组(1)"), false},
                                            {QStringLiteral("A(2)"), false},
                                            {QStringLiteral("B(1)"), false}}));
    box(chooser, QStringLiteral("A(2)"))->click();
    test::SettleSaves();
    EXPECT_EQ(cardIndexes(), (Indexes{"127.0.0.1:1001", "127.0.0.1:1004"}));
}

TEST_F(PeerListPageTest, CardWidgetsTextsAndStyles) {
    auto peer = addPeer("节点一", "127.0.0.1:1001", std::string(DefaultGroupName), true);
    {
        std::lock_guard lock(registryLock);
        peer->PeerData->TotalBalance = 2.5;
        // Type 3 occurs twice and gives the "(2)" in the role text expected below. A type held
        // once gets no number, and each role name has a space before it. Four addresses yield just
        // two names, so one of the single types adds no text.
        for (int64_t type : {1, 3, 3, 4}) {
            auto address = std::make_shared<AddressInfo>();
            address->PeerType = type;
            peer->PeerData->Addresses.push_back(address);
        }
    }
    build();
    const peerui::PeerCard& card = cardOf("127.0.0.1:1001");
    EXPECT_EQ(card.card->title(), QString());
    EXPECT_EQ(card.group->text(), QStringLiteral("默认分组"));
    EXPECT_EQ(card.group->colour(), QColor(255, 152, 0));
    EXPECT_TRUE(card.group->isBold());
    EXPECT_EQ(card.name->text(), QStringLiteral("节点一"));
    EXPECT_EQ(card.name->importance(), Importance::Medium);
    EXPECT_TRUE(card.name->iconName().isEmpty());
    EXPECT_EQ(card.totalBalance->text(), QStringLiteral("2.5"));
    EXPECT_EQ(card.role->text(), QStringLiteral(" 见证人 轻节点(2)"));
    EXPECT_TRUE(card.actived->isChecked());
    EXPECT_TRUE(card.actived->text().isEmpty());

    // Describes one icon-only button; the loop below applies the same checks to all three.
    struct IconButton {
        Button* button;
        QString icon;
        Importance importance;
    };
    for (const IconButton& expected : {IconButton{card.detail, QStringLiteral("arrowForward"), Importance::Low},
                                       IconButton{card.edit, QStringLiteral("documentCreate"), Importance::High},
                                       IconButton{card.remove, QStringLiteral("delete"), Importance::Danger}}) {
        EXPECT_TRUE(expected.button->text().isEmpty());
        EXPECT_EQ(expected.button->iconName(), expected.icon);
        EXPECT_EQ(expected.button->importance(), expected.importance);
    }

    // The bold brown field labels, in the order they are laid out.
    QStringList labels;
    // Labels are told from values by their brown colour alone. A label in another colour would
    // drop out of the list and fail the comparison, which also fixes the order.
    for (TextObject* text : card.card->findChildren<TextObject*>()) {
        if (text->colour() == QColor(150, 74, 39)) {
            EXPECT_TRUE(text->isBold()) << text->text().toStdString();
            labels << text->text();
        }
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral("高度:"), QStringLiteral("余额:"), QStringLiteral("角色:"),
                                   QStringLiteral("是否开启:"), QStringLiteral("延迟:")}));

    // The two columns share the width equally; the actions sit right of them.
    const int left = card.group->mapTo(card.card, QPoint()).x();
    // Positions are mapped to the card first, because a widget's own position is relative to its
    // direct parent and the compared widgets need not share one.
    const int middle = card.latency->mapTo(card.card, QPoint()).x();
    const int actions = card.detail->mapTo(card.card, QPoint()).x();
    EXPECT_LT(left, middle);
    EXPECT_LT(middle, actions);
    EXPECT_LT(card.edit->mapTo(card.card, QPoint()).x(), card.remove->mapTo(card.card, QPoint()).x());
    // Qt's y axis grows downwards, so the edit button sits below the detail button.
    EXPECT_GT(card.edit->mapTo(card.card, QPoint()).y(), card.detail->mapTo(card.card, QPoint()).y());

    auto* choose = container_->page()->findChild<Button*>(QStringLiteral("chooseGroups"));
    auto* add = container_->page()->findChild<Button*>(QStringLiteral("addPeer"));
    ASSERT_NE(choose, nullptr);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(choose->text(), QStringLiteral("选择分组"));
    EXPECT_EQ(choose->iconName(), QStringLiteral("grid"));
    EXPECT_EQ(choose->importance(), Importance::Warning);
    EXPECT_EQ(add->text(), QStringLiteral("添加节点"));
    EXPECT_EQ(add->iconName(), QStringLiteral("contentAdd"));
    EXPECT_EQ(add->importance(), Importance::High);
    EXPECT_LT(choose->mapTo(container_->page(), QPoint()).x(), add->mapTo(container_->page(), QPoint()).x());
}

TEST_F(PeerListPageTest, UnpolledActivePeerConnectsInRedAndInactiveOneIsGray) {
    // This peer is active but has no data yet, so its heights are still zero, which colours them
    // red and crimson.
    addPeer("on", "127.0.0.1:1001", std::string(DefaultGroupName), true);
    auto off = addPeer("off", "127.0.0.1:1002");
    {
        std::lock_guard lock(registryLock);
        // Values an inactive peer may still hold from earlier polling. The heights stay visible in
        // the plain text colour, while the 30 ms is not shown.
        off->PeerData->BlockHeight = 100;
        off->PeerData->HighestBlock = 105;
        off->POSTUsedTime = 30;
    }
    build();
    // The first pass checks the card as built and the second checks it after a tick, so building
    // and refreshing must agree.
    for (int ticks = 0; ticks < 2; ++ticks) {
        const peerui::PeerCard& on = cardOf("127.0.0.1:1001");
        EXPECT_EQ(on.latency->text(), QStringLiteral("连接中..."));
        EXPECT_EQ(on.latency->colour(), colours::Red);
        EXPECT_EQ(on.blockHeight->colour(), colours::Red);
        EXPECT_EQ(on.highestBlock->colour(), colours::Crimson);

        const peerui::PeerCard& offCard = cardOf("127.0.0.1:1002");
        EXPECT_EQ(offCard.latency->text(), QString());
        EXPECT_EQ(offCard.latency->colour(), colours::Gray);
        EXPECT_EQ(offCard.blockHeight->text(), QStringLiteral("100"));
        EXPECT_EQ(offCard.blockHeight->colour(), ForegroundColor());
        EXPECT_EQ(offCard.highestBlock->text(), QStringLiteral("105"));
        EXPECT_EQ(offCard.highestBlock->colour(), ForegroundColor());
        tick();
    }
}

// Live data as the poller leaves it → what a tick shows.
TEST_F(PeerListPageTest, TickColoursHeightsAndLatencyFromLiveData) {
    struct Case {
        bool online;
        int64_t usedMs;
        uint64_t height;
        uint64_t highest;
        QString latency;
        QColor latencyColour;
        QColor heightColour;
        QColor highestColour;
    };
    // The height is blue while it trails the highest block by at most 10: 110 - 100 = 10 is blue,
    // 111 - 100 = 11 is red. A highest block below the height (99 against 100) is red too, as is a
    // height of 0 even with no gap. The number in the latency text is padded to five characters,
    // and its colour steps through green, yellow, orange and red at 30, 51, 201 and 1001; 0 shows
    // nothing. In the last row the peer is offline, which overrides the 30 ms but leaves the
    // height colours alone.
    const Case cases[] = {
        {true, 30, 100, 105, QStringLiteral("   30ms"), colours::Green, colours::Blue, colours::Green},
        {true, 0, 100, 110, QString(), colours::Gray, colours::Blue, colours::Green},
        {true, 51, 100, 111, QStringLiteral("   51ms"), colours::Yellow, colours::Red, colours::Green},
        {true, 201, 100, 99, QStringLiteral("  201ms"), colours::Orange, colours::Red, colours::Green},
        {true, 1001, 0, 0, QStringLiteral(" 1001ms"), colours::Red, colours::Red, colours::Crimson},
        {false, 30, 100, 105, QStringLiteral("连接中..."), colours::Red, colours::Blue, colours::Green},
    };
    auto peer = addPeer("p", "127.0.0.1:1001", std::string(DefaultGroupName), true);
    build();
    // Taken once and used for all rows, since a tick changes the texts of the existing card.
    const peerui::PeerCard& card = cardOf("127.0.0.1:1001");
    for (const Case& c : cases) {
        {
            // The inner scope ends before the tick, so the lock is not held while the page
            // refreshes.
            std::lock_guard lock(registryLock);
            peer->PeerData->Online = c.online;
            peer->POSTUsedTime = c.usedMs;
            peer->PeerData->BlockHeight = c.height;
            peer->PeerData->HighestBlock = c.highest;
        }
        tick();
        SCOPED_TRACE(c.usedMs);
        EXPECT_EQ(card.latency->text(), c.latency);
        EXPECT_EQ(card.latency->colour(), c.latencyColour);
        EXPECT_EQ(card.blockHeight->text(), QString::number(c.height));
        EXPECT_EQ(card.blockHeight->colour(), c.heightColour);
        EXPECT_EQ(card.highestBlock->text(), QString::number(c.highest));
        EXPECT_EQ(card.highestBlock->colour(), c.highestColour);
    }
}

// The whole road: the status poller reads a fake node, the refresh loop carries it onto the card.
TEST_F(PeerListPageTest, CardFollowsThePollerAgainstAFakeNode) {
    // Declared before the poller thread, so it is destroyed after that thread has been joined.
    test::AnsweringNode node;
    addPeer("p", node.endpoint(), std::string(DefaultGroupName), true);
    build();
    const peerui::PeerCard& card = cardOf(node.endpoint());
    EXPECT_EQ(card.latency->text(), QStringLiteral("连接中..."));

    std::stop_source stop;
    std::jthread poller([&](std::stop_token) { peer::Run(stop.get_token()); });
    // Ticks on each try: the poller updates the registry on its own thread, and the card shows
    // nothing new until a refresh.
    ASSERT_TRUE(WaitUntil([&] {
        tick();
        return card.blockHeight->text() == QStringLiteral("100");
    }));
    EXPECT_EQ(card.blockHeight->colour(), colours::Blue);
    EXPECT_EQ(card.highestBlock->text(), QStringLiteral("105"));
    EXPECT_EQ(card.highestBlock->colour(), colours::Green);
    EXPECT_EQ(card.totalBalance->text(), QStringLiteral("3.5"));
    EXPECT_EQ(card.role->text(), QStringLiteral(" 见证人 轻节点"));
    // The measured time differs from run to run, so the check is just that the connecting text is
    // gone.
    EXPECT_NE(card.latency->text(), QStringLiteral("连接中..."));

    // The chain runs away from the node: its height turns red.
    node.setInfo(R"({"code":2000,"result":{"CurrentBlock":100,"HighestBlock":150,"BlockTime":1}})");
    // Waits on the highest block because the node's own height stays at 100 and would not show
    // that the new answer has arrived. The gap is then 150 - 100 = 50, well past the limit for
    // blue.
    ASSERT_TRUE(WaitUntil([&] {
        tick();
        return card.highestBlock->text() == QStringLiteral("150");
    }));
    EXPECT_EQ(card.blockHeight->colour(), colours::Red);
    // The poller was handed the token of this stop source, not the thread's own. The request must
    // come before the thread goes out of scope, because its destructor joins.
    stop.request_stop();
}

TEST_F(PeerListPageTest, SwitchTurnsPollingOnAndOffWithoutRebuilding) {
    auto peer = addPeer("p", "127.0.0.1:1001");
    {
        std::lock_guard lock(registryLock);
        peer->PeerData->BlockHeight = 100;
        peer->PeerData->HighestBlock = 100;
        peer->PeerData->TotalBalance = 7;
    }
    build();
    const peerui::PeerCard& card = cardOf("127.0.0.1:1001");
    // Keeps the label's pointer; finding the same one at the end proves the card was updated in
    // place.
    TextObject* latency = card.latency;
    EXPECT_EQ(card.totalBalance->text(), QStringLiteral("7"));

    card.actived->click();
    EXPECT_TRUE(peerAt("127.0.0.1:1001")->Actived);
    tick();
    EXPECT_EQ(latency->text(), QStringLiteral("连接中..."));
    // Being active is enough for the height to be coloured: the peer is not online yet, but a gap
    // of 100 - 100 = 0 already gives blue.
    EXPECT_EQ(card.blockHeight->colour(), colours::Blue);

    {
        // Plays the part of a successful poll, without a poller running.
        std::lock_guard lock(registryLock);
        peer->PeerData->Online = true;
        peer->PeerData->TotalBalance = 9;
        peer->POSTUsedTime = 12;
    }
    tick();
    EXPECT_EQ(card.totalBalance->text(), QStringLiteral("9"));

    card.actived->click();
    EXPECT_FALSE(peerAt("127.0.0.1:1001")->Actived);
    // Switching off also clears the online flag at once, before the next tick.
    EXPECT_FALSE(peerAt("127.0.0.1:1001")->PeerData->Online);
    {
        std::lock_guard lock(registryLock);
        // Changed after switching off, to show that a tick leaves an inactive peer's balance
        // alone: the card must keep 9 and not move to 11.
        peer->PeerData->TotalBalance = 11;
    }
    tick();
    // Same card (nothing rebuilt), gray empty latency, heights in the foreground colour, balance as it was.
    EXPECT_EQ(cardOf("127.0.0.1:1001").latency, latency);
    EXPECT_EQ(latency->text(), QString());
    EXPECT_EQ(latency->colour(), colours::Gray);
    EXPECT_EQ(card.blockHeight->colour(), ForegroundColor());
    EXPECT_EQ(card.totalBalance->text(), QStringLiteral("9"));
}

TEST_F(PeerListPageTest, LongListsMakeCardsAsTheyComeIntoView) {
    for (int i = 0; i < 100; ++i) {
        addPeer("p" + std::to_string(i), "127.0.0.1:" + std::to_string(2000 + i));
    }
    build();
    // cardCount() covers all entries of the list, made or not; builtCount() covers the cards that
    // exist as widgets. find() returns null for an entry whose card has not been made.
    ASSERT_EQ(table_->cardCount(), 100);
    EXPECT_EQ(table_->indexAt(0), "127.0.0.1:2000");
    EXPECT_EQ(table_->indexAt(99), "127.0.0.1:2099");
    // The cards in view are made and registered; the far end of the list is not made yet.
    ASSERT_NE(table_->find("127.0.0.1:2000"), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return table_->find("127.0.0.1:2000")->card->isVisible(); }));
    EXPECT_LT(table_->builtCount(), 100);
    EXPECT_EQ(table_->find("127.0.0.1:2099"), nullptr);

    // Scrolled to the end, the last card is made from the newest values (the last tick's) and shown.
    {
        std::lock_guard lock(registryLock);
        // Written while this peer has no card, so the value can reach the screen only when the
        // card is made later.
        nodeManagement.PeerMap["127.0.0.1:2099"]->PeerData->BlockHeight = 77;
    }
    tick();
    auto* scroll = container_->page()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // Scrolls again on each try, since the maximum can change as layout catches up and one jump
    // might stop short of the end.
    ASSERT_TRUE(WaitUntil([&] {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        return table_->find("127.0.0.1:2099") != nullptr;
    }));
    const peerui::PeerCard& last = cardOf("127.0.0.1:2099");
    EXPECT_EQ(last.blockHeight->text(), QStringLiteral("77"));
    EXPECT_TRUE(WaitUntil([&] { return last.card->isVisible(); }));
    // The cards keep PeerList order on screen.
    EXPECT_LT(cardOf("127.0.0.1:2000").card->mapTo(table_, QPoint()).y(), last.card->mapTo(table_, QPoint()).y());
}

TEST_F(PeerListPageTest, RefreshSkipsPeersTheRegistryNoLongerHolds) {
    addPeer("p", "127.0.0.1:1001", std::string(DefaultGroupName), true);
    build();
    const peerui::PeerCard& card = cardOf("127.0.0.1:1001");
    {
        std::lock_guard lock(registryLock);
        nodeManagement.PeerMap.clear();
    }
    // A marker no refresh would write. For this active, unpolled peer a refresh would put the
    // connecting text back, so finding "x" after the tick shows that the card was skipped. Without
    // it, a refreshed card and a skipped one would look the same.
    card.latency->setText(QStringLiteral("x"));
    tick();
    EXPECT_EQ(card.latency->text(), QStringLiteral("x"));
}

}  // namespace
}  // namespace stakeboard::ui
