#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/records.h"

// The changes of a switched-on peer's health that an operator wants to hear of without watching: it went
// offline, its height stalled, it came back. The status poller runs a PeerChangeWatch pass every tick and
// posts what it found for the window (which turns them into desktop notifications).
namespace stakeboard::peer {

enum class PeerChangeKind {
    Offline,     // its first failed update after being online (`Online` went false)
    Stalled,     // the stall watch's stall start (poll/stall_watch.h)
    Recovered,   // online again, and not stalled, after either
    BalanceLow,  // its total balance fell below its group's floor (Group::BalanceFloor), or was below it when
                 // the peer was first followed or the floor was set; once per crossing
};

struct PeerChange {
    std::string index;
    std::string name;  // as typed
    PeerChangeKind kind = PeerChangeKind::Offline;
    uint64_t height = 0;  // the peer's block height at the change
    double balance = 0;   // BalanceLow: the total balance, coins
    uint64_t floor = 0;   // BalanceLow: the group's floor, base units

    bool operator==(const PeerChange&) const = default;
};

// The fleet as one pass saw it, for figures of the whole fleet (the tray's tooltip) and for telling an
// outage of our own from nodes failing: peers switched on (and not being removed), how many of them are
// offline (not online at their last update, answered once or not), stalled, and silenced at the pass's wall
// time (their own silence or their group's, core/notice_settings.h).
struct FleetCounts {
    size_t switchedOn = 0;
    size_t offline = 0;
    size_t stalled = 0;
    size_t silenced = 0;

    bool operator==(const FleetCounts&) const = default;
};

// Follows every switched-on peer from one pass to the next. Not thread-safe: one owner (the poller's
// scheduler, or a test) calls Pass.
// - A peer is followed from the first pass that sees it switched on and online: switching peers on (at
//   start-up, say) says nothing about those that never answered.
// - Its condition is healthy, offline or stalled. Healthy → offline or stalled gives that change; either →
//   healthy gives Recovered; offline ↔ stalled is the same failure going on and gives nothing.
// - A peer switched off, being removed, gone from the registry or re-keyed (another endpoint, or another
//   peer under its endpoint) is no longer followed, without a change: the operator did that.
// - A followed peer that is online with a known balance below its group's floor gives BalanceLow once; it
//   gives another only after a pass saw it at or above the floor (or without a floor) again.
class PeerChangeWatch {
public:
    using WallClock = std::chrono::system_clock;

    // One pass over the registry at the wall time `wallNow` (silences end by it); takes the registry lock for
    // the pass alone. Changes in registry order.
    std::vector<PeerChange> Pass(WallClock::time_point wallNow);
    std::vector<PeerChange> Pass() { return Pass(WallClock::now()); }
    // Peers followed.
    size_t Followed() const { return follows_.size(); }
    // The fleet as the last pass saw it.
    const FleetCounts& Counts() const { return counts_; }

private:
    enum class Condition : uint8_t { Healthy, Offline, Stalled };
    struct Follow {
        std::weak_ptr<const PeerData> owner;
        Condition condition = Condition::Healthy;
        bool belowFloor = false;
        uint32_t stamp = 0;
    };
    std::unordered_map<std::string, Follow> follows_;
    FleetCounts counts_;
    uint32_t passes_ = 0;
};

// The hand-over from the poller to the window: the poller posts each pass's changes, the window takes all of
// them once a refresh tick. Thread-safe. When nobody takes them (no window), the oldest are dropped past
// MaxPostedChanges, so memory stays bounded.
inline constexpr size_t MaxPostedChanges = 100'000;
void PostPeerChanges(std::vector<PeerChange> changes);
std::vector<PeerChange> TakePeerChanges();
// The last pass's counts, handed over the same way (the newest replaces the one before).
void PostFleetCounts(const FleetCounts& counts);
FleetCounts LatestFleetCounts();

}  // namespace stakeboard::peer
