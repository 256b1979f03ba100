/*
 * Tables that pair each wire key with the kind of value it must hold and a getter that reads the
 * decoded member back as JSON. ExpectedRecord walks a table over the raw reply to build the
 * promise, and Actual walks the same table over the decoder's record, so both give objects with
 * the same keys that compare with ==. A member without a row is missing from both sides, and the
 * comparison then says nothing about it.
 */
#pragma once

#include <array>

#include "json_oracle.h"
#include "rpc/post_result.h"
#include "rpc/records.h"
#include "rpc/stats_client.h"

// The members of every record a node or the statistics server sends, as the oracle reads them: key, kind, and
// how to take the decoded field back out of the record.
namespace stakeboard::fuzz {

using namespace rpc;

// clang-format off
#define FIELD(R, key, kind, member) \
    FieldSpec<R> { key, Kind::kind, [](const R& r) { return json(r.member); } }
// clang-format on

inline json voutValues(const RespSendToAddress& r) {
    // A getter returns one JSON value, so the outputs are flattened to the list of their amounts,
    // the shape ExpectedVouts gives: a "vot" of [{"value":5},null,{"value":7}] is promised as
    // [5,7].
    json values = json::array();
    for (const Vout& vout : r.Vot) {
        values.push_back(vout.Value);
    }
    return values;
}

// The reply's result has no row here, since it can be JSON of any shape and no Kind covers that;
// the node reply target compares it separately.
inline const std::array<FieldSpec<PostResult>, 3> EnvelopeSpec{{
    FIELD(PostResult, "jsonrpc", Text, Jsonrpc),
    FIELD(PostResult, "code", Signed, Code),
    FIELD(PostResult, "message", Text, Message),
}};

// The count in the type must follow the rows. One row too many does not compile, but one too few
// leaves a row with an empty key and a null getter, which Actual would call.
inline const std::array<FieldSpec<RespGetInfo>, 15> GetInfoSpec{{
    FIELD(RespGetInfo, "balance", Unsigned, Balance),
    FIELD(RespGetInfo, "BalanceFrozen", Unsigned, BalanceFrozen),
    FIELD(RespGetInfo, "BalanceLockup", Unsigned, BalanceLockup),
    FIELD(RespGetInfo, "group", Unsigned, Group),
    FIELD(RespGetInfo, "StartingBlock", Unsigned, StartingBlock),
    FIELD(RespGetInfo, "StartBlockTime", Unsigned, StartBlockTime),
    FIELD(RespGetInfo, "HighestBlock", Unsigned, HighestBlock),
    FIELD(RespGetInfo, "CurrentBlock", Unsigned, CurrentBlock),
    FIELD(RespGetInfo, "PulledStates", Unsigned, PulledStates),
    FIELD(RespGetInfo, "SnapshotHeight", Unsigned, SnapshotHeight),
    FIELD(RespGetInfo, "LightNode", Unsigned, LightNode),
    FIELD(RespGetInfo, "CommunityNode", Unsigned, CommunityNode),
    FIELD(RespGetInfo, "WitnessNode", Unsigned, WitnessNode),
    FIELD(RespGetInfo, "NameDepositMin", Unsigned, NameDepositMin),
    FIELD(RespGetInfo, "BlockTime", Unsigned, BlockTime),
}};

// Signed and Unsigned differ below zero: a "Type" of -1 is read, while a "Value" of -1 refuses the
// account and with it the whole list.
inline const std::array<FieldSpec<RespListAccounts>, 8> ListAccountsSpec{{
    FIELD(RespListAccounts, "Index", Signed, Index),
    FIELD(RespListAccounts, "Name", Text, Name),
    FIELD(RespListAccounts, "AddrCoin", Text, AddrCoin),
    FIELD(RespListAccounts, "Value", Unsigned, Value),
    FIELD(RespListAccounts, "ValueFrozen", Unsigned, ValueFrozen),
    FIELD(RespListAccounts, "ValueLockup", Unsigned, ValueLockup),
    FIELD(RespListAccounts, "Type", Signed, Type),
    FIELD(RespListAccounts, "MainAddrCoin", Text, MainAddrCoin),
}};

// Double takes any JSON number, so a reward_ratio of 5 is promised as 5.0; a "vote" of 1.5 refuses
// the record, as Unsigned takes whole numbers only.
inline const std::array<FieldSpec<RespCommunityInfo>, 11> CommunityInfoSpec{{
    FIELD(RespCommunityInfo, "deposit", Unsigned, Deposit),
    FIELD(RespCommunityInfo, "vote", Unsigned, Vote),
    FIELD(RespCommunityInfo, "light_count", Unsigned, LightCount),
    FIELD(RespCommunityInfo, "reward_ratio", Double, RewardRatio),
    FIELD(RespCommunityInfo, "reward", Unsigned, Reward),
    FIELD(RespCommunityInfo, "witness_name", Text, WitnessName),
    FIELD(RespCommunityInfo, "witness_addr", Text, WitnessAddr),
    FIELD(RespCommunityInfo, "start_height", Unsigned, StartHeight),
    FIELD(RespCommunityInfo, "frozen_reward", Unsigned, FrozenReward),
    FIELD(RespCommunityInfo, "contract", Text, Contract),
    FIELD(RespCommunityInfo, "name", Text, Name),
}};

inline const std::array<FieldSpec<RespLightInfo>, 6> LightInfoSpec{{
    FIELD(RespLightInfo, "community_addr", Text, CommunityAddr),
    FIELD(RespLightInfo, "community_name", Text, CommunityName),
    FIELD(RespLightInfo, "vote", Unsigned, Vote),
    FIELD(RespLightInfo, "frozen_reward", Unsigned, FrozenReward),
    FIELD(RespLightInfo, "light_addr", Text, LightAddr),
    FIELD(RespLightInfo, "name", Text, Name),
}};

// Serves both a single record and a list of them. In the TextList rows a null entry is kept as
// empty text, so ["a",null] becomes ["a",""], unlike the null records that ExpectedList drops.
inline const std::array<FieldSpec<Nameinfo>, 7> NameinfoSpec{{
    FIELD(Nameinfo, "Name", Text, Name),
    FIELD(Nameinfo, "Owner", Text, Owner),
    FIELD(Nameinfo, "NetIds", TextList, NetIds),
    FIELD(Nameinfo, "AddrCoins", TextList, AddrCoins),
    FIELD(Nameinfo, "Height", Unsigned, Height),
    FIELD(Nameinfo, "NameOfValidity", Unsigned, NameOfValidity),
    FIELD(Nameinfo, "Deposit", Unsigned, Deposit),
}};

// The kinds also differ at the top of the range: 9223372036854775808 fits "Score" but refuses the
// record as "CreateBlockTime", being one past the signed maximum.
inline const std::array<FieldSpec<WitnessVO>, 5> WitnessSpec{{
    FIELD(WitnessVO, "Addr", Text, Addr),
    FIELD(WitnessVO, "Payload", Text, Payload),
    FIELD(WitnessVO, "Score", Unsigned, Score),
    FIELD(WitnessVO, "Vote", Unsigned, Vote),
    FIELD(WitnessVO, "CreateBlockTime", Signed, CreateBlockTime),
}};

inline const std::array<FieldSpec<CommunityAddrInfo>, 2> CommunityAddrSpec{{
    FIELD(CommunityAddrInfo, "Name", Text, Name),
    FIELD(CommunityAddrInfo, "Address", Text, Address),
}};

// The "vot" row is written out because FIELD can only read a member as it stands, and this one
// needs voutValues to convert it.
inline const std::array<FieldSpec<RespSendToAddress>, 2> SendToAddressSpec{{
    FIELD(RespSendToAddress, "g", Unsigned, G),
    FieldSpec<RespSendToAddress>{"vot", Kind::Vouts, &voutValues},
}};

inline const std::array<FieldSpec<L1BlockBaseInfo>, 5> BlockBaseSpec{{
    FIELD(L1BlockBaseInfo, "bc", Unsigned, Balance),
    FIELD(L1BlockBaseInfo, "wn", Signed, WitnessNode),
    FIELD(L1BlockBaseInfo, "cn", Signed, CommunityNode),
    FIELD(L1BlockBaseInfo, "ln", Signed, LightNode),
    FIELD(L1BlockBaseInfo, "pt", Unsigned, PledgeTotal),
}};

#undef FIELD

}  // namespace stakeboard::fuzz
