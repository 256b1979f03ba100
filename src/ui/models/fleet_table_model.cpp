/*
 * Presents the fleet snapshot as table cells and orders its rows. Cells are formed on demand from
 * `fleet_->peers()`, while `announced_` holds the values last told to the views and serves to find
 * the columns that moved. The constructor connects to the fleet model and fills the rows itself;
 * after that, changes arrive through `peersChanged` or `listChanged`. An edit goes the same round:
 * `setData` switches the peer and reloads the fleet model, whose signal then brings the new value
 * back. The proxy filters by row position and compares the `SortRole` values, so position in the
 * fleet list has to equal the source row.
 */
#include "ui/models/fleet_table_model.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

#include "ui/helpers/formatters.h"
#include "ui/models/listed_peers.h"
#include "ui/models/node_status.h"

namespace stakeboard::ui {

namespace {

QColor statusColour(NodeStatus status) {
    switch (status) {
    case NodeStatus::Offline:
        return colours::Red;
    case NodeStatus::Stalled:
        return colours::Orange;
    case NodeStatus::Behind:
        return colours::Crimson;
    case NodeStatus::Healthy:
        return colours::Green;
    case NodeStatus::SwitchedOff:
        return colours::Gray;
    }
    // Reached only with a value that no case names; the invalid QColor sets no colour.
    return {};
}

// Blocks the peer is behind the highest block; 0 while either is unknown.
qlonglong gapOf(const PeerState& state) {
    // Zero stands for unknown here. Without this test a peer at 0 under a highest block of 1000
    // would count as 1000 blocks behind.
    if (state.height == 0 || state.highest == 0) {
        return 0;
    }
    // Both heights become signed before the subtraction, so a peer ahead of the highest block
    // gives a small negative number (105 against 100 gives -5) rather than wrapping to a huge one.
    return static_cast<qlonglong>(state.highest) - static_cast<qlonglong>(state.height);
}

// Sort key of the roles column. Different mixes can tie: 1+0+2 and 0+3+0 both give 3, and the
// proxy then falls back to the registry's order.
int roleTotal(const RoleCounts& roles) {
    return roles[0] + roles[1] + roles[2];
}

// Whether `column` shows something else for `now` than for `before`.
bool columnMoved(FleetTableModel::Column column, const PeerState& before, const PeerState& now) {
    // A case has to compare each field that the column's text or colour is formed from; one left
    // out would leave the old cell on screen.
    switch (column) {
    case FleetTableModel::Name:
    case FleetTableModel::Group:
    case FleetTableModel::Address:
    case FleetTableModel::History:
    case FleetTableModel::ColumnCount:
        return false;  // identity moves the list; the history repaints on its own
    case FleetTableModel::Switch:
        return before.actived != now.actived;
    case FleetTableModel::Status:
        return StatusOf(before) != StatusOf(now);
    case FleetTableModel::Height:
        // `actived` is not part of the text, but `BlockHeightText` takes it to choose the colour.
        return before.height != now.height || before.highest != now.highest || before.actived != now.actived;
    case FleetTableModel::Gap:
        return gapOf(before) != gapOf(now);
    case FleetTableModel::Latency:
        return before.latencyMs != now.latencyMs || before.actived != now.actived || before.online != now.online;
    case FleetTableModel::Balance:
        return before.totalBalance != now.totalBalance;
    case FleetTableModel::Roles:
        return before.roles != now.roles;
    }
    return false;
}

// The shown values of `state`, without its identity.
PeerState shownOf(const PeerState& state) {
    // A field that `columnMoved` compares must be copied here too, or its default would be held
    // against the live value and the column would look moved again and again. `peer` stays null,
    // so these copies take no share in owning the record.
    PeerState shown;
    shown.actived = state.actived;
    shown.online = state.online;
    shown.stalled = state.stalled;
    shown.latencyMs = state.latencyMs;
    shown.height = state.height;
    shown.highest = state.highest;
    shown.totalBalance = state.totalBalance;
    shown.roles = state.roles;
    return shown;
}

}  // namespace

FleetTableModel::FleetTableModel(FleetModel& fleet, QObject* parent) : QAbstractTableModel(parent), fleet_(&fleet) {
    connect(fleet_, &FleetModel::peersChanged, this, &FleetTableModel::peersChanged);
    connect(fleet_, &FleetModel::listChanged, this, &FleetTableModel::listChanged);
    // The signals report later changes only, so the peers the fleet model already holds are loaded
    // by hand.
    listChanged();
}

// Counts `announced_`, not the fleet's list: the fleet model may already hold a new list before it
// announces it, and views must see the count change only inside a reset. A valid parent has no
// rows because the table is flat.
int FleetTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(announced_.size());
}

int FleetTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// Checked against both lists, since the fleet's may already be shorter than the one last
// announced. The pointer leads into the fleet model's own vector: use it at once and don't keep it
// across a tick or reload.
const PeerState* FleetTableModel::stateAt(int row) const {
    if (!fleet_ || row < 0 || static_cast<size_t>(row) >= announced_.size() ||
        static_cast<size_t>(row) >= fleet_->peers().size()) {
        return nullptr;
    }
    return &fleet_->peers()[static_cast<size_t>(row)];
}

