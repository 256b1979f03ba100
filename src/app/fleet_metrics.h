#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The fleet's figures for /metrics: per peer and in total. A peer is named by its group and name only,
// never by its endpoint or credentials.
namespace stakeboard::app {

// One peer's figures as read from the registry.
struct PeerFigures {
    std::string group;
    std::string name;
    bool switchedOn = false;
    bool online = false;
    bool stalled = false;
    uint64_t height = 0;
    uint64_t highestBlock = 0;
    int64_t latencyMs = 0;
    double balance = 0;
    int64_t updatedAtMs = 0;                 // wall clock, Unix milliseconds; 0 before the first update
    bool silenced = false;                   // a silence of its own or of its group holds (core/notice_settings.h)
    std::optional<uint64_t> balanceFloor{};  // its group's floor, base units
};

struct FleetFigures {
    size_t groups = 0;
    std::vector<PeerFigures> peers;  // in the registry's order
};

// Copies the figures of every peer in one pass under the registry lock, and nothing more while it is held:
// 0.4 ms at 5,000 peers here; writing their 35,000 samples afterwards (3 MB) takes 12-30 ms without it.
// Silences are those holding at the wall time `now` (Unix seconds).
FleetFigures ReadFleetFigures(int64_t now);
FleetFigures ReadFleetFigures();

// A label value as the Prometheus text format writes it: backslash, double quote and line feed escaped
// as \\, \" and \n; a byte that is not well-formed UTF-8 becomes U+FFFD, since a scraper refuses the page.
std::string EscapeLabelValue(std::string_view value);

// Appends the fleet's metric families in the Prometheus text format (0.0.4), each with its HELP and TYPE
// lines before its samples:
// - totals: stakeboard_groups, stakeboard_peers, stakeboard_active_peers (switched on),
//   stakeboard_online_peers, stakeboard_stalled_peers, stakeboard_silenced_peers, stakeboard_balance_coins (sum
//   of the peers' balances);
// - per peer: stakeboard_peer_switched_on, stakeboard_peer_online, stakeboard_peer_stalled (0 or 1),
//   stakeboard_peer_height, stakeboard_peer_highest_block, stakeboard_peer_latency_seconds (the last
//   status update, whole milliseconds), stakeboard_peer_balance_coins,
//   stakeboard_peer_last_update_timestamp_seconds (wall-clock Unix time at which the peer's last status
//   update finished with its chain state; 0 before the first), stakeboard_peer_silenced (0 or 1: a silence of
//   the peer or its group holds, for alert rules and Alertmanager's inhibition), and for the peers of a group
//   with a balance floor stakeboard_peer_balance_floor_coins, each labelled group, peer and ordinal. `ordinal` is 0
//   for the first peer of a group with that name, in registry order, 1 for the next, and so on, so that
//   peers sharing a group and a name never share a series.
void AppendFleetMetrics(const FleetFigures& fleet, std::string& body);

}  // namespace stakeboard::app
