// The node page's table against the fleet model: its rows, sort orders, filter, the cells a tick announces,
// the cells as a screen reader reads them; and on the page: the view switch, the status links in both views,
// the way to a detail page and back to the same place, and work on a selection.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/preferences.h"
#include "core/registry.h"
#include "peer_page_fixture.h"
#include "ui/dialogs/bulk_dialogs.h"
#include "ui/models/fleet_table_model.h"
#include "ui/models/listed_peers.h"
#include "ui/pages/fleet_table_pane.h"
#include "ui/pages/fleet_table_view.h"
#include "ui/pages/status_links.h"
#include "ui/widgets/card.h"
#include "ui/widgets/select.h"

namespace stakeboard::ui {
namespace {

using Names = std::vector<std::string>;

// Writes one peer's live values under registryLock and announces nothing, so a model built on the
// fleet sees them after the next tick(). A call that leaves out the last two arguments still
// writes them: latency becomes 5 and balance 1, whatever they were before.
void setLive(const std::shared_ptr<Peer>& peer, bool online, uint64_t height, uint64_t highest, bool stalled,
             int64_t latency = 5, double balance = 1) {
    std::lock_guard lock(registryLock);
    peer->PeerData->Online = online;
    peer->PeerData->BlockHeight = height;
    peer->PeerData->HighestBlock = highest;
    peer->PeerData->Stalled = stalled;
    peer->PeerData->TotalBalance = balance;
    peer->POSTUsedTime = latency;
}

// Runs the table model and its proxy without a page. The proxy has no source until a test calls
// setSourceModel(), so shownNames() is empty before that; tests that look at model_ directly leave
// the proxy out.
class FleetTableTest : public test::UiTest {
protected:
    // Five peers, one in each state, in an order that is none of the sorted ones.
    void SetUp() override {
        test::UiTest::SetUp();
        healthy_ = test::InsertPeer("e-healthy", "10.0.0.5:80", true);
        off_ = test::InsertPeer("a-off", "10.0.0.1:80", false);
        behind_ = test::InsertPeer("d-behind", "10.0.0.4:80", true);
        offline_ = test::InsertPeer("b-offline", "10.0.0.2:80", true);
        stalled_ = test::InsertPeer("c-stalled", "10.0.0.3:80", true);
        // Gaps, latencies and balances differ between the three online peers, so each sort gives a
        // distinct order: gaps are 102-100=2, 100-50=50 and 100-90=10. A gap of 2 still counts as
        // healthy. The switched-off peer gets no live values at all.
        setLive(healthy_, true, 100, 102, false, 30, 2.5);
        setLive(behind_, true, 50, 100, false, 10, 1);
        setLive(offline_, false, 0, 0, false, 0, 0);
        setLive(stalled_, true, 90, 100, true, 20, 3);
        // fleet_ is constructed before SetUp() inserts the peers; this tick brings them into the
        // list, so a test's own first tick starts from a known state.
        fleet_.tick();
    }

    // Reads through the proxy, so the names come in sorted order and without the filtered rows.
    Names shownNames() const {
        Names names;
        for (int row = 0; row < proxy_.rowCount(); ++row) {
            names.push_back(proxy_.index(row, FleetTableModel::Name).data().toString().toStdString());
        }
        return names;
    }