QString FleetTableModel::columnTitle(Column column) {
    switch (column) {
    case Name:
        return QCoreApplication::translate("FleetTable", "名称");
    case Group:
        return QCoreApplication::translate("FleetTable", "分组");
    case Address:
        return QCoreApplication::translate("FleetTable", "地址");
    case Switch:
        return QCoreApplication::translate("FleetTable", "开启");
    case Status:
        return QCoreApplication::translate("FleetTable", "状态");
    case Height:
        return QCoreApplication::translate("FleetTable", "高度 / 最高");
    case Gap:
        return QCoreApplication::translate("FleetTable", "差距");
    case Latency:
        return QCoreApplication::translate("FleetTable", "延迟");
    case Balance:
        return QCoreApplication::translate("FleetTable", "余额");
    case Roles:
        return QCoreApplication::translate("FleetTable", "角色");
    case History:
        return QCoreApplication::translate("FleetTable", "30 分钟");
    case ColumnCount:
        break;
    }
    return {};
}

// Gives words for every real column, also for Switch and History, whose cells show no text: the
// accessible text is built from this too.
QVariant FleetTableModel::display(const PeerState& state, Column column) const {
    switch (column) {
    case Name:
        return QString::fromStdString(state.name);
    case Group:
        return GroupNameText(state.group);
    case Address:
        return QString::fromStdString(state.endpoint);
    case Switch:
        return state.actived ? QCoreApplication::translate("FleetTable", "是")
                             : QCoreApplication::translate("FleetTable", "否");
    case Status:
        return NodeStatusText(StatusOf(state));
    case Height:
        return QStringLiteral("%1 / %2").arg(QString::number(state.height), QString::number(state.highest));
    case Gap:
        // `gapOf` returns 0 for an unknown height as well as for a peer level with the highest
        // block; a blank cell tells the first from the second.
        return state.height == 0 || state.highest == 0 ? QString() : QString::number(gapOf(state));
    case Latency:
        return NetworkTextStr(state.latencyMs, state.actived, state.online).text.trimmed();
    case Balance:
        return AmountText(state.totalBalance);
    case Roles:
        return roleCountText(state.roles).trimmed();
    case History:
        return QCoreApplication::translate("FleetTable", "最近 30 分钟的延迟");
    case ColumnCount:
        break;
    }
    return {};
}

// Numbers are returned as numbers, because as texts "10" would sort before "9".
QVariant FleetTableModel::sortValue(const PeerState& state, Column column) const {
    switch (column) {
    case Switch:
        return state.actived ? 1 : 0;
    case Status:
    case History:
        return StatusRank(StatusOf(state));
    case Height:
        return static_cast<qulonglong>(state.height);
    case Gap:
        return gapOf(state);
    case Latency:
        // Unmeasured and offline sort after every measured time.
        return state.actived && state.online && state.latencyMs > 0 ? static_cast<qlonglong>(state.latencyMs)
                                                                    : std::numeric_limits<qlonglong>::max();
    case Balance:
        return state.totalBalance;
    case Roles:
        return roleTotal(state.roles);
    case Name:
    case Group:
    case Address:
    case ColumnCount:
        // These columns sort by the text they show, so a group is placed by its `GroupNameText`
        // wording.
        return display(state, column);
    }
    return {};
}

QVariant FleetTableModel::data(const QModelIndex& index, int role) const {
    const PeerState* state = index.isValid() ? stateAt(index.row()) : nullptr;
    if (state == nullptr || index.column() >= ColumnCount) {
        return {};
    }
    const auto column = static_cast<Column>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        // The switch is drawn as a check box through `CheckStateRole`, so a text here would repeat
        // it beside the box.
        return column == Switch || column == History ? QVariant() : display(*state, column);
    case Qt::CheckStateRole:
        // Other columns must return an invalid QVariant: a delegate draws a check box wherever
        // this role holds a value.
        return column == Switch ? QVariant(state->actived ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::ForegroundRole:
        if (column == Status) {
            return statusColour(StatusOf(*state));
        }
        if (column == Height) {
            return BlockHeightText(state->height, state->highest, state->actived).colour;
        }
        return column == Latency ? QVariant(NetworkTextStr(state->latencyMs, state->actived, state->online).colour)
                                 : QVariant();
    case Qt::TextAlignmentRole:
        // Relies on the order of the enum: Height, Gap, Latency and Balance stand side by side. A
        // column inserted between them becomes right-aligned as well.
        return column >= Height && column <= Balance ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::AccessibleTextRole:
        //: how a screen reader reads a cell: %1 the column's heading, %2 the cell's value
        return QCoreApplication::translate("FleetTable", "%1：%2")
            .arg(columnTitle(column), display(*state, column).toString());
    case Qt::ToolTipRole:
        return column == Name || column == Address ? display(*state, column) : QVariant();
    case SortRole:
        return sortValue(*state, column);
    case IndexRole:
        return QString::fromStdString(state->index);
    default:
        return {};
    }
}

