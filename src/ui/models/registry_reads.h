#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/records.h"
#include "rpc/client.h"

// What the window reads of the registry outside the refresh tick: each function takes the registry lock for
// a short copy and lets go before it returns. With FleetModel and PeerModel, the only holders of the lock in
// the window; pages, panels, dialogs and widgets reach the registry through them. Any thread.
namespace stakeboard::ui {

// Calls `read` with `peer` under the registry lock.
void ReadPeerLocked(const Peer& peer, const std::function<void(const Peer&)>& read);

// `read(peer)` under the registry lock, returned by value (so it must not keep a reference into the record).
template <typename Read>
auto ReadPeer(const Peer& peer, Read read) {
    using Value = std::invoke_result_t<Read&, const Peer&>;
    std::optional<Value> value;
    ReadPeerLocked(peer, [&](const Peer& locked) { value.emplace(read(locked)); });
    return std::move(*value);
}

// A connection record made from the peer's endpoint and credentials as they are now.
rpc::peerHTTPPolling PeerClient(const Peer& peer);

// The peer's index while the registry still holds this very record under it (an edit may have moved it to
// a new endpoint, and a removed peer's index may belong to another peer by now); empty otherwise.
std::optional<std::string> CurrentIndex(const std::shared_ptr<Peer>& peer);

// The names of the registry's groups, in its order (a missing record gives "").
std::vector<std::string> GroupNames();
// The name of the group at `position` now; empty past the end.
std::optional<std::string> GroupNameAt(int position);
// Group name → number of peers in that group, counted over the registry's peer list.
std::map<std::string, int> GroupPeerCounts();

}  // namespace stakeboard::ui
