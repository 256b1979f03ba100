#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/error.h"
#include "rpc/post_result.h"
#include "rpc/records.h"

// The node protocol as pure functions: what goes on the wire and how an answer is read. The transports
// only move bytes.
namespace stakeboard::rpc {

// The longest reply body read from a node; a node that streams without end is cut off there.
inline constexpr size_t MaxReplyBytes = 16 * 1024 * 1024;

// The longest body of the two status replies ("getinfo", "listaccounts"), which are read on the one
// transport thread as they arrive. A full page of 100 accounts is about 21 KB; reading costs about 8 ms of
// CPU a MiB whatever the body holds (bench/rpc_bench: 131 ms for 16 MiB of long names), so a node sending
// 16 MiB twice a tick held every other node's replies up by a quarter of a second. Past this the reply is
// refused before anything is parsed: at most ~16 ms of the thread per reply.
inline constexpr size_t MaxStatusReplyBytes = 2 * 1024 * 1024;

// The deepest nesting of arrays and objects a reply may have. Real replies need four levels; deeper values
// are refused before they are parsed, since copying or writing one recurses once per level.
inline constexpr size_t MaxReplyDepth = 64;

// The most entries one list (or object) of a reply may hold. Real replies hold a few hundred at most
// ("listaccounts" asks for 100); a longer one is refused before it is parsed, as 16 MiB of empty entries
// would otherwise become millions of values and records.
inline constexpr size_t MaxReplyEntries = 10000;

// The most entries all lists and objects of one reply may hold together. A full page of "listaccounts" holds
// about 900, and a list at MaxReplyEntries of the widest record about 90,000; 16 MiB of short lists of empty
// objects would hold 5.6 million, which took 517 MB as a tree. Refused, like the others, before anything is
// parsed; a reply at this limit reads in a few milliseconds into a few MB (bench/rpc_bench).
inline constexpr size_t MaxReplyTotalEntries = 100000;

// The error of a reply cut off at MaxReplyBytes, and the same in Chinese.
Text ReplyTooLarge();
std::string ReplyTooLargeText();

// The request body: compact, members in byte order at every level, whole numbers as integers, doubles as
// the shortest decimal that reads back to the same value (plain for 1e-6 <= |x| < 1e21). A NaN or an
// infinite number is refused before anything is sent.
Result<std::string> WriteRequestBody(const nlohmann::json& request);

// The shortest text of a JSON number holding `value`, as the request body writes it.
std::string FormatJsonNumber(double value);

// What came back from one exchange, before the protocol looks at it.
struct HttpOutcome {
    enum class Kind {
        BadRequest,  // the endpoint does not form a valid URL; nothing was sent
        NoStatus,    // no status arrived: unreachable, refused, reset, timed out
        Status,      // a status line arrived and the body was read whole
        BodyFailed,  // a 200 status arrived but the body could not be read
    };
    Kind kind = Kind::NoStatus;
    // The whole request (head and body) was handed to the connection: for NoStatus, the node may have
    // received it.
    bool requestSent = false;
    Text error;  // the transport's text for BadRequest, NoStatus and BodyFailed
    long status = 0;
    std::string statusLine;  // "401 Unauthorized"
    std::string body;
    // NoStatus because the TLS checks refused the node's certificate (rpc/tls_check.h): `error` says why.
    bool certificateRefused = false;
};

// The reply envelope or the error text the caller sees: "Offline" appended to failures before a status,
// the status line for any status but 200, the node's "message" when "code" is not 2000. A failure after the
// whole request was sent and before a whole reply was read carries `outcomeUnknown`.
Result<PostResult> InterpretOutcome(const HttpOutcome& outcome);

// The error InterpretOutcome gives before it reads the body (no status, a status but 200, a body not read
// whole); nothing for a whole 200 reply.
std::optional<Error> FailureBeforeBody(const HttpOutcome& outcome);

// The two replies a status update reads, straight into their records: what InterpretOutcome followed by
// DecodeGetInfo or DecodeListAccounts gives, record and error text alike, without a JSON tree in between;
// but a body past MaxStatusReplyBytes is refused unread.
Result<RespGetInfo> InterpretGetInfo(const HttpOutcome& outcome);
Result<std::vector<RespListAccounts>> InterpretListAccounts(const HttpOutcome& outcome);

// Refuses an RPC user or password holding a control character (C0, CR and LF among them, or DEL): the
// value travels in a header line, which such a character would end or corrupt. Every transport asks this
// before anything is sent; the error names which of the two, never its value.
Status CheckCredentials(std::string_view rpcUser, std::string_view rpcPwd);

// The first JSON value of `body`; anything after it is ignored. A body that does not start with a value
// gives the reader's text; a value nested deeper than MaxReplyDepth, holding a list longer than
// MaxReplyEntries, or more than MaxReplyTotalEntries entries in all, is refused before it is parsed. Bytes that are not
// well-formed UTF-8, and escapes of lone surrogates, become U+FFFD, so one bad label does not fail the whole reply.
Result<nlohmann::json> ReadFirstValue(const std::string& body);

// The checks and repairs ReadFirstValue makes before it parses: the text to parse (`body`, or its repair
// kept in `repaired`), or the error of a value too deep or a list too long.
Result<std::string_view> PrepareReplyText(const std::string& body, std::string& repaired);

// The envelope held by the first JSON value of `body`; anything after it is ignored.
Result<PostResult> ReadPostResult(const std::string& body);

}  // namespace stakeboard::rpc
