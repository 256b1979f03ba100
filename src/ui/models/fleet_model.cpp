#include "ui/models/fleet_model.h"

#include <algorithm>
#include <mutex>

#include "core/registry.h"
#include "ui/models/peer_model.h"

namespace stakeboard::ui {

namespace {

PeerState stateOf(const std::shared_ptr<Peer>& peer) {
    PeerState state;
    state.peer = peer;
    state.index = peer->Index;
    state.group = peer->Group;
    state.name = peer->Name;
    state.endpoint = peer->Endpoint;
    state.actived = peer->Actived;
    state.latencyMs = peer->POSTUsedTime;
    if (const PeerData* data = peer->PeerData.get()) {
        state.online = data->Online;
        state.stalled = data->Stalled;
        state.height = data->BlockHeight;
        state.highest = data->HighestBlock;
        state.totalBalance = data->TotalBalance;
        for (const auto& address : data->Addresses) {
            if (address && address->PeerType >= 1 && address->PeerType <= 3) {
                ++state.roles[static_cast<size_t>(address->PeerType - 1)];
            }
        }
    }
    return state;
}

// The same peers, in the same order, under the same keys, names, groups and endpoints.
bool sameList(const std::vector<PeerState>& before, const std::vector<PeerState>& after) {
    return std::equal(before.begin(), before.end(), after.begin(), after.end(), [](const auto& a, const auto& b) {
        return a.peer == b.peer && a.index == b.index && a.name == b.name && a.group == b.group &&
               a.endpoint == b.endpoint;
    });
}

}  // namespace

bool PeerState::sameShownValues(const PeerState& other) const {
    return actived == other.actived && online == other.online && stalled == other.stalled &&
           latencyMs == other.latencyMs && height == other.height && highest == other.highest &&
           totalBalance == other.totalBalance && roles == other.roles;
}

FleetModel::FleetModel(QObject* parent) : QObject(parent) {}

FleetModel::~FleetModel() = default;

bool FleetModel::snapshot() {
    std::vector<PeerState> peers;
    std::vector<GroupState> groups;
    size_t active = 0;
    {
        std::lock_guard lock(registryLock);
        peers.reserve(nodeManagement.PeerList.size());
        for (const auto& peer : nodeManagement.PeerList) {
            if (peer) {
                peers.push_back(stateOf(peer));
                active += peer->Actived ? 1 : 0;
            }
        }
        groups.reserve(nodeManagement.PeerGroup.size());
        for (const auto& group : nodeManagement.PeerGroup) {
            if (group) {
                groups.push_back(GroupState{group->Name, group->Show});
            }
        }
        for (PeerModel* model : attached_) {
            model->readLocked();
        }
    }
    const bool listMoved = !announced_ || groups != groups_ || !sameList(peers_, peers);
    std::vector<PeerState> before = std::move(peers_);
    peers_ = std::move(peers);
    groups_ = std::move(groups);
    active_ = active;
    positions_.clear();
    positions_.reserve(peers_.size());
    for (size_t i = 0; i < peers_.size(); ++i) {
        positions_.emplace(peers_[i].index, i);
    }
    changed_.clear();
    if (!listMoved) {
        for (size_t i = 0; i < peers_.size(); ++i) {
            if (!peers_[i].sameShownValues(before[i])) {
                changed_.push_back(i);
            }
        }
    }
    return listMoved;
}

void FleetModel::tick() {
    ++ticks_;
    const bool listMoved = snapshot();
    // Copied first: a handler may attach or detach a model.
    const std::vector<PeerModel*> attached = attached_;
    if (listMoved) {
        announced_ = true;
        emit listChanged();
    } else {
        for (const size_t position : changed_) {
            if (position < peers_.size()) {
                emit peerChanged(peers_[position].index);
            }
        }
    }
    for (PeerModel* model : attached) {
        if (std::find(attached_.begin(), attached_.end(), model) != attached_.end()) {
            model->publish();
        }
    }
    emit ticked();
}

void FleetModel::reload() {
    if (snapshot()) {
        announced_ = true;
        emit listChanged();
    }
}

const PeerState* FleetModel::find(const std::string& index) const {
    const auto found = positions_.find(index);
    return found == positions_.end() ? nullptr : &peers_[found->second];
}

bool FleetModel::groupShown(const std::string& name) const {
    const auto group = std::find_if(groups_.begin(), groups_.end(), [&name](const auto& g) { return g.name == name; });
    return group != groups_.end() && group->show;
}

void FleetModel::attach(PeerModel* model) {
    if (std::find(attached_.begin(), attached_.end(), model) == attached_.end()) {
        attached_.push_back(model);
    }
}

void FleetModel::detach(PeerModel* model) {
    attached_.erase(std::remove(attached_.begin(), attached_.end(), model), attached_.end());
}

}  // namespace stakeboard::ui
