/*
 * Works out which peers of the fleet model the node page lists, and their totals. A peer passes
 * when its group is shown, the text filter matches and the status filter, if set, agrees. relist()
 * stores the result as places plus records, while accepts() and the counts test the model's
 * current values directly. Stored places can fall behind the model until the next relist, so
 * readers check them against its size.
 */
#include "ui/models/listed_peers.h"

#include "ui/helpers/formatters.h"
#include "ui/models/fleet_model.h"
#include "ui/models/node_status.h"

namespace stakeboard::ui {

FleetSummary SummarizePositions(const FleetModel& fleet, const std::vector<size_t>& positions) {
    FleetSummary summary;
    summary.shown = static_cast<int>(positions.size());
    for (const size_t position : positions) {
        if (position >= fleet.peers().size()) {
            continue;
        }
        const PeerState& state = fleet.peers()[position];
        // Added before the switch test, so peers that are off count too. One peer off, one offline
        // and one online give shown 3, on 2, online 1, and the balance of all three.
        summary.balance += state.totalBalance;
        if (!state.actived) {
            continue;
        }
        ++summary.on;
        if (!state.online) {
            continue;
        }
        ++summary.online;
        summary.behind += HeightInStep(state.height, state.highest) ? 0 : 1;
        summary.stalled += state.stalled ? 1 : 0;
    }
    return summary;
}

bool ListedPeers::matchesText(const PeerState& state) const {
    if (!fleet_.groupShown(state.group)) {
        return false;
    }
    return filter_.isEmpty() || QString::fromStdString(state.name).contains(filter_, Qt::CaseInsensitive) ||
           QString::fromStdString(state.endpoint).contains(filter_, Qt::CaseInsensitive);
}

bool ListedPeers::listed(const PeerState& state) const {
    return matchesText(state) && (!status_ || StatusOf(state) == *status_);
}

bool ListedPeers::accepts(size_t position) const {
    return position < fleet_.peers().size() && listed(fleet_.peers()[position]);
}

std::array<int, AllNodeStatuses.size()> ListedPeers::statusCounts() const {
    std::array<int, AllNodeStatuses.size()> counts{};
    for (const PeerState& state : fleet_.peers()) {
        if (matchesText(state)) {
            ++counts[static_cast<size_t>(StatusRank(StatusOf(state)))];
        }
    }
    return counts;
}

bool ListedPeers::relist() {
    std::vector<size_t> positions;
    std::vector<std::shared_ptr<Peer>> peers;
    const std::vector<PeerState>& states = fleet_.peers();
    for (size_t position = 0; position < states.size(); ++position) {
        if (listed(states[position])) {
            positions.push_back(position);
            peers.push_back(states[position].peer);
        }
    }
    // Replaced even when the records are the same: if an unlisted peer at place 0 goes, listed
    // places 1 and 2 become 0 and 1, yet the result is false.
    positions_ = std::move(positions);
    if (peers == peers_) {
        return false;
    }
    peers_ = std::move(peers);
    return true;
}

std::vector<std::string> ListedPeers::indexes() const {
    std::vector<std::string> indexes;
    indexes.reserve(positions_.size());
    for (const size_t position : positions_) {
        // A place past the end yields an empty string, keeping entries aligned with positions().
        indexes.push_back(position < fleet_.peers().size() ? fleet_.peers()[position].index : std::string());
    }
    return indexes;
}

}  // namespace stakeboard::ui
