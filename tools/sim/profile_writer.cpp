/*
 * Builds the console's configuration for a simulated network and saves it as YAML. ProfileRegistry
 * fills the registry in memory from the options, and WriteProfile encodes it, stores it at
 * ProfilePath and hands back either that path or the first error met.
 */
#include "profile_writer.h"

#include <array>
#include <memory>
#include <string_view>

#include <fmt/format.h>

#include "core/registry.h"
#include "core/utils/file.h"

namespace stakeboard::sim {

namespace {

// Beside the default group, the nodes fill these in equal runs.
constexpr std::array<std::string_view, 4> groupNames = {DefaultGroupName, "主网节点", "备用节点", "测试节点"};

}  // namespace

NodeManagement ProfileRegistry(const SimOptions& options) {
    NodeManagement registry;
    for (const auto name : groupNames) {
        registry.PeerGroup.push_back(std::make_shared<Group>(Group{std::string(name), true}));
    }
    for (size_t node = 0; node < options.nodes; ++node) {
        auto peer = std::make_shared<Peer>();
        peer->Endpoint = fmt::format("127.0.0.1:{}", options.basePort + node);
        peer->Index = peer->Endpoint;
        // Integer division cuts the nodes into runs of nearly equal length: with 10 nodes and 4
        // groups, nodes 0-2 get group 0, 3-4 group 1, 5-7 group 2 and 8-9 group 3.
        peer->Group = std::string(groupNames[node * groupNames.size() / options.nodes]);
        peer->Name = fmt::format("模拟节点{}", node);
        peer->RpcUser = options.rpcUser;
        peer->RpcPwd = options.rpcPassword;
        // The map entry comes first, because the push below moves the pointer away.
        registry.PeerMap[peer->Index] = peer;
        registry.PeerList.push_back(std::move(peer));
    }
    registry.AllNetwork->L1->Endpoint = fmt::format("127.0.0.1:{}", options.statsPort);
    return registry;
}

std::string ProfilePath(const std::string& profileDir) {
    return profileDir + "/network.vorn.stakeboard/configure.yaml";
}

Result<std::string> WriteProfile(const SimOptions& options) {
    auto text = EncodeNodeManagement(ProfileRegistry(options));
    if (!text) {
        return std::unexpected(text.error());
    }
    const std::string path = ProfilePath(options.profileDir);
    if (Status saved = utils::SaveFile(path, *text); !saved) {
        return std::unexpected(saved.error());
    }
    return path;
}

}  // namespace stakeboard::sim
