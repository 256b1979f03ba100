#pragma once

#include <QStyledItemDelegate>
#include <QTableView>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/records.h"

namespace stakeboard::ui {
class FleetModel;
class FleetTableModel;
class ListedPeers;
class ListedTableProxy;
}  // namespace stakeboard::ui

namespace stakeboard::ui::peerui {

// Paints the history column's cells: the peer's last 30 minutes as a card's sparkline does. GUI thread.
class SparklineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The node page's table view: the listed peers (FleetTableModel through ListedTableProxy), sorted by a click
// on a heading, rows selected with Shift and Ctrl; double-click or Enter on a row asks to open its peer. A
// screen reader reads each cell as "column: value" (the model's accessible text). Rows are one line high,
// so a 1080-pixel screen shows more than 30. GUI thread only; the models belong to it.
class FleetTableView : public QTableView {
    Q_OBJECT
public:
    FleetTableView(FleetModel& fleet, const ListedPeers& listed, QWidget* parent = nullptr);

    FleetTableModel* tableModel() const { return model_; }
    ListedTableProxy* proxy() const { return proxy_; }

    // The listed peers' filter changed: the rows follow.
    void refilter();
    // The peers of the selected rows (their records and indexes), in the shown order.
    std::vector<std::shared_ptr<Peer>> selectedPeers() const;
    std::vector<std::string> selectedPeerIndexes() const;
    // The shown rows that are selected, ascending: one pass over the selection's ranges (QItemSelectionModel's
    // selectedRows asks every range about every row, quadratic for a selection of thousands of rows).
    std::vector<int> selectedRows() const;
    // The indexes of every row shown, in the shown order.
    std::vector<std::string> shownIndexes() const;
    // Selects the rows of the peers under `indexes` that are shown (the others are passed over); `current`
    // becomes the current row when it is shown, and is scrolled to when `scroll` is set. The selection is kept
    // this way by index across a new list (the model's reset), without scrolling.
    void selectIndexes(const std::vector<std::string>& indexes, const std::string& current, bool scroll = true);
    // The peer of the current row's index, or "".
    std::string currentPeerIndex() const;
    // Repaints the history column when the history has sampled since the last call. Run by each tick.
    void refreshHistory();

signals:
    // Double-click or Enter on a row.
    void openRequested(const std::shared_ptr<Peer>& peer);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void open(const QModelIndex& index);

    FleetTableModel* model_;
    ListedTableProxy* proxy_;
    uint64_t historyPasses_ = 0;
    std::vector<std::string> keptSelection_;  // across a reset of the model
    std::string keptCurrent_;
};

}  // namespace stakeboard::ui::peerui
