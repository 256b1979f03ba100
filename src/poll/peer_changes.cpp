#include "poll/peer_changes.h"

#include <deque>

#include "core/registry.h"

namespace stakeboard::peer {

std::vector<PeerChange> PeerChangeWatch::Pass() {
    std::vector<PeerChange> changes;
    const uint32_t stamp = ++passes_;
    size_t followed = 0;
    {
        MutexLock lock(registryLock);
        for (const std::shared_ptr<Peer>& peer : nodeManagement.PeerList) {
            const std::shared_ptr<PeerData>& data = peer->PeerData;
            if (!peer->Actived || peer->IsDeleting || !data) {
                continue;
            }
            const Condition now = !data->Online   ? Condition::Offline
                                  : data->Stalled ? Condition::Stalled
                                                  : Condition::Healthy;
            auto found = follows_.find(peer->Index);
            if (found != follows_.end() && found->second.owner.lock() != data) {
                follows_.erase(found);  // re-keyed: a fresh start
                found = follows_.end();
            }
            if (found == follows_.end()) {
                if (now == Condition::Offline) {
                    continue;  // not online once yet
                }
                found = follows_.emplace(peer->Index, Follow{data, now, stamp}).first;
            }
            Follow& follow = found->second;
            follow.stamp = stamp;
            ++followed;
            if (now == follow.condition) {
                continue;
            }
            const Condition before = follow.condition;
            follow.condition = now;
            PeerChange change{peer->Index, peer->Name, PeerChangeKind::Recovered, data->BlockHeight};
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
    if (follows_.size() > followed) {
        std::erase_if(follows_, [stamp](const auto& entry) { return entry.second.stamp != stamp; });
    }
    return changes;
}

namespace {
std::mutex postedLock;
std::deque<PeerChange> posted;  // guarded by postedLock
}  // namespace

void PostPeerChanges(std::vector<PeerChange> changes) {
    if (changes.empty()) {
        return;
    }
    std::lock_guard lock(postedLock);
    for (PeerChange& change : changes) {
        posted.push_back(std::move(change));
    }
    while (posted.size() > MaxPostedChanges) {
        posted.pop_front();
    }
}

std::vector<PeerChange> TakePeerChanges() {
    std::lock_guard lock(postedLock);
    std::vector<PeerChange> taken(std::make_move_iterator(posted.begin()), std::make_move_iterator(posted.end()));
    posted.clear();
    return taken;
}

}  // namespace stakeboard::peer
