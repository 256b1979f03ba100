/*
 * Prepares the process-wide peer registry for a test, by loading it from a file in a temporary
 * directory or by adding peers straight to memory.
 */
#include "support/registry_fixture.h"

#include <gtest/gtest.h>

#include <mutex>

#include "core/registry.h"

namespace stakeboard::test {

void ResetRegistry(const TempDir& dir) {
    PeerRecordFile = dir.file("configure.yaml");
    ASSERT_TRUE(LoadNodeManagement());
}

std::shared_ptr<Peer> InsertPeer(const std::string& name, const std::string& endpoint, bool actived,
                                 const std::string& group) {
    auto peer = std::make_shared<Peer>();
    peer->Name = name;
    peer->Endpoint = endpoint;
    peer->Index = endpoint;
    peer->Group = group;
    peer->RpcUser = "user";
    peer->RpcPwd = "pwd";
    peer->Actived = actived;
    // List and map change under one lock and share the same Peer. Repeating an endpoint adds a
    // second list entry, while the map keeps the latest.
    std::lock_guard lock(registryLock);
    nodeManagement.PeerList.push_back(peer);
    nodeManagement.PeerMap[endpoint] = peer;
    return peer;
}

}  // namespace stakeboard::test
