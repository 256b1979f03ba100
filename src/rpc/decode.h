#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/error.h"
#include "rpc/post_result.h"
#include "rpc/records.h"
#include "rpc/stats_client.h"

// Reading a reply's values into records. Members match field keys without regard to ASCII case; unknown
// members are ignored; a missing or null member leaves its field at zero. Unsigned fields take only
// integers from 0 to 18446744073709551615, signed fields only integers in range, texts only strings. A value
// of the wrong shape fails the whole conversion, and no partial record comes back.
namespace stakeboard::rpc {

Result<PostResult> DecodePostResult(nlohmann::json value);

// The body of a whole 200 reply to "getinfo" or "listaccounts", read straight into the records: the members
// they do not keep are skipped, not built. The same record or error text as ReadPostResult, the code check of
// InterpretOutcome, then DecodeGetInfo or DecodeListAccounts; a body past MaxStatusReplyBytes
// (rpc/wire_format.h) is refused before anything is read. Read with simdjson On-Demand
// (rpc/status_reply_reader.h), and with the SAX reader where that leaves the reply to it. Any thread.
Result<RespGetInfo> ReadGetInfoReply(const std::string& body);
Result<std::vector<RespListAccounts>> ReadListAccountsReply(const std::string& body);
// The same with nlohmann's SAX reader alone, for comparisons (tests, fuzzing, rpc_bench).
Result<RespGetInfo> ReadGetInfoReplySax(const std::string& body);
Result<std::vector<RespListAccounts>> ReadListAccountsReplySax(const std::string& body);

// A record target: null gives the all-zero record.
Result<RespGetInfo> DecodeGetInfo(const nlohmann::json& result);
Result<Nameinfo> DecodeNameinfo(const nlohmann::json& result);
Result<RespSendToAddress> DecodeSendToAddress(const nlohmann::json& result);

// The two detail methods: null gives no record.
Result<std::optional<RespCommunityInfo>> DecodeCommunityInfo(const nlohmann::json& result);
Result<std::optional<RespLightInfo>> DecodeLightInfo(const nlohmann::json& result);

// List targets: null gives an empty list; null entries are dropped.
Result<std::vector<RespListAccounts>> DecodeListAccounts(const nlohmann::json& result);
Result<std::vector<WitnessVO>> DecodeWitnessList(const nlohmann::json& result);
Result<std::vector<CommunityAddrInfo>> DecodeCommunityAddrList(const nlohmann::json& result);
Result<std::vector<Nameinfo>> DecodeNameList(const nlohmann::json& result);

// Map targets: null gives an empty map.
Result<std::map<std::string, std::string>> DecodeTextMap(const nlohmann::json& result);
Result<std::map<std::string, nlohmann::json>> DecodeValueMap(const nlohmann::json& result);
// The reply of "createmultsign", read as a map of values (DecodeValueMap): its "mult_address" when that is
// a text.
Result<RespCreateMultsign> DecodeCreateMultsign(const nlohmann::json& result);

// The statistics server's envelope: "code" and, optionally, "blockBaseInfo".
struct BlockBaseReply {
    int64_t Code = 0;
    std::optional<L1BlockBaseInfo> Info;
};
Result<BlockBaseReply> DecodeBlockBaseReply(const nlohmann::json& value);

}  // namespace stakeboard::rpc
