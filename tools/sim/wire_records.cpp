/*
 * Converts typed node records into JSON objects and wraps a result in a reply envelope. The
 * overload is picked by the record's static type, and its output can be passed to Envelope as the
 * result. Keys are string literals independent of the C++ field names, so renaming a field leaves
 * the wire unchanged while editing a literal changes it. Nothing here keeps state, so calls need
 * no particular order.
 */
#include "wire_records.h"

namespace stakeboard::sim {

using nlohmann::json;

// Key case is mixed on purpose of the wire format: balance and group are lower case, the rest
// match their fields. Making them uniform would change what clients have to look up.
json ToJson(const rpc::RespGetInfo& info) {
    return json{
        {"balance", info.Balance},
        {"BalanceFrozen", info.BalanceFrozen},
        {"BalanceLockup", info.BalanceLockup},
        {"group", info.Group},
        {"StartingBlock", info.StartingBlock},
        {"StartBlockTime", info.StartBlockTime},
        {"HighestBlock", info.HighestBlock},
        {"CurrentBlock", info.CurrentBlock},
        {"PulledStates", info.PulledStates},
        {"SnapshotHeight", info.SnapshotHeight},
        {"LightNode", info.LightNode},
        {"CommunityNode", info.CommunityNode},
        {"WitnessNode", info.WitnessNode},
        {"NameDepositMin", info.NameDepositMin},
        {"BlockTime", info.BlockTime},
    };
}

json ToJson(const rpc::RespListAccounts& account) {
    return json{
        {"Index", account.Index},
        {"Name", account.Name},
        {"AddrCoin", account.AddrCoin},
        {"Value", account.Value},
        {"ValueFrozen", account.ValueFrozen},
        {"ValueLockup", account.ValueLockup},
        {"Type", account.Type},
        {"MainAddrCoin", account.MainAddrCoin},
    };
}

json ToJson(const rpc::RespCommunityInfo& community) {
    return json{
        {"deposit", community.Deposit},
        {"vote", community.Vote},
        {"light_count", community.LightCount},
        {"reward_ratio", community.RewardRatio},
        {"reward", community.Reward},
        {"witness_name", community.WitnessName},
        {"witness_addr", community.WitnessAddr},
        {"start_height", community.StartHeight},
        {"frozen_reward", community.FrozenReward},
        {"contract", community.Contract},
        {"name", community.Name},
    };
}

// Unlike the account record, keys here are snake_case, so CommunityAddr goes out as
// community_addr.
json ToJson(const rpc::RespLightInfo& light) {
    return json{
        {"community_addr", light.CommunityAddr}, {"community_name", light.CommunityName}, {"vote", light.Vote},
        {"frozen_reward", light.FrozenReward},   {"light_addr", light.LightAddr},         {"name", light.Name},
    };
}

json ToJson(const rpc::Nameinfo& name) {
    return json{
        {"Name", name.Name},           {"Owner", name.Owner},   {"NetIds", name.NetIds},
        {"AddrCoins", name.AddrCoins}, {"Height", name.Height}, {"NameOfValidity", name.NameOfValidity},
        {"Deposit", name.Deposit},
    };
}

json ToJson(const rpc::WitnessVO& witness) {
    return json{
        {"Addr", witness.Addr},
        {"Payload", witness.Payload},
        {"Score", witness.Score},
        {"Vote", witness.Vote},
        {"CreateBlockTime", witness.CreateBlockTime},
    };
}

json ToJson(const rpc::CommunityAddrInfo& community) {
    return json{{"Name", community.Name}, {"Address", community.Address}};
}

json ToJson(const rpc::RespSendToAddress& sent) {
    // Starting from an explicit array makes an empty Vot come out as [] rather than null.
    json outputs = json::array();
    for (const auto& out : sent.Vot) {
        outputs.push_back(json{{"value", out.Value}});
    }
    // Outputs of 5 and 7 give "vot":[{"value":5},{"value":7}]; only the value of each output is
    // written.
    return json{{"g", sent.G}, {"vot", std::move(outputs)}};
}

// Takes result by value so a large list can be moved in rather than copied. A null result still
// produces a "result" member, and code is written as given, without being checked against result.
json Envelope(int64_t code, const std::string& message, json result) {
    return json{{"jsonrpc", "2.0"}, {"code", code}, {"message", message}, {"result", std::move(result)}};
}

}  // namespace stakeboard::sim