    // Declaration order matters: the members below take a reference to fleet_ or listed_ in their
    // initializers, and members are initialized from top to bottom and destroyed in reverse.
    FleetModel fleet_;
    ListedPeers listed_{fleet_};
    FleetTableModel model_{fleet_};
    ListedTableProxy proxy_{listed_};
    std::shared_ptr<Peer> healthy_, off_, behind_, offline_, stalled_;
};

TEST_F(FleetTableTest, RowsFollowTheFleetAndSortByEachColumn) {
    // Checks the model's consistency through the resets and changes that follow. In Warning mode a
    // violation is logged and does not fail the test by itself.
    QAbstractItemModelTester tester(&model_, QAbstractItemModelTester::FailureReportingMode::Warning);
    proxy_.setSourceModel(&model_);
    ASSERT_EQ(model_.rowCount(), 5);
    EXPECT_EQ(model_.columnCount(), FleetTableModel::ColumnCount);
    EXPECT_EQ(shownNames(), (Names{"e-healthy", "a-off", "d-behind", "b-offline", "c-stalled"})) << "registry order";

    struct Case {
        FleetTableModel::Column column;
        Qt::SortOrder order;
        Names names;
    };
    // Peers that tie keep the registry's order, in which a-off comes before b-offline. For Gap
    // descending that gives 50, 10, 2 and then those two; for Balance descending 3, 2.5, 1 and
    // then the same two.
    const Case cases[] = {
        {FleetTableModel::Status, Qt::AscendingOrder, {"b-offline", "c-stalled", "d-behind", "e-healthy", "a-off"}},
        {FleetTableModel::Status, Qt::DescendingOrder, {"a-off", "e-healthy", "d-behind", "c-stalled", "b-offline"}},
        {FleetTableModel::Name, Qt::AscendingOrder, {"a-off", "b-offline", "c-stalled", "d-behind", "e-healthy"}},
        // Measured times first, fastest first; unmeasured (off, offline) after, in the registry's order.
        {FleetTableModel::Latency, Qt::AscendingOrder, {"d-behind", "c-stalled", "e-healthy", "a-off", "b-offline"}},
        {FleetTableModel::Gap, Qt::DescendingOrder, {"d-behind", "c-stalled", "e-healthy", "a-off", "b-offline"}},
        {FleetTableModel::Balance, Qt::DescendingOrder, {"c-stalled", "e-healthy", "d-behind", "a-off", "b-offline"}},
        {FleetTableModel::Height, Qt::AscendingOrder, {"a-off", "b-offline", "d-behind", "c-stalled", "e-healthy"}},
    };
    for (const Case& c : cases) {
        // Names the column in a failure message. The two Status cases share a title, so there the
        // printed names have to tell the direction.
        SCOPED_TRACE(FleetTableModel::columnTitle(c.column).toStdString());
        proxy_.sort(c.column, c.order);
        EXPECT_EQ(shownNames(), c.names);
    }

    // A new peer comes with the next tick, sorted into place.
    proxy_.sort(FleetTableModel::Status, Qt::AscendingOrder);
    // No live values are set, so the peer counts as offline. It ties with b-offline and lands
    // behind it, being later in the registry.
    auto late = test::InsertPeer("f-offline", "10.0.0.6:80", true);
    fleet_.tick();
    EXPECT_EQ(shownNames(), (Names{"b-offline", "f-offline", "c-stalled", "d-behind", "e-healthy", "a-off"}));
    // A state that changes moves its row.
    setLive(late, true, 100, 100, false);
    // At height 100 of 100 the peer is now healthy, so it leaves the offline rows and ties with
    // e-healthy, which stays ahead as the earlier one in the registry.
    fleet_.tick();
    EXPECT_EQ(shownNames(), (Names{"b-offline", "c-stalled", "d-behind", "e-healthy", "f-offline", "a-off"}));
}

TEST_F(FleetTableTest, TheFilterAndTheStatusLinkAndHiddenGroupsNarrowTheRows) {
    proxy_.setSourceModel(&model_);
    // The filter text is matched against the address as well as the name: no name here contains
    // it.
    listed_.setFilter(QStringLiteral("10.0.0.2"));
    proxy_.refilter();
    EXPECT_EQ(shownNames(), Names{"b-offline"});
    // Matching ignores case. "E" fits e-healthy, d-behind, b-offline and c-stalled, and the status
    // filter then leaves d-behind, so both conditions must hold for a row.
    listed_.setFilter(QStringLiteral("E"));
    listed_.setStatusFilter(NodeStatus::Behind);
    proxy_.refilter();
    EXPECT_EQ(shownNames(), Names{"d-behind"});
    // Counts are indexed by StatusRank, not by the enum's own value. They are taken without regard
    // to the status filter: healthy and offline still count 1 while their rows are filtered out.
    const auto counts = listed_.statusCounts();
    EXPECT_EQ(counts[static_cast<size_t>(StatusRank(NodeStatus::Behind))], 1);
    EXPECT_EQ(counts[static_cast<size_t>(StatusRank(NodeStatus::Healthy))], 1);
    EXPECT_EQ(counts[static_cast<size_t>(StatusRank(NodeStatus::Offline))], 1) << "the link keeps its count";
    // The status filter follows the peers' values as they change.
    listed_.setFilter(QString());
    listed_.setStatusFilter(NodeStatus::Offline);
    proxy_.refilter();
    EXPECT_EQ(shownNames(), Names{"b-offline"});
    setLive(healthy_, false, 0, 0, false);
    // There is no refilter() here on purpose: the tick alone has to bring the newly offline peer
    // into the rows. Nothing is sorted, so it stands first, as in the registry.
    fleet_.tick();
    EXPECT_EQ(shownNames(), (Names{"e-healthy", "b-offline"}));
    {
        std::lock_guard lock(registryLock);
        // The fixture's peers all sit in this first group, so hiding it empties the table although
        // the status filter still matches two of them.
        nodeManagement.PeerGroup.front()->Show = false;
    }
    fleet_.tick();
    proxy_.refilter();
    EXPECT_EQ(shownNames(), Names{});
}

// A tick announces exactly the cells whose values moved: one peer's latency is one cell.
TEST_F(FleetTableTest, ATickAnnouncesOnlyTheCellsThatChanged) {
    // The spies watch the source model, not the proxy, so the rows below are registry positions: 0
    // healthy, 1 off, 2 behind, 3 offline, 4 stalled.
    QSignalSpy changed(&model_, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model_, &QAbstractItemModel::modelReset);
    fleet_.tick();
    EXPECT_EQ(changed.count(), 0) << "nothing changed";

    // Unpacks the top-left and bottom-right cell of one dataChanged signal as row, column, row,
    // column. Equal pairs mean that a single cell was announced.
    const auto range = [&changed](int signal) {
        const QModelIndex from = changed.at(signal).at(0).value<QModelIndex>();
        const QModelIndex to = changed.at(signal).at(1).value<QModelIndex>();
        return std::vector<int>{from.row(), from.column(), to.row(), to.column()};
    };
    setLive(behind_, true, 50, 100, false, 11, 1);  // latency alone
    fleet_.tick();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(range(0), (std::vector<int>{2, FleetTableModel::Latency, 2, FleetTableModel::Latency}));

    changed.clear();
    // Height goes from 90 to 91, the gap from 10 to 9 and the balance from 3 to 4. They arrive as
    // one signal spanning the row from the first changed column to the last, not as one signal per
    // cell.
    setLive(stalled_, true, 91, 100, true, 20, 4);      // height, gap and balance; the state stays stalled
    // Writing the same values again must stay silent: a change is judged by the value, not by the
    // write.
    setLive(healthy_, true, 100, 102, false, 30, 2.5);  // unchanged
    fleet_.tick();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(range(0), (std::vector<int>{4, FleetTableModel::Height, 4, FleetTableModel::Balance}));

    changed.clear();
    setLive(offline_, true, 100, 100, false, 3, 0);  // comes online: status, heights, gap, latency
    fleet_.tick();
    ASSERT_EQ(changed.count(), 1);
    // The balance stays 0, so the span ends at the latency, which went from 0 to 3.
    EXPECT_EQ(range(0), (std::vector<int>{3, FleetTableModel::Status, 3, FleetTableModel::Latency}));
    EXPECT_EQ(reset.count(), 0);

    test::InsertPeer("new", "10.0.0.9:80", false);
    fleet_.tick();
    EXPECT_EQ(reset.count(), 1) << "a new list is a reset";
    EXPECT_EQ(model_.rowCount(), 6);
}

TEST_F(FleetTableTest, CellsReadAsColumnAndValueAndTheSwitchSwitches) {
    // Finds the row by the peer itself, so the checks do not depend on row order. A peer without a
    // row gives an invalid QVariant, whose text is empty, and the comparison fails.
    const auto cell = [this](const std::shared_ptr<Peer>& peer, FleetTableModel::Column column, int role) {
        for (int row = 0; row < model_.rowCount(); ++row) {
            if (model_.stateAt(row)->peer == peer) {
                return model_.index(row, column).data(role);
            }
        }
        return QVariant();
    };
    EXPECT_EQ(cell(healthy_, FleetTableModel::Name, Qt::AccessibleTextRole).toString(),
              QStringLiteral("名称：e-healthy"));
    EXPECT_EQ(cell(stalled_, FleetTableModel::Status, Qt::AccessibleTextRole).toString(), QStringLiteral("状态：停滞"));
    EXPECT_EQ(cell(off_, FleetTableModel::Switch, Qt::AccessibleTextRole).toString(), QStringLiteral("开启：否"));
    EXPECT_EQ(cell(behind_, FleetTableModel::Height, Qt::DisplayRole).toString(), QStringLiteral("50 / 100"));
    EXPECT_EQ(cell(behind_, FleetTableModel::Gap, Qt::DisplayRole).toString(), QStringLiteral("50"));
    EXPECT_EQ(model_.headerData(FleetTableModel::History, Qt::Horizontal).toString(), QStringLiteral("30 分钟"));

    for (int row = 0; row < model_.rowCount(); ++row) {
        if (model_.stateAt(row)->peer == off_) {
            // Ticking the check box goes straight to the peer: the flag is read below without a
            // tick in between. Without a row for off_ this line would not run, and the last check
            // would fail.
            ASSERT_TRUE(model_.setData(model_.index(row, FleetTableModel::Switch), Qt::Checked, Qt::CheckStateRole));
        }
    }
    std::lock_guard lock(registryLock);
    EXPECT_TRUE(off_->Actived);
}

// Runs the whole list page. Tests add peers first, then call build() and tick(), and after that
// use listPage_ and the table on it.
class TablePageTest : public test::PeerPageTest {
protected:
    // Looked up through listPage_ on each call, so it follows when a test points listPage_ at a
    // new page.
    peerui::FleetTableView* view() const { return listPage_->tablePane()->view(); }

