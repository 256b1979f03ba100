/*
 * Shows the listed peers as a sortable table that remembers rows by peer index, not by position.
 * Data runs from FleetTableModel through ListedTableProxy to the view, so row numbers here are the
 * proxy's and are mapped to the source before the model is asked for a state. The selection and
 * the current row are saved as indexes just before the proxy resets and are looked up again after
 * it. Sparklines are drawn from the shared peer history instead of model data, so refreshHistory
 * has to ask for their repaint.
 */
#include "ui/pages/fleet_table_view.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

#include <unordered_set>

#include "poll/peer_history.h"
#include "ui/models/fleet_table_model.h"
#include "ui/models/listed_peers.h"
#include "ui/widgets/sparkline.h"

namespace stakeboard::ui::peerui {

void SparklineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    plain.text.clear();
    QStyledItemDelegate::paint(painter, plain, index);  // the background and the selection
    // The cell supplies only the peer's index, which is the key into the shared history. The
    // drawing area is the cell less 2 pixels on each side: a cell of 180 by 24 leaves 176 by 20.
    const std::string peer = index.data(FleetTableModel::IndexRole).toString().toStdString();
    PaintSparkline(*painter, QRectF(option.rect).adjusted(2, 2, -2, -2), peer::FleetHistory().Snapshot(peer));
}

QSize SparklineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    // Only the height follows the base delegate; the width is a constant, whatever the cell holds.
    return {140, base.height()};
}

FleetTableView::FleetTableView(FleetModel& fleet, const ListedPeers& listed, QWidget* parent)
    : QTableView(parent), model_(new FleetTableModel(fleet, this)), proxy_(new ListedTableProxy(listed, this)) {
    setObjectName(QStringLiteral("fleetTable"));
    setAccessibleName(tr("节点表格"));
    proxy_->setSourceModel(model_);
    // Has to come before the column widths and the Name column's resize mode below: the header has
    // no sections to apply them to until a model supplies columns. It also creates the selection
    // model.
    setModel(proxy_);
    setItemDelegateForColumn(FleetTableModel::History, new SparklineDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Turning sorting on sorts at once by the header's current section, so the call with column -1
    // has to follow it to undo that.
    setSortingEnabled(true);
    sortByColumn(-1, Qt::AscendingOrder);  // the registry's order until a heading is clicked
    setWordWrap(false);
    setAlternatingRowColors(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setHighlightSections(false);
    // One width per column, in the order of the model's columns. A column added to the model
    // without an entry here would get width 0.
    const int widths[FleetTableModel::ColumnCount] = {150, 90, 150, 46, 60, 150, 50, 70, 130, 120, 180};
    for (int column = 0; column < FleetTableModel::ColumnCount; ++column) {
        setColumnWidth(column, widths[column]);
    }
    // Extra width goes to the names, the history keeps a card's sparkline width.
    horizontalHeader()->setSectionResizeMode(FleetTableModel::Name, QHeaderView::Stretch);
    connect(this, &QTableView::doubleClicked, this, &FleetTableView::open);
    // The indexes have to be read before the reset, while the old rows and their selection still
    // exist.
    connect(proxy_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        keptSelection_ = selectedPeerIndexes();
        keptCurrent_ = currentPeerIndex();
    });
    // Connected after setModel, so the selection model has already cleared itself when this runs
    // and does not wipe the restored rows. Peers that are no longer shown drop out of the
    // selection.
    connect(proxy_, &QAbstractItemModel::modelReset, this, [this] {
        if (!keptSelection_.empty() || !keptCurrent_.empty()) {
            selectIndexes(keptSelection_, keptCurrent_, false);
        }
    });
}

void FleetTableView::refilter() {
    proxy_->refilter();
}

void FleetTableView::open(const QModelIndex& index) {
    if (!index.isValid()) {
        return;
    }
    // Sorting and filtering make the shown row differ from the model's row, so without the mapping
    // another peer would open. A row without a state emits nothing.
    if (const PeerState* state = model_->stateAt(proxy_->mapToSource(index).row())) {
        emit openRequested(state->peer);
    }
}

void FleetTableView::keyPressEvent(QKeyEvent* event) {
    // Enter with no current row goes on to the base class, like the other keys.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        open(currentIndex());
        return;
    }
    QTableView::keyPressEvent(event);
}

