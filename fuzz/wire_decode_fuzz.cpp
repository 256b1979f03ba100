// A node's reply body: the first value, the envelope, the outcome the caller sees, and every record decoder run
// on the envelope's result, each compared with what rpc/decode.h promises.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <type_traits>

#include <fmt/format.h>

#include "fuzz_check.h"
#include "json_oracle.h"
#include "record_specs.h"
#include "core/utils/json_depth.h"
#include "core/utils/utf8.h"
#include "rpc/decode.h"
#include "rpc/status_reply_reader.h"
#include "rpc/wire_format.h"

namespace {

using namespace stakeboard;
using namespace stakeboard::fuzz;

// These three texts are compared whole, so a change of wording in the reader has to be made here
// too.
const std::string DepthRefused = fmt::format("回复嵌套超过 {} 层，已拒绝", rpc::MaxReplyDepth);

const std::string EntriesRefused = fmt::format("回复格式错误：列表超过 {} 项，已拒绝", rpc::MaxReplyEntries);

const std::string TotalRefused = fmt::format("回复格式错误：各列表合计超过 {} 项，已拒绝", rpc::MaxReplyTotalEntries);

// The first value of `body`, or nothing when the reader must refuse the body.
std::optional<json> checkFirstValue(const std::string& rawBody) {
    const Result<json> read = rpc::ReadFirstValue(rawBody);
    // Bytes that are not well-formed UTF-8 are read as U+FFFD: the oracle reads the repaired text.
    std::string body = utils::IsWellFormedUtf8(rawBody) ? rawBody : utils::RepairUtf8(rawBody);
    // Without this step an escaped lone surrogate would make nlohmann's parser fail on text the
    // reader accepts. The text is kept as it is when no replacement comes back.
    body = utils::ReplaceLoneSurrogateEscapes(body).value_or(body);
    FUZZ_CHECK(utils::IsWellFormedUtf8(body), "the repaired text is well-formed");
    const FirstValue probe = ProbeFirstValue(body, false, rpc::MaxReplyDepth + 1);
    // Limits come before validity here: a body past one of them must be refused with a limit's
    // text, even when it is malformed as well.
    if (probe.depth > rpc::MaxReplyDepth || probe.entries > rpc::MaxReplyEntries ||
        probe.totalEntries > rpc::MaxReplyTotalEntries) {
        FUZZ_CHECK(!read, "a value nested past the limit, a list past its cap or past the cap in all, is refused");
        FUZZ_CHECK(read.error().message == DepthRefused || read.error().message == EntriesRefused ||
                       read.error().message == TotalRefused,
                   "the refusal names the limit");
        return std::nullopt;
    }
    // The parser's wording is not pinned down, only that the refusal has some text.
    if (!probe.valid) {
        FUZZ_CHECK(!read, "a body that does not start with a JSON value is refused");
        FUZZ_CHECK(!read.error().message.empty(), "the refusal says why");
        return std::nullopt;
    }
    FUZZ_CHECK(read.has_value(), "a first value within the limit is read, whatever follows it");
    json expected;
    // Extraction from a stream stops after the first value, so for `{} x` the oracle expects `{}`.
    // The probe has already found the value valid, so this does not throw.
    std::istringstream stream(body);
    stream >> expected;
    FUZZ_CHECK(*read == expected, "the first value is the one the stream reader sees");
    FUZZ_CHECK(DepthOf(*read) <= rpc::MaxReplyDepth, "no value deeper than the limit comes back");
    return expected;
}

// The envelope promised for `value`, or nothing when it must be refused; `result` gets the result member.
std::optional<json> expectedEnvelope(const json& value, json& result) {
    // Reset first, so a reply that is null, is not an object or has no result member leaves null,
    // which the record checks then take as their input.
    result = nullptr;
    // A null reply is no error: it stands for an envelope with default fields.
    if (value.is_null()) {
        return Actual(rpc::PostResult{}, EnvelopeSpec);
    }
    // The object test is in the loop condition because `key()` throws on iterators of other
    // values. A list or a number therefore skips the loop and is left to ExpectedRecord.
    for (auto member = value.begin(); value.is_object() && member != value.end(); ++member) {
        if (FoldEqual(member.key(), "result")) {
            result = *member;  // byte order: the last twin wins, null or not
        }
    }
    return ExpectedRecord(value, EnvelopeSpec);
}

// For decoders that take a null result as a default-built record. Other values follow the field
// specs, and an empty return means that the decoder must refuse.
template <typename R, size_t N>
std::optional<json> expectedRecordOrZero(const json& result, const std::array<FieldSpec<R>, N>& fields) {
    return result.is_null() ? std::optional<json>(Actual(R{}, fields)) : ExpectedRecord(result, fields);
}

// For decoders that tell "no record" from a failure. A null result must succeed with an empty
// optional; any other result must either fail or succeed with a record in it, never succeed empty.
template <typename R, size_t N>
void checkOptionalRecord(const Result<std::optional<R>>& decoded, const json& result,
                         const std::array<FieldSpec<R>, N>& fields, const char* what) {
    if (result.is_null()) {
        FUZZ_CHECK(decoded.has_value() && !decoded->has_value(), what);
        return;
    }
    const std::optional<json> expected = ExpectedRecord(result, fields);
    FUZZ_CHECK(!decoded || decoded->has_value(), what);
    // Both levels are tested before the double dereference: the Result may hold an error, and the
    // optional inside it may be empty.
    CheckDecoded(decoded, expected, decoded && *decoded ? Actual(**decoded, fields) : json(), what);
}

// Works out the text map by hand: a null result gives an empty map and a null member an empty
// string, so {"a":null,"b":"x"} becomes {"a":"","b":"x"}. One member of another kind, as in
// {"a":1}, refuses the whole map.
void checkTextMap(const json& result) {
    const auto decoded = rpc::DecodeTextMap(result);
    std::optional<json> expected = json::object();
    if (!result.is_null()) {
        if (!result.is_object()) {
            expected.reset();
        }
        // Testing `expected` first ends the walk at the first refusal. It also keeps `key()` from
        // being called on a list, where it would throw.
        for (auto member = result.begin(); expected && member != result.end(); ++member) {
            if (member->is_null()) {
                (*expected)[member.key()] = "";
            } else if (member->is_string()) {
                (*expected)[member.key()] = *member;
            } else {
                expected.reset();
            }
        }
    }
    CheckDecoded(decoded, expected, decoded ? json(*decoded) : json(), "text map");
}

// Unlike the text map, this keeps members of every kind unchanged: {"a":null,"b":1} comes back as
// it is, null included. A null result gives an empty map, and a result that is neither null nor an
// object is refused.
void checkValueMap(const json& result) {
    const auto decoded = rpc::DecodeValueMap(result);
    std::optional<json> expected;
    if (result.is_null()) {
        expected = json::object();
    } else if (result.is_object()) {
        expected = result;
    }
    CheckDecoded(decoded, expected, decoded ? json(*decoded) : json(), "value map");
}

// Gives the same result to every decoder, whichever call it might have answered. A result that
// fits one record is thus also a test that the others refuse it or read it by their own specs.
void checkRecords(const json& result) {
    const auto info = rpc::DecodeGetInfo(result);
    CheckDecoded(info, expectedRecordOrZero(result, GetInfoSpec), info ? Actual(*info, GetInfoSpec) : json(),
                 "getinfo");
    const auto name = rpc::DecodeNameinfo(result);
    CheckDecoded(name, expectedRecordOrZero(result, NameinfoSpec), name ? Actual(*name, NameinfoSpec) : json(),
                 "findname");
    const auto sent = rpc::DecodeSendToAddress(result);
    CheckDecoded(sent, expectedRecordOrZero(result, SendToAddressSpec),
                 sent ? Actual(*sent, SendToAddressSpec) : json(), "sendtoaddress");
    // These two differ from the three records above on a null result: they report that there is no
    // record instead of a default one.
    checkOptionalRecord(rpc::DecodeCommunityInfo(result), result, CommunityInfoSpec, "community node detail");
    checkOptionalRecord(rpc::DecodeLightInfo(result), result, LightInfoSpec, "light node detail");
    // The list decoders share one oracle, ExpectedList, and differ in the field spec applied to
    // the entries.
    const auto accounts = rpc::DecodeListAccounts(result);
    CheckDecoded(accounts, ExpectedList(result, ListAccountsSpec),
                 accounts ? ActualList(*accounts, ListAccountsSpec) : json(), "listaccounts");
    const auto witnesses = rpc::DecodeWitnessList(result);
    CheckDecoded(witnesses, ExpectedList(result, WitnessSpec), witnesses ? ActualList(*witnesses, WitnessSpec) : json(),
                 "getwitnesslist");
    const auto communities = rpc::DecodeCommunityAddrList(result);
    CheckDecoded(communities, ExpectedList(result, CommunityAddrSpec),
                 communities ? ActualList(*communities, CommunityAddrSpec) : json(), "getallcommunityaddr");
    const auto names = rpc::DecodeNameList(result);
    CheckDecoded(names, ExpectedList(result, NameinfoSpec), names ? ActualList(*names, NameinfoSpec) : json(),
                 "getnames");
    checkTextMap(result);
    checkValueMap(result);
}

// Compares a direct reader with the tree path: both succeed with equal fields, or both fail with
// the same text. The first check makes it valid to dereference `tree` wherever `read` holds a
// value.
template <typename T, typename Fields>
void checkReadAlike(const Result<T>& read, const Result<T>& tree, const Fields& fields, const char* what) {
    FUZZ_CHECK(read.has_value() == tree.has_value(), what);
    if (read) {
        // The getinfo reply is one record and the other a list of them, so they need different
        // conversions to JSON. `if constexpr` is required because the branch for the other type
        // need not compile.
        if constexpr (std::is_same_v<T, rpc::RespGetInfo>) {
            FUZZ_CHECK(Actual(*read, fields) == Actual(*tree, fields), what);
        } else {
            FUZZ_CHECK(ActualList(*read, fields) == ActualList(*tree, fields), what);
        }
    } else {
        FUZZ_CHECK(read.error().message == tree.error().message, what);
    }
}

// Each reader behind the two status replies on its own: the SAX reader always, simdjson's On-Demand reader
// where it answers (it leaves the rest to the SAX reader).
void checkEachStatusReader(const std::string& body, const Result<rpc::RespGetInfo>& infoTree,
                           const Result<std::vector<rpc::RespListAccounts>>& accountsTree) {
    checkReadAlike(rpc::ReadGetInfoReplySax(body), infoTree, GetInfoSpec, "getinfo, SAX reader");
    checkReadAlike(rpc::ReadListAccountsReplySax(body), accountsTree, ListAccountsSpec, "listaccounts, SAX reader");
    // There are two levels here: the outer one is empty when the On-Demand reader does not answer,
    // and the inner Result holds a record or an error. An error it does answer with must match the
    // tree path's text too.
    if (const auto info = rpc::ReadGetInfoOnDemand(body)) {
        checkReadAlike(*info, infoTree, GetInfoSpec, "getinfo, On-Demand reader");
    }
    if (const auto accounts = rpc::ReadListAccountsOnDemand(body)) {
        checkReadAlike(*accounts, accountsTree, ListAccountsSpec, "listaccounts, On-Demand reader");
    }
}

// The two status replies, read straight into their records, give what the tree path gives: record or error
// text alike.
void checkStatusReplies(const rpc::HttpOutcome& http, const Result<rpc::PostResult>& outcome) {
    // The status readers have a size cap of their own. Past it they must refuse whatever the tree
    // path made of the body, so the comparison is skipped.
    if (http.body.size() > rpc::MaxStatusReplyBytes) {
        FUZZ_CHECK(!rpc::InterpretGetInfo(http) && !rpc::InterpretListAccounts(http), "a long status reply is refused");
        return;
    }
    // An error from `outcome` is carried into the tree result, so failures of the envelope and
    // codes other than success are compared as well as failures of the record.
    const auto info = rpc::InterpretGetInfo(http);
    const auto infoTree =
        outcome ? rpc::DecodeGetInfo(outcome->Result) : Result<rpc::RespGetInfo>(std::unexpected(outcome.error()));
    FUZZ_CHECK(info.has_value() == infoTree.has_value(), "getinfo read both ways succeeds alike");
    if (info) {
        FUZZ_CHECK(Actual(*info, GetInfoSpec) == Actual(*infoTree, GetInfoSpec), "getinfo read both ways");
    } else {
        FUZZ_CHECK(info.error().message == infoTree.error().message, "getinfo's error read both ways");
    }
    const auto accounts = rpc::InterpretListAccounts(http);
    const auto accountsTree = outcome ? rpc::DecodeListAccounts(outcome->Result)
                                      : Result<std::vector<rpc::RespListAccounts>>(std::unexpected(outcome.error()));
    FUZZ_CHECK(accounts.has_value() == accountsTree.has_value(), "listaccounts read both ways succeeds alike");
    if (accounts) {
        FUZZ_CHECK(ActualList(*accounts, ListAccountsSpec) == ActualList(*accountsTree, ListAccountsSpec),
                   "listaccounts read both ways");
    } else {
        FUZZ_CHECK(accounts.error().message == accountsTree.error().message, "listaccounts' error read both ways");
    }
    // This goes past InterpretGetInfo and InterpretListAccounts to the readers themselves, so a
    // fault in one reader is not hidden by the other answering first.
    checkEachStatusReader(http.body, infoTree, accountsTree);
}

}  // namespace