    Names tableNames() const {
        Names names;
        for (int row = 0; row < view()->model()->rowCount(); ++row) {
            names.push_back(view()->model()->index(row, FleetTableModel::Name).data().toString().toStdString());
        }
        return names;
    }

    // Peers "p0" … in two groups; every third offline, the rest healthy.
    void fill(int count) {
        addGroup("备用", true);
        for (int i = 0; i < count; ++i) {
            auto peer = addPeer("p" + std::to_string(i),
                                "10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250) + ":80",
                                i % 2 == 0 ? std::string(DefaultGroupName) : std::string("备用"), true);
            setLive(peer, i % 3 != 0, 100, 100, false);
        }
    }
};

TEST_F(TablePageTest, TheViewSwitchIsKeptAndTheStatusLinksFilterBothViews) {
    fill(9);
    build();
    tick();
    EXPECT_FALSE(listPage_->tableShown()) << "the cards stay the default";
    QPushButton* tableButton = listPage_->findChild<QPushButton*>(QStringLiteral("showTable"));
    ASSERT_NE(tableButton, nullptr);
    EXPECT_FALSE(tableButton->accessibleName().isEmpty());
    tableButton->click();
    EXPECT_TRUE(listPage_->tableShown());
    EXPECT_TRUE(view()->isVisible());
    // Saves have to settle before the config file is read, or the text might not hold the new
    // choice yet.
    test::SettleSaves();
    EXPECT_EQ(NodeViewChoice(), std::string("table"));
    EXPECT_NE(test::ReadTextFile(configFile()).find("node_view: \"table\""), std::string::npos);

    peerui::StatusLinks* links = listPage_->statusLinks();
    QPushButton* offline = links->link(NodeStatus::Offline);
    EXPECT_EQ(offline->text(), QStringLiteral("离线 3"));
    EXPECT_EQ(offline->accessibleName(), QStringLiteral("只列出离线 3"));
    offline->click();
    EXPECT_EQ(tableNames(), (Names{"p0", "p3", "p6"}));
    // The link was clicked in the table view; the cards must show the same three peers without a
    // second click.
    listPage_->showTable(false);
    EXPECT_EQ(cardIndexes(), (std::vector<std::string>{"10.1.0.0:80", "10.1.0.3:80", "10.1.0.6:80"}));
    // The filter entry clears both: the text and the link.
    auto* filter = listPage_->findChild<QLineEdit*>(QStringLiteral("peerFilter"));
    filter->setText(QStringLiteral("p6"));
    // Text and link apply together: p6 is one of the three offline peers and the one that matches
    // the text.
    EXPECT_EQ(cardIndexes(), std::vector<std::string>{"10.1.0.6:80"});
    // value(0) gives a null pointer when the entry has no action, where at(0) would be out of
    // range; the assertion after it then reports the failure.
    auto* clear = filter->actions().value(0);
    ASSERT_NE(clear, nullptr);
    clear->trigger();
    EXPECT_EQ(table_->cardCount(), 9);
    EXPECT_FALSE(offline->isChecked());
    EXPECT_EQ(filter->text(), QString());
}

// The cards fill as many columns as the width holds, whole rows per chunk, and go back to one column.
TEST_F(TablePageTest, CardsFlowIntoAsManyColumnsAsTheWidthHolds) {
    fill(30);
    host_.resize(1700, 900);
    container_->resize(1700, 900);  // the page area, which the page fills
    build();
    tick();
    // Columns follow from the laid-out width, which settles while events are processed, so the
    // test waits instead of checking at once.
    ASSERT_TRUE(test::WaitUntil([this] { return table_->columns() == 3; })) << table_->columns();
    const QPoint first = cardOf("10.1.0.0:80").card->pos();
    const QPoint second = cardOf("10.1.0.1:80").card->pos();
    const QPoint fourth = cardOf("10.1.0.3:80").card->pos();
    EXPECT_EQ(first.y(), second.y()) << "side by side";
    EXPECT_GT(second.x(), first.x());
    EXPECT_EQ(fourth.x(), first.x()) << "the fourth card starts the second row";
    EXPECT_GT(fourth.y(), first.y());
    container_->resize(700, 900);
    ASSERT_TRUE(test::WaitUntil([this] { return table_->columns() == 1; })) << table_->columns();
    // A column count of 1 does not prove that the cards have moved yet, so their positions are
    // waited for separately.
    ASSERT_TRUE(test::WaitUntil(
        [this] { return cardOf("10.1.0.1:80").card->pos().y() > cardOf("10.1.0.0:80").card->pos().y(); }));
    EXPECT_EQ(cardOf("10.1.0.1:80").card->pos().x(), cardOf("10.1.0.0:80").card->pos().x());
}

TEST_F(TablePageTest, EnterOpensTheDetailPageAndBackComesToTheSameSortSelectionAndRow) {
    fill(60);
    build();
    tick();
    listPage_->showTable(true);
    view()->sortByColumn(FleetTableModel::Status, Qt::AscendingOrder);
    // Offline peers sort first, and p0 is the first of them in the registry.
    EXPECT_EQ(tableNames().front(), "p0");
    // Selects two rows and makes the second one current. Enter acts on the current row, and both
    // facts must survive the round trip.
    view()->selectIndexes({"10.1.0.40:80", "10.1.0.41:80"}, "10.1.0.41:80");
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_Return);
    QPushButton* back = test::WaitUntil([this] { return container_->page()->findChild<QPushButton*>("backButton"); })
                            ? container_->page()->findChild<QPushButton*>(QStringLiteral("backButton"))
                            : nullptr;
    ASSERT_NE(back, nullptr) << "the detail page is open";
    back->click();
    ASSERT_TRUE(test::WaitUntil([this] { return container_->page()->findChild<peerui::FleetTableView*>(); }));
    // The container now shows a list page again, and listPage_ must be taken from it, since view()
    // reads the table through that pointer.
    listPage_ = qobject_cast<peerui::PeerListPage*>(container_->page());
    ASSERT_NE(listPage_, nullptr);
    EXPECT_TRUE(listPage_->tableShown());
    EXPECT_EQ(view()->horizontalHeader()->sortIndicatorSection(), FleetTableModel::Status);
    EXPECT_EQ(view()->selectedPeerIndexes(), (std::vector<std::string>{"10.1.0.40:80", "10.1.0.41:80"}));
    EXPECT_EQ(view()->currentPeerIndex(), "10.1.0.41:80");
    EXPECT_EQ(tableNames().front(), "p0");
}

TEST_F(TablePageTest, ASelectionOfAThousandIsSwitchedMovedAndRemovedAtOnce) {
    fill(1000);
    {
        std::lock_guard lock(registryLock);
        // Stores the thousand peers up front, before the save counter is read.
        ASSERT_TRUE(nodeManagement.Save());
    }
    build();
    tick();
    listPage_->showTable(true);
    peerui::FleetTablePane* pane = listPage_->tablePane();
    auto* off = pane->findChild<QPushButton*>(QStringLiteral("switchSelectedOff"));
    EXPECT_FALSE(off->isEnabled()) << "nothing selected";
    pane->selectAllButton()->click();
    EXPECT_EQ(view()->selectedPeerIndexes().size(), 1000u);
    ASSERT_TRUE(off->isEnabled());
    test::SettleSaves();  // the view's choice, stored when the table came
    const uint64_t saves = CommittedSaves();
    // Switching acts at once, with no dialog, and reaches the peers' own flags before click()
    // returns.
    off->click();
    {
        std::lock_guard lock(registryLock);
        for (const auto& peer : nodeManagement.PeerList) {
            // A fatal assertion ends the test at the first wrong peer, instead of printing up to a
            // thousand failures.
            ASSERT_FALSE(peer->Actived) << peer->Name;
        }
    }
    EXPECT_EQ(CommittedSaves(), saves) << "switching is not saved";

    pane->findChild<QPushButton*>(QStringLiteral("moveSelected"))->click();
    // click() returns while the dialog is still open, so the test can find it among the top-level
    // windows and operate it.
    auto* move = test::FindTopLevel<QDialog>(QStringLiteral("moveToGroupDialog"));
    ASSERT_NE(move, nullptr);
    auto* group = move->findChild<Select*>(QString::fromLatin1(peerui::MoveGroupSelect));
    ASSERT_NE(group, nullptr);
    // The odd-numbered peers are in this group already, so the selection mixes peers that move
    // with peers that stay.
    group->setSelectedValue(QStringLiteral("备用"));
    test::DialogButton(move, QStringLiteral("移动"))->click();
    test::SettleSaves();
    EXPECT_EQ(CommittedSaves(), saves + 1) << "one save for the thousand";
    {
        std::lock_guard lock(registryLock);
        for (const auto& peer : nodeManagement.PeerList) {
            ASSERT_EQ(peer->Group, "备用") << peer->Name;
        }
    }
    EXPECT_EQ(view()->selectedPeerIndexes().size(), 1000u) << "the selection outlives the new list";

    pane->findChild<QPushButton*>(QStringLiteral("removeSelected"))->click();
    auto* confirm = test::FindTopLevel<QDialog>(QStringLiteral("confirmation"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(test::DialogMessage(confirm), QStringLiteral("确定移除选中的 1000 个节点?"));
    test::DialogButton(confirm, QStringLiteral("确定"))->click();
    // Removal may finish after the click returns, so the test waits up to ten seconds for the
    // registry to empty.
    ASSERT_TRUE(test::WaitUntil([] { return peerCount() == 0; }, 10000));
    test::SettleSaves();
    // Two saves since the baseline: one for the move and one for removing all thousand.
    EXPECT_EQ(CommittedSaves(), saves + 2);
    // The closing quote is part of the search, so it looks for a quoted value ending in p1 and not
    // for p10 or p100.
    EXPECT_EQ(test::ReadTextFile(configFile()).find("p1\""), std::string::npos);
}

}  // namespace
}  // namespace stakeboard::ui
