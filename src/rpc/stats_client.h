#pragma once

#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <string>

#include "core/error.h"

// The statistics server: chain-wide figures over a plain HTTP GET.
namespace stakeboard::rpc {

// The figures as the server sends them; amounts in base units.
struct L1BlockBaseInfo {
    uint64_t Balance = 0;       // "bc": circulating supply
    int64_t WitnessNode = 0;    // "wn"
    int64_t CommunityNode = 0;  // "cn"
    int64_t LightNode = 0;      // "ln"
    uint64_t PledgeTotal = 0;   // "pt": total staked
};

// A statistics request waits at most this long, so a server that accepts and never answers cannot pile up
// fetches or hold a dialog.
inline constexpr long StatsTimeoutMs = 5000;

// The longest reply read from the statistics server. A real one is about 150 bytes; the server is asked
// every second, and a body of 16 MiB (the nodes' cap) of short lists took 517 MB and most of a core each
// time. Past this the read stops and the reply is refused; within it, a reply also keeps the entry limits
// of a node's reply (rpc/wire_format.h).
inline constexpr size_t MaxStatsReplyBytes = 1024 * 1024;

// The error of a statistics reply past MaxStatsReplyBytes.
std::string StatsReplyTooLargeText();

// The whole body of GET http://addr+url, whatever the status. A transport failure is the transport's text; a
// body past MaxStatsReplyBytes, StatsReplyTooLargeText. A request of a stopped `stop` ends early with an error.
Result<std::string> GetRequest(const std::string& addr, const std::string& url, std::stop_token stop = {});

// GET "/v1/GetBlockBase" and its figures: "code" 0 with a "blockBaseInfo" object. Errors:
// "GetBlockBaseRequest decoder.Decode Err: <reader's text> \n" for a body that is not the envelope,
// "GetBlockBaseRequestErr Code:<code>" for another code.
Result<L1BlockBaseInfo> GetBlockBase(const std::string& endpoint, std::stop_token stop = {});

// The figures of a reply body, by the same rules as GetBlockBase (a body past MaxStatsReplyBytes is refused
// with StatsReplyTooLargeText).
Result<L1BlockBaseInfo> ReadBlockBase(const std::string& body);

}  // namespace stakeboard::rpc
