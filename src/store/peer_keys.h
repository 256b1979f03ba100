#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/sqlite.h"

// Which history belongs to which node.
//
// The registry's file holds no id of a peer and this layer adds none to it, so a history key is kept here:
// one row of `peers` per key, with the endpoint as normalized (utils::Endpoint::Canonical: "010.0.0.1:80",
// "10.0.0.1" and "10.0.0.1:80" are one key; a text that does not parse is its own key, byte for byte) and
// the peer's last name. The rule:
//   - a sample, event or operation for an endpoint goes to the endpoint's current key, made at first use;
//   - a rename keeps the key (the row's name follows);
//   - a removal retires the key: the endpoint added again, by the same name or another, starts a new one;
//   - an endpoint change retires the old key and starts a new one at the new endpoint (another address may
//     be another node: its history must not continue the old one's);
//   - an add at an endpoint that still has a current key retires that key first (the removal was missed);
//   - at start the caller names the registry's endpoints (Reconcile): a key whose endpoint is no longer in
//     the registry was removed while the console did not run, and is retired.
// What cannot be told apart without a stored id: a peer removed and added back at the same endpoint while
// the console did not run keeps its key.
//
// Writer thread only: it changes rows inside the writer's open transaction, and keeps the current keys in
// memory so that a pass's samples cost no look-up on disk.
namespace stakeboard::store {

// `endpoint` as the key rule compares it.
std::string NormalizedEndpoint(std::string_view endpoint);

class PeerKeys {
public:
    // Loads the current keys from `db`; on failure the object stays empty and `error` is set.
    bool load(Database& db, SqlError& error);

    // The endpoint's current key, made (named `name`) when it has none; nothing on a failed write.
    std::optional<int64_t> keyFor(std::string_view endpoint, std::string_view name, int64_t now, SqlError& error);
    // The endpoint's current key, if it has one (makes nothing).
    std::optional<int64_t> current(std::string_view endpoint) const;
    // Ends the endpoint's current key (removal, endpoint change); nothing when it has none.
    bool retire(std::string_view endpoint, int64_t now, SqlError& error);
    // Keeps the key, with `name` as its name.
    bool rename(std::string_view endpoint, std::string_view name, SqlError& error);
    // Retires every current key whose endpoint is not among `endpoints`.
    bool reconcile(const std::vector<std::string>& endpoints, int64_t now, SqlError& error);

private:
    Database* db_ = nullptr;
    std::unordered_map<std::string, int64_t> current_;  // normalized endpoint → key
    std::unordered_map<std::string, int64_t> spelled_;  // endpoint as given → key: no parse per sample
};

}  // namespace stakeboard::store
