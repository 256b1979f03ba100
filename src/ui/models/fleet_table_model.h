#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QSortFilterProxyModel>

#include <string>
#include <vector>

#include "ui/models/fleet_model.h"

namespace stakeboard::ui {

class ListedPeers;

// The node page's table: one row per peer of the fleet model, in its order, one column per shown value. It
// follows the fleet model's announcements: a tick's changed peers become `dataChanged` for exactly the
// columns whose values differ (a row whose latency alone moved repaints its latency cell, nothing else; next
// rows whose same columns moved share one signal), a new list a model reset. The snapshot itself stays the fleet
// model's; this model keeps only the last values it announced per row, to tell which columns moved. GUI thread only;
// must not outlive the fleet model.
class FleetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // No default in switches over it, so that the compiler names a column a switch misses.
    enum Column { Name, Group, Address, Switch, Status, Height, Gap, Latency, Balance, Roles, History, ColumnCount };
    // The value a column sorts by: a number where the column shows one, the status's rank, a text otherwise.
    static constexpr int SortRole = Qt::UserRole + 1;
    // The peer's index (its key in the registry), as a QString.
    static constexpr int IndexRole = Qt::UserRole + 2;

    explicit FleetTableModel(FleetModel& fleet, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The switch column's check box switches the peer's polling (FleetModel::setSwitched); nothing else edits.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The peer of `row`, as of the fleet model's last tick; null past the end.
    const PeerState* stateAt(int row) const;
    // A column's heading ("名称", "状态", …), in the window's language.
    static QString columnTitle(Column column);

private:
    void peersChanged(const std::vector<size_t>& positions);
    void listChanged();
    QVariant display(const PeerState& state, Column column) const;
    QVariant sortValue(const PeerState& state, Column column) const;

    // Held weakly: a page torn down after the window's fleet model (a hidden table asked for its selection on
    // the way) finds no rows rather than a dangling model.
    QPointer<FleetModel> fleet_;
    std::vector<PeerState> announced_;  // the shown values of each row as last announced (no identity kept)
};

// The table's filter and sort over FleetTableModel: a row is shown when the listed peers accept it (groups
// shown, the filter entry, the status link), rows sort by the column's SortRole and then in the registry's
// order, so equal values keep a stable place. GUI thread only; must not outlive `listed`.
class ListedTableProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    ListedTableProxy(const ListedPeers& listed, QObject* parent = nullptr);

    // The listed peers' filter changed: filters every row again.
    void refilter() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    const ListedPeers& listed_;
};

}  // namespace stakeboard::ui
