/*
 * Finds what changed in each peer's health since the pass before, and keeps the mailbox that hands
 * it to another thread. Pass compares the registry, under registryLock, with what follows_
 * remembers, then drops entries it did not stamp. The post and take functions share a queue and
 * the latest counts under postedLock.
 */
#include "poll/peer_changes.h"

#include <cmath>
#include <deque>
#include <string_view>

#include "core/notice_settings.h"
#include "core/registry.h"

namespace stakeboard::peer {

namespace {

// What of a group a pass needs for its peers: its silence and its floor, for the groups that have either.
// Groups are few, but a fleet may give each peer a group of its own: looked up by name, not scanned.
struct GroupNotes {
    const Silence* silence = nullptr;
    std::optional<uint64_t> floor;
};

// The keys and silence pointers refer into the group records, so the map is good only while
// registryLock stays held.
std::unordered_map<std::string_view, GroupNotes> groupNotes() REQUIRES(registryLock) {
    std::unordered_map<std::string_view, GroupNotes> notes;
    for (const auto& group : nodeManagement.PeerGroup) {
        if (group && (group->Silenced || group->BalanceFloor)) {
            notes.try_emplace(group->Name,
                              GroupNotes{group->Silenced ? &*group->Silenced : nullptr, group->BalanceFloor});
        }
    }
    return notes;
}

// Whether `balance` (coins) is below `floor` (base units), counted in whole base units.
bool below(double balance, uint64_t floor) {
    // Rounding absorbs the multiplication's error: 5 coins are 500,000,000 units, not below a
    // floor of 500,000,000. The cap at 2^62 keeps the floor positive once signed; UINT64_MAX would
    // become -1, and no balance would count as low.
    return std::llround(balance * 1e8) < static_cast<long long>(std::min<uint64_t>(floor, 1ULL << 62));
}

}  // namespace

std::vector<PeerChange> PeerChangeWatch::Pass(WallClock::time_point wallNow) {
    std::vector<PeerChange> changes;
    const uint32_t stamp = ++passes_;
    const int64_t wall = std::chrono::duration_cast<std::chrono::seconds>(wallNow.time_since_epoch()).count();
    size_t followed = 0;
    FleetCounts counts;
    {
        MutexLock lock(registryLock);
        const std::unordered_map<std::string_view, GroupNotes> groups = groupNotes();
        for (const std::shared_ptr<Peer>& peer : nodeManagement.PeerList) {
            const std::shared_ptr<PeerData>& data = peer->PeerData;
            if (!peer->Actived || peer->IsDeleting || !data) {
                continue;
            }
            const auto notes = groups.empty() ? groups.end() : groups.find(peer->Group);
            const GroupNotes* group = notes == groups.end() ? nullptr : &notes->second;
            // Offline is tested first: a Stalled flag still set on an offline peer does not count.
            const Condition now = !data->Online   ? Condition::Offline
                                  : data->Stalled ? Condition::Stalled
                                                  : Condition::Healthy;
            ++counts.switchedOn;
            counts.offline += now == Condition::Offline ? 1 : 0;
            counts.stalled += now == Condition::Stalled ? 1 : 0;
            // Silence is only counted here; a silenced peer's changes are still returned.
            const bool silenced =
                (peer->Silenced && SilenceHolds(*peer->Silenced, wall)) ||
                (group != nullptr && group->silence != nullptr && SilenceHolds(*group->silence, wall));
            counts.silenced += silenced ? 1 : 0;
            auto found = follows_.find(peer->Index);
            if (found != follows_.end() && found->second.owner.lock() != data) {
                follows_.erase(found);  // re-keyed: a fresh start
                found = follows_.end();
            }
            if (found == follows_.end()) {
                if (now == Condition::Offline) {
                    continue;  // not online once yet
                }
                // Stored with the condition just seen, so the comparison below finds no change: a
                // peer first seen stalled gives no Stalled, only Recovered once healthy.
                found = follows_.emplace(peer->Index, Follow{data, now, false, stamp}).first;
            }
            Follow& follow = found->second;
            follow.stamp = stamp;
            ++followed;
            // While the peer is offline, belowFloor keeps its value, so coming back with the same
            // low balance gives no second BalanceLow.
            if (now != Condition::Offline && data->UpdatedAt > 0) {
                const bool low = group != nullptr && group->floor && below(data->TotalBalance, *group->floor);
                if (low && !follow.belowFloor) {
                    changes.push_back(PeerChange{peer->Index, peer->Name, PeerChangeKind::BalanceLow, data->BlockHeight,
                                                 data->TotalBalance, *group->floor});
                }
                follow.belowFloor = low;
            }
            if (now == follow.condition) {
                continue;
            }
            const Condition before = follow.condition;
            follow.condition = now;
            PeerChange change{peer->Index, peer->Name, PeerChangeKind::Recovered, data->BlockHeight};
            // The new condition is already stored: offline, then stalled, then healthy gives
            // Offline, nothing, Recovered.
            if (before != Condition::Healthy && now != Condition::Healthy) {
                continue;  // still failing, in another way
            }
            if (now == Condition::Offline) {
                change.kind = PeerChangeKind::Offline;
            } else if (now == Condition::Stalled) {
                change.kind = PeerChangeKind::Stalled;
            }
            changes.push_back(std::move(change));
        }
    }
    counts_ = counts;
    // Peers followed in this pass all have an entry, so a larger map holds leftovers: with 5
    // entries and 4 followed, one has an old stamp.
    if (follows_.size() > followed) {
        std::erase_if(follows_, [stamp](const auto& entry) { return entry.second.stamp != stamp; });
    }
    return changes;
}

namespace {
std::mutex postedLock;
std::deque<PeerChange> posted;  // guarded by postedLock
FleetCounts postedCounts;       // guarded by postedLock
}  // namespace

void PostPeerChanges(std::vector<PeerChange> changes) {
    if (changes.empty()) {
        return;
    }
    std::lock_guard lock(postedLock);
    for (PeerChange& change : changes) {
        posted.push_back(std::move(change));
    }
    // Trimmed after appending, so the newest survive: 99,999 waiting plus 3 new drops the 2
    // oldest.
    while (posted.size() > MaxPostedChanges) {
        posted.pop_front();
    }
}

std::vector<PeerChange> TakePeerChanges() {
    std::lock_guard lock(postedLock);
    std::vector<PeerChange> taken(std::make_move_iterator(posted.begin()), std::make_move_iterator(posted.end()));
    // The queue still holds the moved-from records; without this the next call would return them
    // again.
    posted.clear();
    return taken;
}

// A separate hold from the changes: a reader may briefly see new changes beside the previous
// counts.
void PostFleetCounts(const FleetCounts& counts) {
    std::lock_guard lock(postedLock);
    postedCounts = counts;
}

FleetCounts LatestFleetCounts() {
    std::lock_guard lock(postedLock);
    return postedCounts;
}

}  // namespace stakeboard::peer