std::vector<int> FleetTableView::selectedRows() const {
    // One flag per shown row, so ranges that overlap or come out of order still give each row
    // once, ascending. With 8 rows and the ranges 4-6, 1-2 and 5-5 the result is 1, 2, 4, 5, 6.
    // The bounds on `row` keep the writes inside the vector.
    std::vector<char> chosen(static_cast<size_t>(std::max(proxy_->rowCount(), 0)), 0);
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int row = std::max(range.top(), 0); row <= range.bottom() && row < proxy_->rowCount(); ++row) {
            chosen[static_cast<size_t>(row)] = 1;
        }
    }
    std::vector<int> rows;
    for (size_t row = 0; row < chosen.size(); ++row) {
        if (chosen[row] != 0) {
            rows.push_back(static_cast<int>(row));
        }
    }
    return rows;
}

std::vector<std::shared_ptr<Peer>> FleetTableView::selectedPeers() const {
    std::vector<std::shared_ptr<Peer>> peers;
    for (const int row : selectedRows()) {
        // A row without a state is skipped, so this list can be shorter than selectedRows, whereas
        // selectedPeerIndexes has an entry for each selected row.
        if (const PeerState* state = model_->stateAt(proxy_->mapToSource(proxy_->index(row, 0)).row())) {
            peers.push_back(state->peer);
        }
    }
    return peers;
}

std::vector<std::string> FleetTableView::selectedPeerIndexes() const {
    std::vector<std::string> indexes;
    for (const int row : selectedRows()) {
        indexes.push_back(proxy_->index(row, 0).data(FleetTableModel::IndexRole).toString().toStdString());
    }
    return indexes;
}

std::vector<std::string> FleetTableView::shownIndexes() const {
    std::vector<std::string> indexes;
    indexes.reserve(static_cast<size_t>(proxy_->rowCount()));
    for (int row = 0; row < proxy_->rowCount(); ++row) {
        indexes.push_back(proxy_->index(row, 0).data(FleetTableModel::IndexRole).toString().toStdString());
    }
    return indexes;
}

void FleetTableView::selectIndexes(const std::vector<std::string>& indexes, const std::string& current, bool scroll) {
    const std::unordered_set<std::string> wanted(indexes.begin(), indexes.end());
    QItemSelection selection;
    QModelIndex currentRow;
    int runStart = -1;  // neighbouring rows go in as one range
    // Ends the open run at row `end` and adds it as one range over all columns; does nothing when
    // no run is open. With five rows of which 1, 2 and 4 are wanted, the ranges are 1-2 and 4-4,
    // which keeps the selection small when thousands of neighbouring rows are chosen.
    const auto close = [&](int end) {
        if (runStart >= 0) {
            selection.select(proxy_->index(runStart, 0), proxy_->index(end, FleetTableModel::ColumnCount - 1));
            runStart = -1;
        }
    };
    for (int row = 0; row < proxy_->rowCount(); ++row) {
        const QModelIndex first = proxy_->index(row, 0);
        const std::string index = first.data(FleetTableModel::IndexRole).toString().toStdString();
        if (wanted.contains(index)) {
            runStart = runStart < 0 ? row : runStart;
        } else {
            close(row - 1);
        }
        if (!current.empty() && index == current) {
            currentRow = first;
        }
    }
    // A run that reaches the last row meets no unwanted row to end it, so it is closed here. With
    // no rows at all there is no open run and nothing is added.
    close(proxy_->rowCount() - 1);
    // Replaces the old selection in one step; when none of the indexes is shown, this clears it.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (currentRow.isValid()) {
        // NoUpdate moves the current row and leaves the selection as just set. The view's own
        // setCurrentIndex would apply the selection mode and could reduce the selection to this
        // one row.
        selectionModel()->setCurrentIndex(currentRow, QItemSelectionModel::NoUpdate);
        if (scroll) {
            scrollTo(currentRow, QAbstractItemView::PositionAtCenter);
        }
    }
}

std::string FleetTableView::currentPeerIndex() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.data(FleetTableModel::IndexRole).toString().toStdString() : std::string();
}

void FleetTableView::refreshHistory() {
    // The pass counter tells whether anything was sampled since the last call, so a call without
    // new samples costs one comparison.
    const uint64_t passes = peer::FleetHistory().Passes();
    if (passes == historyPasses_) {
        return;
    }
    historyPasses_ = passes;
    // The position is in viewport coordinates and so takes horizontal scrolling into account. Only
    // this column's strip is scheduled for repainting, and no model signal is needed.
    const int x = columnViewportPosition(FleetTableModel::History);
    viewport()->update(QRect(x, 0, columnWidth(FleetTableModel::History), viewport()->height()));
}

}  // namespace stakeboard::ui::peerui
