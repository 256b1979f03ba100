#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a node answers, as typed records: no JSON value leaves the protocol layer (the envelope is in
// rpc/post_result.h). Base-unit counts stay unsigned 64-bit integers here; callers turn them into coins
// with AmountDivCV.
namespace stakeboard::rpc {

// "getinfo".
struct RespGetInfo {
    uint64_t Balance = 0;
    uint64_t BalanceFrozen = 0;
    uint64_t BalanceLockup = 0;
    uint64_t Group = 0;
    uint64_t StartingBlock = 0;
    uint64_t StartBlockTime = 0;
    uint64_t HighestBlock = 0;
    uint64_t CurrentBlock = 0;
    uint64_t PulledStates = 0;
    uint64_t SnapshotHeight = 0;
    uint64_t LightNode = 0;
    uint64_t CommunityNode = 0;
    uint64_t WitnessNode = 0;
    uint64_t NameDepositMin = 0;
    uint64_t BlockTime = 0;  // nanoseconds
};

// One element of "listaccounts".
struct RespListAccounts {
    int64_t Index = 0;
    std::string Name;
    std::string AddrCoin;
    uint64_t Value = 0;
    uint64_t ValueFrozen = 0;
    uint64_t ValueLockup = 0;
    int64_t Type = 0;
    std::string MainAddrCoin;
};

// "getcommunitynodedetail".
struct RespCommunityInfo {
    uint64_t Deposit = 0;
    uint64_t Vote = 0;
    uint64_t LightCount = 0;
    double RewardRatio = 0;
    uint64_t Reward = 0;
    std::string WitnessName;
    std::string WitnessAddr;
    uint64_t StartHeight = 0;
    uint64_t FrozenReward = 0;
    std::string Contract;
    std::string Name;
};

// "getlightnodedetail".
struct RespLightInfo {
    std::string CommunityAddr;
    std::string CommunityName;
    uint64_t Vote = 0;
    uint64_t FrozenReward = 0;
    std::string LightAddr;
    std::string Name;
};

// One registered name: an element of "getnames", the reply of "findname".
struct Nameinfo {
    std::string Name;
    std::string Owner;
    std::vector<std::string> NetIds;
    std::vector<std::string> AddrCoins;
    uint64_t Height = 0;
    uint64_t NameOfValidity = 0;
    uint64_t Deposit = 0;
};

// One element of "getwitnesslist".
struct WitnessVO {
    std::string Addr;
    std::string Payload;
    uint64_t Score = 0;
    uint64_t Vote = 0;
    int64_t CreateBlockTime = 0;
};

// One element of "getallcommunityaddr".
struct CommunityAddrInfo {
    std::string Name;
    std::string Address;
};

struct Vout {
    uint64_t Value = 0;
};

// "sendtoaddress".
struct RespSendToAddress {
    uint64_t G = 0;  // fee charged, base units
    std::vector<Vout> Vot;
};

// "createmultsign".
struct RespCreateMultsign {
    std::optional<std::string> MultAddress;  // "mult_address" when the node gave it as a text
};

}  // namespace stakeboard::rpc