QVariant FleetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The range is tested before `section` is cast to a column below. Vertical headers get no text
    // from here.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return columnTitle(static_cast<Column>(section));
    }
    return {};
}

Qt::ItemFlags FleetTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == Switch) {
        // Without this flag the delegate ignores clicks on the box and `setData` is not reached
        // from it.
        flags |= Qt::ItemIsUserCheckable;
    }
    return flags;
}

bool FleetTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const PeerState* state = index.isValid() ? stateAt(index.row()) : nullptr;
    if (state == nullptr || index.column() != Switch || role != Qt::CheckStateRole) {
        return false;
    }
    // Only `Qt::Checked` switches on; any other value switches off. This has to come before the
    // reload, which would otherwise read the old state, and `state` must not be used after the
    // reload, as the vector it points into may have been refilled.
    fleet_->setSwitched(state->peer, value.toInt() == Qt::Checked);
    fleet_->reload();  // the row follows at once, through the announcement
    return true;
}

// On entry the fleet model already holds the new values and `announced_` still the old ones; the
// loop compares the two and then brings `announced_` up to date row by row.
void FleetTableModel::peersChanged(const std::vector<size_t>& positions) {
    const std::vector<PeerState>& peers = fleet_->peers();
    // Neighbouring rows whose same columns moved go out as one rectangle: every cell in it changed, and the
    // sort proxy re-sorts a rectangle in one pass where it would re-sort row by row, each pass over all rows
    // (a thousand peers switched at once, or an outage, would cost a thousand passes).
    int runFirst = -1;
    int runLast = -1;
    int runFrom = 0;
    int runTo = -1;
    // Sends the open run, if there is one, and closes it; `runFirst` at -1 means that none is
    // open, so an extra call does nothing.
    const auto flush = [&] {
        if (runFirst >= 0) {
            emit dataChanged(index(runFirst, runFrom), index(runLast, runTo));
        }
        runFirst = -1;
    };
    for (const size_t position : positions) {
        if (position >= announced_.size() || position >= peers.size()) {
            continue;
        }
        // The starting values mean "nothing moved": `to` stays -1 unless a column differs. The
        // span reaches from the first moved column to the last, so Height (5) and Latency (7) give
        // 5 to 7 and take Gap (6) along.
        int from = ColumnCount;
        int to = -1;
        for (int column = 0; column < ColumnCount; ++column) {
            if (columnMoved(static_cast<Column>(column), announced_[position], peers[position])) {
                from = std::min(from, column);
                to = column;
            }
        }
        // Stored before the early exit below: a flag such as `stalled` can change without moving a
        // column, and the next comparison has to start from it.
        announced_[position] = shownOf(peers[position]);
        // A peer can be announced for a value that has no column here, such as its silence.
        if (to < 0) {
            continue;
        }
        const int row = static_cast<int>(position);
        // Rows 3, 4 and 5 with only Latency moved become one signal for rows 3 to 5, column 7; a
        // following row 7 starts a new run. This needs the positions in ascending order, as the
        // fleet model promises.
        if (runFirst >= 0 && row == runLast + 1 && from == runFrom && to == runTo) {
            runLast = row;
            continue;
        }
        flush();
        runFirst = runLast = row;
        runFrom = from;
        runTo = to;
    }
    // The last run has no successor to push it out of the loop.
    flush();
}

void FleetTableModel::listChanged() {
    // Views drop their indexes and selection on a reset, and the proxy filters and sorts anew, so
    // this is kept for real changes of the list.
    beginResetModel();
    announced_.clear();
    announced_.reserve(fleet_->peers().size());
    for (const PeerState& state : fleet_->peers()) {
        announced_.push_back(shownOf(state));
    }
    endResetModel();
}

ListedTableProxy::ListedTableProxy(const ListedPeers& listed, QObject* parent)
    : QSortFilterProxyModel(parent), listed_(listed) {
    setSortRole(FleetTableModel::SortRole);
    // Makes the proxy sort and filter again on the source's `dataChanged`; a change inside
    // `listed_` sends no such signal and needs `refilter`.
    setDynamicSortFilter(true);
    setSortLocaleAware(true);
}

bool ListedTableProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    // The source row is also the peer's place in `FleetModel::peers()`, which is why it can be
    // passed on as a position.
    return sourceRow >= 0 && listed_.accepts(static_cast<size_t>(sourceRow));
}

// For a descending sort Qt asks with the two sides swapped, so the tie rule at the end is swapped
// as well: rows 2 and 5 with equal values keep 2 before 5 in both directions.
bool ListedTableProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const QVariant a = left.data(FleetTableModel::SortRole);
    const QVariant b = right.data(FleetTableModel::SortRole);
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less || order == QPartialOrdering::Greater) {
        if (a.typeId() == QMetaType::QString) {
            // For texts the comparison above only tells that they differ; which goes first is left
            // to the locale's collation.
            return QString::localeAwareCompare(a.toString(), b.toString()) < 0;
        }
        return order == QPartialOrdering::Less;
    }
    // The registry's order among equals, whichever way the column sorts.
    return sortOrder() == Qt::AscendingOrder ? left.row() < right.row() : left.row() > right.row();
}

}  // namespace stakeboard::ui
