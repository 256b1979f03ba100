#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "core/records.h"
#include "ui/models/listed_peers.h"
#include "ui/pages/peer_table.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace stakeboard::ui {
class FleetModel;
struct PeerState;
}  // namespace stakeboard::ui

namespace stakeboard::ui::peerui {

// What the node page keeps while the operator visits a node's detail page: the filter and how far the
// cards were scrolled. Owned by the window.
struct NodePageState {
    QString filter;
    int scroll = 0;
    std::optional<NodeStatus> status;  // the summary link chosen, if any
    bool table = false;                // the table on screen instead of the cards
    // The table: its sort (column -1 for the registry's order), the selected peers, the current one and how
    // far it was scrolled, so that 返回 from a detail page comes back to the same place.
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    std::vector<std::string> selected;
    std::string current;
    int tableScroll = 0;
};

// The figures of the listed peers (kept with the listed peers in the models).
using ui::FleetSummary;
// The figures of the peers `table` lists, as `fleet` last saw them.
FleetSummary SummarizeListed(const FleetModel& fleet, const PeerTable& table);
// "显示 120 · 开启 118 · 在线 115 · 落后 3 · 停滞 1 · 总余额 1234.5"
QString FleetSummaryText(const FleetSummary& summary);

class FleetTablePane;
class StatusLinks;

// The node page: a toolbar (group chooser, filter, bulk switches, import, export, add button), the view switch
// ("卡片 / 表格", kept in configure.yaml as `node_view`), the summary line with its counts as status links,
// and either one card per listed peer (ListedPeers: PeerList order, groups shown, narrowed by the filter and
// the status link), flowing into as many columns as the width allows, or the table of the same peers with its
// selection bar. Both follow the fleet model: a tick's "peers changed" updates the cards made of those peers
// and the table's changed cells; "list changed" lists the peers again. GUI thread only.
class PeerListPage : public QWidget {
    Q_OBJECT
public:
    // `openDetail` opens a peer's detail page (the window replaces this page).
    PeerListPage(FleetModel& fleet, NodePageState& state, QWidget* window,
                 std::function<void(const std::shared_ptr<Peer>&)> openDetail, QWidget* parent = nullptr);

    PeerTable* table() const { return table_; }
    QLabel* summaryLabel() const { return summary_; }
    FleetTablePane* tablePane() const { return tablePane_; }
    StatusLinks* statusLinks() const { return links_; }
    // Shows the table (or the cards) and stores the choice through the save queue.
    void showTable(bool table);
    bool tableShown() const { return state_.table; }
    // Lists only the peers in `status` (a summary link), or every state.
    void filterStatus(std::optional<NodeStatus> status);

    // Lists the peers again from the registry and rebuilds every card (after a save of the page's own).
    void rebuild();
    // Switches every listed peer on (or off), as the cards' switches do, skipping peers being removed; the
    // cards made so far and the summary follow at once.
    void switchListed(bool on);
    // Brings the summary line (and its open-files tooltip) up to date with the fleet model. Run by each tick.
    void updateSummary();

private:
    QWidget* makeToolbar();
    QWidget* makeViewBar();
    void restoreTable();
    void keepTableState();
    void showGroupChooser();
    void filterChanged(const QString& text);
    void relist(bool always);
    PeerCard makeCard(const std::shared_ptr<Peer>& peer, const std::string& index);
    void connectCard(const PeerCard& card, const std::shared_ptr<Peer>& peer);
    void updateCards(const std::vector<size_t>& positions);
    void updateCard(const PeerState& state);
    void restoreScroll(QScrollArea* scroll);

    FleetModel& fleet_;
    NodePageState& state_;
    QPointer<QWidget> window_;
    std::function<void(const std::shared_ptr<Peer>&)> openDetail_;
    PeerTable* table_;
    QLabel* summary_;
    QLineEdit* filter_ = nullptr;
    QAction* clearFilter_ = nullptr;
    QStackedWidget* views_ = nullptr;
    QScrollArea* cards_ = nullptr;
    FleetTablePane* tablePane_ = nullptr;
    StatusLinks* links_ = nullptr;
    QPushButton* cardsButton_ = nullptr;
    QPushButton* tableButton_ = nullptr;
    QPushButton* importButton_ = nullptr;  // made with the toolbar, laid out beside the status links
    QPushButton* exportButton_ = nullptr;
    ListedPeers listed_;
    std::vector<std::string> groupNames_;  // the groups when the page was built: those the chooser offers
    bool rebuilding_ = false;
};

}  // namespace stakeboard::ui::peerui
