/*
 * Short reads of peers and groups, each done entirely under registryLock and handed back as
 * values, so the result may be out of date once the lock is released.
 */
#include "ui/models/registry_reads.h"

#include "core/registry.h"

namespace stakeboard::ui {

void ReadPeerLocked(const Peer& peer, const std::function<void(const Peer&)>& read) {
    MutexLock lock(registryLock);
    read(peer);
}

rpc::peerHTTPPolling PeerClient(const Peer& peer) {
    MutexLock lock(registryLock);
    rpc::peerHTTPPolling client = rpc::NewClient(peer.Endpoint, peer.RpcUser, peer.RpcPwd, peer.TlsPin);
    // Set apart from the call above, whose four arguments do not carry this flag.
    client.passwordWithheld = peer.PasswordAwaitsKeyring;
    return client;
}

std::optional<std::string> CurrentIndex(const std::shared_ptr<Peer>& peer) {
    MutexLock lock(registryLock);
    const auto found = nodeManagement.PeerMap.find(peer->Index);
    // Compares the pointers, so another record under the same index counts as not found.
    if (found == nodeManagement.PeerMap.end() || found->second != peer) {
        return std::nullopt;
    }
    return peer->Index;
}

std::vector<std::string> GroupNames() {
    MutexLock lock(registryLock);
    std::vector<std::string> names;
    names.reserve(nodeManagement.PeerGroup.size());
    for (const auto& group : nodeManagement.PeerGroup) {
        // A null record keeps its place as an empty name, so positions here match those
        // GroupNameAt takes.
        names.push_back(group ? group->Name : std::string());
    }
    return names;
}

std::optional<std::string> GroupNameAt(int position) {
    MutexLock lock(registryLock);
    if (position < 0 || static_cast<size_t>(position) >= nodeManagement.PeerGroup.size() ||
        !nodeManagement.PeerGroup[static_cast<size_t>(position)]) {
        return std::nullopt;
    }
    return nodeManagement.PeerGroup[static_cast<size_t>(position)]->Name;
}

std::map<std::string, int> GroupPeerCounts() {
    std::map<std::string, int> counts;
    MutexLock lock(registryLock);
    for (const auto& peer : nodeManagement.PeerList) {
        if (peer) {
            // A new key starts at 0; a group without peers gets no entry.
            ++counts[peer->Group];
        }
    }
    return counts;
}

}  // namespace stakeboard::ui
