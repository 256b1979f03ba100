#pragma once

#include <QString>

#include <cstddef>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/records.h"
#include "ui/models/node_status.h"

namespace stakeboard::ui {

class FleetModel;
struct PeerState;

// Figures of the peers listed on the node page.
struct FleetSummary {
    int shown = 0;
    int on = 0;  // switched on
    int online = 0;
    int behind = 0;      // switched on, online, and the height out of step (its red state)
    int stalled = 0;     // switched on, online, and the height standing still (the poller's stall watch)
    double balance = 0;  // total balance of the listed peers, in coins

    bool operator==(const FleetSummary&) const = default;
};

// The figures of `fleet`'s peers at `positions` (places in FleetModel::peers(); those past its end are
// counted as shown and nothing else).
FleetSummary SummarizePositions(const FleetModel& fleet, const std::vector<size_t>& positions);

// The peers the node page lists, as of the fleet model's last tick: the peers of the groups shown (the first
// group of a name decides, as it does for the group's flag), narrowed by the filter, in the order listed. It
// holds no widget: the page makes a card per listed peer and shows the summary.
//
// The listed order is this object's, kept as places in the fleet model: today it is the registry's order;
// an order the operator picks would reorder `positions()` here, and a selection over the listed peers would
// be kept here by index, across relists. GUI thread only, like the fleet model it reads; it must not
// outlive it.
class ListedPeers {
public:
    explicit ListedPeers(const FleetModel& fleet) : fleet_(fleet) {}

    // A peer is listed when its name or its address holds `filter`, in any case; "" lists every peer of a
    // shown group. Takes effect at the next relist.
    void setFilter(const QString& filter) { filter_ = filter; }
    const QString& filter() const { return filter_; }
    // Lists only the peers in `status` (a link of the summary); nothing lists every state. Takes effect at
    // the next relist (the table's filter asks accepts() at once).
    void setStatusFilter(std::optional<NodeStatus> status) { status_ = status; }
    std::optional<NodeStatus> statusFilter() const { return status_; }

    // Whether the fleet model's peer at `position` is listed now: its group shown, the filter and the status
    // filter met, with the fleet model's values as they stand (the table's filter asks it per row).
    bool accepts(size_t position) const;

    // Lists the peers again from the fleet model as it stands; whether other peer records are listed than
    // before (another set, another order), the cards' cue to be made again.
    bool relist();

    // The listed peers' places in the fleet model's peers, in the listed order, as of the last relist.
    const std::vector<size_t>& positions() const { return positions_; }
    // The listed records, in the listed order, as of the last relist.
    const std::vector<std::shared_ptr<Peer>>& peers() const { return peers_; }
    // The listed peers' indexes, in the listed order, as of the last relist.
    std::vector<std::string> indexes() const;
    size_t size() const { return positions_.size(); }

    // The figures of the listed peers with the fleet model's values as they stand now.
    FleetSummary summary() const { return SummarizePositions(fleet_, positions_); }
    // How many peers of the shown groups that meet the filter are in each state now (the status filter left
    // out, so that every link keeps its count), indexed by StatusRank. One pass over the fleet.
    std::array<int, AllNodeStatuses.size()> statusCounts() const;

private:
    bool listed(const PeerState& state) const;
    bool matchesText(const PeerState& state) const;

    const FleetModel& fleet_;
    QString filter_;
    std::optional<NodeStatus> status_;
    std::vector<size_t> positions_;
    std::vector<std::shared_ptr<Peer>> peers_;
};

}  // namespace stakeboard::ui
