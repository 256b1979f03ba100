#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "rpc/records.h"

// The two status replies ("getinfo", "listaccounts") read with simdjson's On-Demand API, the fast path of
// ReadGetInfoReply and ReadListAccountsReply (rpc/decode.h). It walks the reply once, matches member keys on
// their raw text (folded once, as every reader here does) and takes each value straight into its field. It
// answers where the answer is plain: a well-formed envelope whose record members have their fields' kinds,
// or a code other than 2000 with a text message. A field named by several members, in any spelling, takes
// the value of the greatest raw key in byte order (the later of exact twins), nulls aside, as the tree path's
// map gives it. Anything else gives nothing, and the caller reads the reply as before (PrepareReplyText, then
// the SAX reader), whose records and error texts are the tree path's: a syntax error or anything after the
// first value, bytes that are not UTF-8 (simdjson validates them all), a value of the wrong kind, a null under
// the key a field holds, "result" twice, a key written with escapes, a number past what simdjson reads, or a
// reply past the depth and entry limits of rpc/wire_format.h (counted as it walks). Every value is read or validated,
// so a reply this reader accepts is one the tree path accepts. Escapes of lone surrogates read as U+FFFD, as the tree
// path reads them. A call costs time linear in `body` (the size cap is the caller's).
//
// simdjson finds the structure with the best SIMD code the CPU runs (chosen at run time); the walk itself is
// its portable code, as the build targets any x86-64. Each thread reads with a parser of its own, kept
// between calls and grown to the longest reply it read (at most MaxStatusReplyBytes and its index).
namespace stakeboard::rpc {

std::optional<Result<RespGetInfo>> ReadGetInfoOnDemand(std::string_view body);
std::optional<Result<std::vector<RespListAccounts>>> ReadListAccountsOnDemand(std::string_view body);

}  // namespace stakeboard::rpc
