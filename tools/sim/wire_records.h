#pragma once

#include <nlohmann/json.hpp>

#include "rpc/records.h"

// How the simulated nodes write the node records: member names exactly as a node sends them.
namespace stakeboard::sim {

nlohmann::json ToJson(const rpc::RespGetInfo& info);
nlohmann::json ToJson(const rpc::RespListAccounts& account);
nlohmann::json ToJson(const rpc::RespCommunityInfo& community);
nlohmann::json ToJson(const rpc::RespLightInfo& light);
nlohmann::json ToJson(const rpc::Nameinfo& name);
nlohmann::json ToJson(const rpc::WitnessVO& witness);
nlohmann::json ToJson(const rpc::CommunityAddrInfo& community);
nlohmann::json ToJson(const rpc::RespSendToAddress& sent);

// The reply envelope; `result` is null when the method has nothing to give.
nlohmann::json Envelope(int64_t code, const std::string& message, nlohmann::json result);

}  // namespace stakeboard::sim
