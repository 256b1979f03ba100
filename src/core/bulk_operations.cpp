/*
 * Switches, regroups and removes many peers at once, working on the shared registry under
 * registryLock. Indexes are first resolved to distinct records, so unknown or repeated ones are
 * ignored. Changes that must persist are prepared under the lock and committed after it is
 * released; if the commit fails, the in-memory change is rolled back around whatever other threads
 * did meanwhile.
 */
#include "core/bulk_operations.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "core/registry.h"
#include "core/update_dur.h"

namespace stakeboard {

namespace {

// The records under `indexes` the map still holds, once each, in no particular order.
std::vector<std::shared_ptr<Peer>> found(const std::vector<std::string>& indexes) REQUIRES(registryLock) {
    std::vector<std::shared_ptr<Peer>> peers;
    std::unordered_set<Peer*> seen;
    peers.reserve(indexes.size());
    for (const std::string& index : indexes) {
        const auto entry = nodeManagement.PeerMap.find(index);
        // Duplicates are judged by record, not by index: the indexes a, a, b give two peers, and
        // so do two keys that map to the same record.
        if (entry != nodeManagement.PeerMap.end() && seen.insert(entry->second.get()).second) {
            peers.push_back(entry->second);
        }
    }
    return peers;
}

}  // namespace

size_t SetActivedMany(const std::vector<std::string>& indexes, bool on) {
    MutexLock lock(registryLock);
    const std::vector<std::shared_ptr<Peer>> peers = found(indexes);
    for (const auto& peer : peers) {
        // A peer being deleted keeps its state, yet still counts in the returned total.
        if (peer->IsDeleting) {
            continue;
        }
        peer->Actived = on;
        if (!on) {
            peer->PeerData->Online = false;
        }
    }
    return peers.size();
}

Status PeersMove(const std::vector<std::string>& indexes, const std::string& group) {
    std::vector<std::pair<std::shared_ptr<Peer>, std::string>> before;
    Result<PendingSave> pending;
    {
        MutexLock lock(registryLock);
        const bool exists = std::any_of(nodeManagement.PeerGroup.begin(), nodeManagement.PeerGroup.end(),
                                        [&group](const auto& g) { return g->Name == group; });
        if (!exists) {
            return Fail(QT_TRANSLATE_NOOP("CoreText", "分组不存在"));
        }
        // Old groups are remembered per peer, since the peers may come from different groups.
        for (const auto& peer : found(indexes)) {
            before.emplace_back(peer, peer->Group);
            peer->Group = group;
        }
        pending = PrepareSave();
    }
    if (Status saved = CommitSave(pending); !saved) {
        MutexLock lock(registryLock);
        for (const auto& [peer, previous] : before) {
            // The lock was free during the commit, so a peer that someone has since moved
            // elsewhere keeps its newer group.
            if (peer->Group == group) {
                peer->Group = previous;
            }
        }
        return Fail("PeersMove Err:%1", saved.error());
    }
    return {};
}

// Removal goes in stages: deactivate, wait, mark as deleting, wait, then drop from the list and
// save. The lock is released during both waits so that other threads can go on and see each flag.
// Map entries go only after the save succeeds, so a failure has just the list and the flags to
// restore.
Result<size_t> PeersRemove(const std::vector<std::string>& indexes) {
    struct Taken {
        std::shared_ptr<Peer> peer;
        bool wasActived = false;
    };
    std::vector<Taken> taken;
    MutexLock lock(registryLock);
    for (const auto& peer : found(indexes)) {
        if (!peer->IsDeleting) {
            taken.push_back({peer, peer->Actived});
            peer->Actived = false;  // the poller starts nothing new for them from here
        }
    }
    if (taken.empty()) {
        return size_t{0};
    }
    lock.unlock();
    std::this_thread::sleep_for(UpdateDur);

    lock.lock();
    for (const Taken& one : taken) {
        one.peer->IsDeleting = true;
    }
    lock.unlock();
    std::this_thread::sleep_for(UpdateDur);

    lock.lock();
    auto& list = nodeManagement.PeerList;
    // The copy keeps the original order, which the rollback needs to put peers back in their
    // places.
    const std::vector<std::shared_ptr<Peer>> listBefore = list;
    std::unordered_set<Peer*> going;
    for (const Taken& one : taken) {
        going.insert(one.peer.get());
    }
    list.erase(std::remove_if(list.begin(), list.end(), [&going](const auto& p) { return going.contains(p.get()); }),
               list.end());
    Result<PendingSave> pending = PrepareSave();
    lock.unlock();
    if (Status saved = CommitSave(pending); !saved) {
        // The file still lists them: the list as it was, with whatever others added meanwhile kept at the end.
        lock.lock();
        std::unordered_set<Peer*> inBefore;
        for (const auto& peer : listBefore) {
            inBefore.insert(peer.get());
        }
        std::vector<std::shared_ptr<Peer>> restored;
        std::unordered_set<Peer*> present;
        for (const auto& peer : list) {
            present.insert(peer.get());
        }
        // With A, B, C before, B going, and others removing A and adding D during the commit, the
        // list is C, D: this loop restores B, C and the next appends D.
        for (const auto& peer : listBefore) {
            if (going.contains(peer.get()) || present.contains(peer.get())) {
                restored.push_back(peer);
            }
        }
        for (const auto& peer : list) {
            if (!inBefore.contains(peer.get())) {
                restored.push_back(peer);
            }
        }
        list = std::move(restored);
        for (const Taken& one : taken) {
            one.peer->IsDeleting = false;
            one.peer->Actived = one.wasActived;
        }
        return Fail("PeersRemove Err:%1", saved.error());
    }
    lock.lock();
    for (const Taken& one : taken) {
        // The index may by now belong to another record, so the entry is erased only if it still
        // holds this peer.
        const auto entry = nodeManagement.PeerMap.find(one.peer->Index);
        if (entry != nodeManagement.PeerMap.end() && entry->second == one.peer) {
            nodeManagement.PeerMap.erase(entry);
        }
    }
    return taken.size();
}

}  // namespace stakeboard
