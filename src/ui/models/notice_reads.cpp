/*
 * Copies silences and balance floors out of the registry while holding registryLock, so callers
 * keep no pointer into its records. The two group reads wait for the lock; the read for the notice
 * policy gives up at once when it is taken.
 */
#include "ui/models/notice_reads.h"

#include <chrono>
#include <mutex>
#include <string_view>

#include "core/notice_settings.h"
#include "core/registry.h"

namespace stakeboard::ui {

std::vector<GroupNotice> GroupNotices() {
    MutexLock lock(registryLock);
    std::vector<GroupNotice> notices;
    notices.reserve(nodeManagement.PeerGroup.size());
    for (const auto& group : nodeManagement.PeerGroup) {
        if (group) {
            notices.push_back(GroupNotice{group->Name, group->Silenced, group->BalanceFloor});
        }
    }
    return notices;
}

std::optional<GroupNotice> GroupNoticeOf(const std::string& name) {
    MutexLock lock(registryLock);
    for (const auto& group : nodeManagement.PeerGroup) {
        if (group && group->Name == name) {
            return GroupNotice{group->Name, group->Silenced, group->BalanceFloor};
        }
    }
    return std::nullopt;
}

std::optional<notifications::SilenceEnds> TryReadSilences(int64_t now) {
    if (!registryLock.try_lock()) {
        return std::nullopt;
    }
    // The lock is already held here: adopt_lock makes the guard release it on return without
    // locking again.
    MutexLock lock(registryLock, std::adopt_lock);
    // Keys view the group names and values point into the group records, so the map is valid only
    // while the lock is held.
    std::unordered_map<std::string_view, const Silence*> groups;
    for (const auto& group : nodeManagement.PeerGroup) {
        if (group && group->Silenced) {
            // When two groups share a name the first one counts, as in GroupNoticeOf.
            groups.try_emplace(group->Name, &*group->Silenced);
        }
    }
    notifications::SilenceEnds silences;
    for (const auto& peer : nodeManagement.PeerList) {
        if (!peer || (!peer->Silenced && groups.empty())) {
            continue;
        }
        const auto group = groups.empty() ? groups.end() : groups.find(peer->Group);
        const std::optional<Silence> none;
        std::optional<Silence> holding = EffectiveSilence(
            peer->Silenced, group == groups.end() ? none : std::optional<Silence>(*group->second), now);
        if (!holding && peer->Silenced) {
            holding = peer->Silenced;  // ended by itself: the policy tells that end from one lifted by hand
        }
        // Comes after the peer's own silence, so an ended silence of the peer hides an ended one
        // of its group.
        if (!holding && group != groups.end()) {
            holding = *group->second;
        }
        if (holding) {
            // A silence without Until is still listed, with an empty end.
            silences.emplace(peer->Index, holding->Until ? std::optional(notifications::WallClock::time_point(
                                                               std::chrono::seconds(*holding->Until)))
                                                         : std::nullopt);
        }
    }
    return silences;
}

}  // namespace stakeboard::ui