// Bodies far deeper than a fuzzer's inputs, built here rather than kept as files: each would exhaust the stack
// if the depth guard let it through to a copy.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A million entries in short lists, each list within its cap: refused by the entries in all.
    std::string shortLists = R"({"code":2000,"result":[)";
    // Each inner list holds ten empty objects, 100,000 × 10 in all. The first goes without a comma
    // to keep the JSON valid, so the count is the reason for the refusal.
    for (int i = 0; i < 100000; ++i) {
        shortLists += i == 0 ? "[{},{},{},{},{},{},{},{},{},{}]" : ",[{},{},{},{},{},{},{},{},{},{}]";
    }
    shortLists += "]}";
    // Both ways in are tried, the envelope reader itself and the interpretation of an HTTP reply,
    // and both must give the same text.
    for (const Result<rpc::PostResult>& refused :
         {rpc::ReadPostResult(shortLists),
          rpc::InterpretOutcome(
              rpc::HttpOutcome{rpc::HttpOutcome::Kind::Status, true, std::string(""), 200, "200 OK", shortLists})}) {
        FUZZ_CHECK(!refused && refused.error().message == TotalRefused, "entries in all past the cap are refused");
    }
    const size_t deep = 300000;
    const std::string nested = std::string(deep, '[') + std::string(deep, ']');
    // The nesting sits under the result member, stands bare, is made of braces that never close,
    // or follows a UTF-8 byte order mark. The braces are not valid JSON, yet the depth text is
    // still expected, so the guard has to act before a syntax error is reported.
    for (const std::string& body :
         {R"({"code":2000,"result":)" + nested + "}", nested, std::string(deep, '{'), "\xEF\xBB\xBF" + nested}) {
        const Result<rpc::PostResult> envelope = rpc::ReadPostResult(body);
        FUZZ_CHECK(!envelope && envelope.error().message == DepthRefused, "a deep body is refused before parsing");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    const std::optional<json> value = checkFirstValue(body);

    Result<rpc::PostResult> envelope = rpc::ReadPostResult(body);
    // The status is fixed at 200, so what InterpretOutcome returns varies with the body alone.
    const rpc::HttpOutcome http{rpc::HttpOutcome::Kind::Status, true, std::string(""), 200, "200 OK", body};
    const Result<rpc::PostResult> outcome = rpc::InterpretOutcome(http);
    // Runs before the test for a first value, so that the direct readers are also compared on
    // bodies that hold none.
    checkStatusReplies(http, outcome);
    // A body refused by the first-value reader must fail in the envelope too, and InterpretOutcome
    // must pass on the envelope's error text unchanged.
    if (!value) {
        FUZZ_CHECK(!envelope, "no envelope without a first value");
        FUZZ_CHECK(!outcome && outcome.error().message == envelope.error().message,
                   "the caller sees the reader's text");
        return 0;
    }
    json result;
    const std::optional<json> expected = expectedEnvelope(*value, result);
    CheckDecoded(envelope, expected, envelope ? Actual(*envelope, EnvelopeSpec) : json(), "envelope");
    // The envelope has just been compared with the oracle, so a failure here is an expected one,
    // and what remains is that its text reaches the caller.
    if (!envelope) {
        FUZZ_CHECK(!outcome && outcome.error().message == envelope.error().message, "the caller sees the shape error");
        return 0;
    }
    FUZZ_CHECK(envelope->Result == result, "the envelope carries the reply's result");
    // 2000 is the code that counts as success. With another code the call fails with the node's
    // own message, and `outcomeUnknown` must be false because the node did answer.
    if (envelope->Code == 2000) {
        FUZZ_CHECK(outcome.has_value() && outcome->Result == result, "a success reaches the caller");
    } else {
        FUZZ_CHECK(!outcome && !outcome.error().outcomeUnknown && outcome.error().message == envelope->Message,
                   "another code gives the node's message");
    }
    // Runs whatever the code was, so the decoders also see results that came with a failure code.
    checkRecords(envelope->Result);
    return 0;
}
