#include "ui/models/fleet_model.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <mutex>
#include <optional>

#include "core/notice_settings.h"
#include "core/bulk_operations.h"
#include "core/peer_operations.h"
#include "core/registry.h"
#include "ui/models/history_store.h"
#include "ui/models/peer_model.h"
#include "ui/models/registry_reads.h"

namespace stakeboard::ui {

namespace {

// What of a group its peers' cards show: its silence and its floor, for the groups that have either. Looked
// up by name: a fleet may give each peer a group of its own.
struct GroupMarks {
    const Silence* silence = nullptr;
    std::optional<uint64_t> floor;
};
using GroupMarksByName = std::unordered_map<std::string_view, GroupMarks>;

GroupMarksByName groupMarks() REQUIRES(registryLock) {
    GroupMarksByName marks;
    for (const auto& group : nodeManagement.PeerGroup) {
        if (group && (group->Silenced || group->BalanceFloor)) {
            marks.try_emplace(group->Name,
                              GroupMarks{group->Silenced ? &*group->Silenced : nullptr, group->BalanceFloor});
        }
    }
    return marks;
}

// The silence holding `peer` at `now` and whether its balance is below its group's floor.
void readMarks(const Peer& peer, const GroupMarksByName& groups, int64_t now, PeerState& shown) REQUIRES(registryLock) {
    const auto found = groups.empty() ? groups.end() : groups.find(peer.Group);
    const GroupMarks* group = found == groups.end() ? nullptr : &found->second;
    if (peer.Silenced || (group != nullptr && group->silence != nullptr)) {
        const std::optional<Silence> none;
        shown.silence = EffectiveSilence(
            peer.Silenced, group != nullptr && group->silence != nullptr ? std::optional(*group->silence) : none, now);
    }
    if (group != nullptr && group->floor && shown.online && peer.PeerData->UpdatedAt > 0) {
        shown.belowFloor = std::llround(shown.totalBalance * 1e8) < static_cast<long long>(*group->floor);
    }
}

// Copies the shown values of `peer` into `state`; whether any differed.
bool readShown(const Peer& peer, const GroupMarksByName& groups, int64_t now, PeerState& state) REQUIRES(registryLock) {
    PeerState shown;
    shown.actived = peer.Actived;
    shown.latencyMs = peer.POSTUsedTime;
    if (const PeerData* data = peer.PeerData.get()) {
        shown.online = data->Online;
        shown.stalled = data->Stalled;
        shown.height = data->BlockHeight;
        shown.highest = data->HighestBlock;
        shown.totalBalance = data->TotalBalance;
        shown.roles = CountRoles(data->Addresses);
        readMarks(peer, groups, now, shown);
        shown.certificateRefusal = data->CertificateRefusal;
    }
    if (state.sameShownValues(shown)) {
        return false;
    }
    state.actived = shown.actived;
    state.latencyMs = shown.latencyMs;
    state.online = shown.online;
    state.stalled = shown.stalled;
    state.height = shown.height;
    state.highest = shown.highest;
    state.totalBalance = shown.totalBalance;
    state.roles = shown.roles;
    state.silence = std::move(shown.silence);
    state.belowFloor = shown.belowFloor;
    state.certificateRefusal = std::move(shown.certificateRefusal);
    return true;
}

// Copies the identity of `peer` (the record, its key, name, group and endpoint) into `state`; whether any
// differed. Strings are compared before they are copied, so that a tick of an unchanged fleet allocates
// nothing.
bool readIdentity(const std::shared_ptr<Peer>& peer, PeerState& state) REQUIRES(registryLock) {
    if (state.peer == peer && state.index == peer->Index && state.name == peer->Name && state.group == peer->Group &&
        state.endpoint == peer->Endpoint) {
        return false;
    }
    state.peer = peer;
    state.index = peer->Index;
    state.name = peer->Name;
    state.group = peer->Group;
    state.endpoint = peer->Endpoint;
    return true;
}

}  // namespace

bool PeerState::sameShownValues(const PeerState& other) const {
    return actived == other.actived && online == other.online && stalled == other.stalled &&
           latencyMs == other.latencyMs && height == other.height && highest == other.highest &&
           totalBalance == other.totalBalance && roles == other.roles && silence == other.silence &&
           belowFloor == other.belowFloor && certificateRefusal == other.certificateRefusal;
}

FleetModel::FleetModel(QObject* parent) : QObject(parent) {}

FleetModel::~FleetModel() = default;

// The snapshot is updated in place: a peer keeps its entry while it keeps its position, and only values that
// differ are written, so a tick at a thousand peers costs a walk over them under the lock and no allocation.
std::optional<bool> FleetModel::snapshot(bool wait) {
    if (wait) {
        registryLock.lock();
    } else if (!registryLock.try_lock()) {
        return std::nullopt;  // a writer holds it: the next tick reads what it wrote
    }
    changed_.clear();
    bool listMoved = !announced_;
    size_t active = 0;
    {
        MutexLock lock(registryLock, std::adopt_lock);
        const GroupMarksByName marks = groupMarks();
        const int64_t wallNow = NowUnixSeconds();
        size_t count = 0;
        for (const auto& peer : nodeManagement.PeerList) {
            if (!peer) {
                continue;
            }
            if (count == peers_.size()) {
                peers_.emplace_back();
            }
            PeerState& state = peers_[count];
            listMoved = readIdentity(peer, state) || listMoved;
            if (readShown(*peer, marks, wallNow, state)) {
                changed_.push_back(count);
            }
            active += peer->Actived ? 1 : 0;
            ++count;
        }
        if (count != peers_.size()) {
            peers_.resize(count);
            listMoved = true;
        }
        bool groupsMoved = false;
        if (groups_.size() != nodeManagement.PeerGroup.size()) {
            groups_.resize(nodeManagement.PeerGroup.size());
            groupsMoved = true;
        }
        for (size_t i = 0; i < groups_.size(); ++i) {
            const Group* group = nodeManagement.PeerGroup[i].get();
            GroupState now{group != nullptr ? group->Name : std::string(), group != nullptr && group->Show};
            if (!(now == groups_[i])) {
                groups_[i] = std::move(now);
                groupsMoved = true;
            }
        }
        if (groupsMoved) {
            listMoved = true;
            // The first group of a name decides, as a walk of the list would.
            shownGroups_.clear();
            for (const GroupState& group : groups_) {
                shownGroups_.try_emplace(group.name, group.show);
            }
        }
        for (PeerModel* model : attached_) {
            model->readLocked();
        }
    }
    active_ = active;
    if (listMoved) {
        changed_.clear();
        positions_.clear();
        positions_.reserve(peers_.size());
        for (size_t i = 0; i < peers_.size(); ++i) {
            positions_.emplace(peers_[i].index, i);
        }
    }
    return listMoved;
}

void FleetModel::announce(bool listMoved) {
    if (listMoved) {
        announced_ = true;
        emit listChanged();
        return;
    }
    if (changed_.empty()) {
        return;
    }
    // Moved out first: a handler may reload, which refills the member.
    const std::vector<size_t> changed = std::move(changed_);
    changed_.clear();
    emit peersChanged(changed);
}

void FleetModel::tick() {
    ++ticks_;
    const std::optional<bool> listMoved = snapshot(false);
    if (!listMoved) {
        ++skipped_;
        emit ticked();
        return;
    }
    // Copied first: a handler may attach or detach a model.
    const std::vector<PeerModel*> attached = attached_;
    announce(*listMoved);
    for (PeerModel* model : attached) {
        if (std::find(attached_.begin(), attached_.end(), model) != attached_.end()) {
            model->publish();
        }
    }
    emit ticked();
}

void FleetModel::reload() {
    announce(*snapshot(true));
}

const PeerState* FleetModel::find(const std::string& index) const {
    const auto found = positions_.find(index);
    // The result points into peers_, which the next snapshot may overwrite or reallocate, so it
    // must not be kept across a tick or a reload.
    return found == positions_.end() ? nullptr : &peers_[found->second];
}

bool FleetModel::groupShown(const std::string& name) const {
    const auto found = shownGroups_.find(name);
    return found != shownGroups_.end() && found->second;
}

void FleetModel::setSwitched(const std::shared_ptr<Peer>& peer, bool on) {
    const std::optional<std::string> current = CurrentIndex(peer);
    if (!current) {
        return;
    }
    SwitchPeerRecorded(*current, on);
}

void FleetModel::setSwitchedMany(const std::vector<std::string>& indexes, bool on) {
    SetActivedMany(indexes, on);
    reload();
}

void FleetModel::attach(PeerModel* model) {
    // A model attached twice is held once, and so is published once a tick.
    if (std::find(attached_.begin(), attached_.end(), model) == attached_.end()) {
        attached_.push_back(model);
    }
}

void FleetModel::detach(PeerModel* model) {
    // Detaching a model that is not in the list does nothing.
    attached_.erase(std::remove(attached_.begin(), attached_.end(), model), attached_.end());
}

}  // namespace stakeboard::ui
