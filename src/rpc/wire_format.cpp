/*
 * Turns a request tree into the text sent to a node, and one finished exchange into a record or an
 * error. It does no I/O and keeps no state between calls. On the way out, a recursive writer
 * appends to a single string and hands doubles to FormatJsonNumber. On the way back,
 * FailureBeforeBody settles the failures that need no look at the body; an envelope body then
 * passes a shape check, text repair, parsing and decoding, and the step that fails supplies the
 * error.
 */
#include "rpc/wire_format.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include <fmt/format.h>

#include "core/utils/json_depth.h"
#include "core/utils/text.h"
#include "core/utils/utf8.h"
#include "rpc/decode.h"

namespace stakeboard::rpc {

namespace {

using nlohmann::json;

// Appends to `out` while recursing, one stack frame per nesting level. A failure deep inside
// leaves half a text behind, which WriteRequestBody drops.
Status writeValue(const json& value, std::string& out) {
    switch (value.type()) {
    case json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.items()) {  // std::map: byte order
            if (!first) {
                out += ',';
            }
            first = false;
            // Wrapping the key in a json string borrows the library's quoting and escaping.
            // `replace` writes U+FFFD for bytes that are not UTF-8, where the default handler
            // would throw.
            out += json(key).dump(-1, ' ', false, json::error_handler_t::replace);
            out += ':';
            if (Status s = writeValue(member, out); !s) {
                return s;
            }
        }
        out += '}';
        return {};
    }
    case json::value_t::array: {
        out += '[';
        bool first = true;
        for (const json& element : value) {
            if (!first) {
                out += ',';
            }
            first = false;
            if (Status s = writeValue(element, out); !s) {
                return s;
            }
        }
        out += ']';
        return {};
    }
    case json::value_t::number_float: {
        const double number = value.get<double>();
        // JSON has no text for NaN or infinity, and dump() would silently write null, so the whole
        // request is refused instead.
        if (!std::isfinite(number)) {
            return Fail("金额或手续费不是有效的数字");
        }
        out += FormatJsonNumber(number);
        return {};
    }
    default:
        // Integers are written here, outside the double path, so large ones lose no digits.
        out += value.dump(-1, ' ', false, json::error_handler_t::replace);
        return {};
    }
}

}  // namespace

// The account is tested first, so when both are bad the error names only the account.
Status CheckCredentials(std::string_view rpcUser, std::string_view rpcPwd) {
    if (utils::HasControlChar(rpcUser)) {
        return Fail("RPC账号含有控制字符，请求未发送");
    }
    if (utils::HasControlChar(rpcPwd)) {
        return Fail("RPC密码含有控制字符，请求未发送");
    }
    return {};
}

std::string FormatJsonNumber(double value) {
    char buffer[64];
    const double magnitude = std::fabs(value);
    // Zero is listed apart because it lies below 1e-6 and would otherwise come out as 0e+00. 1e20
    // is written out as a 1 and twenty zeros, while 1e21 falls through to the scientific form,
    // 1e+21. Either form fits the buffer with room to spare.
    if (magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21)) {
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
        return std::string(buffer, r.ptr);
    }
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string text(buffer, r.ptr);
    // "1e-07" becomes "1e-7": exponents without leading zeros.
    const size_t e = text.find('e');
    // e + 2 skips the letter and the sign, which to_chars always writes. In 1e-07 the loop erases
    // index 3 once and stops, as one digit must remain; 1e+21 has no leading zero and stays as it
    // is.
    if (e != std::string::npos && e + 2 < text.size() && text[e + 2] == '0') {
        size_t digits = e + 2;
        while (digits + 1 < text.size() && text[digits] == '0') {
            text.erase(digits, 1);
        }
    }
    return text;
}

Result<std::string> WriteRequestBody(const nlohmann::json& request) {
    std::string out;
    if (Status s = writeValue(request, out); !s) {
        return std::unexpected(s.error());
    }
    return out;
}

Result<std::string_view> PrepareReplyText(const std::string& body, std::string& repaired) {
    // Checked on the bytes as received, so a refused reply costs neither a repair copy nor a tree.
    switch (utils::CheckJsonShape(body, MaxReplyDepth, MaxReplyEntries, MaxReplyTotalEntries)) {
    case utils::JsonShapeFault::TooDeep:
        return Fail(fmt::format("回复嵌套超过 {} 层，已拒绝", MaxReplyDepth));
    case utils::JsonShapeFault::TooManyEntries:
        return Fail(fmt::format("回复格式错误：列表超过 {} 项，已拒绝", MaxReplyEntries));
    case utils::JsonShapeFault::TooManyEntriesInAll:
        return Fail(fmt::format("回复格式错误：各列表合计超过 {} 项，已拒绝", MaxReplyTotalEntries));
    case utils::JsonShapeFault::None:
        break;
    }
    // The JSON reader refuses a string that is not well-formed UTF-8; a node's label may hold one.
    // An escaped lone surrogate ("\ud800") is refused the same way.
    repaired.clear();
    const bool wellFormed = utils::IsWellFormedUtf8(body);
    if (!wellFormed) {
        repaired = utils::RepairUtf8(body);
    }
    // Works on the repaired bytes when there are any, so a reply with both faults gets both
    // repairs.
    if (std::optional<std::string> escaped = utils::ReplaceLoneSurrogateEscapes(wellFormed ? body : repaired)) {
        repaired = std::move(*escaped);
    }
    // The view points into `body` or `repaired`, so both must outlive it and stay unchanged. An
    // empty `repaired` means that nothing was replaced, which is why it is cleared first.
    return repaired.empty() ? std::string_view(body) : std::string_view(repaired);
}

Result<nlohmann::json> ReadFirstValue(const std::string& body) {
    std::string repaired;
    Result<std::string_view> text = PrepareReplyText(body, repaired);
    if (!text) {
        return std::unexpected(text.error());
    }
    // A body holding exactly one value (the usual case) parses from memory; only a body with something
    // after its first value takes the slower stream reader, which stops after that value.
    json value = json::parse(*text, nullptr, false);
    // With exceptions off, a failed parse only yields a discarded value. For {"a":1} x the
    // trailing x fails the parse above, and the stream reader returns {"a":1}; a body broken
    // inside its first value throws below.
    if (value.is_discarded()) {
        try {
            std::istringstream stream{std::string(*text)};
            stream >> value;
        } catch (const json::exception& e) {
            return Fail(e.what());
        }
    }
    return value;
}

Result<PostResult> ReadPostResult(const std::string& body) {
    Result<json> value = ReadFirstValue(body);
    if (!value) {
        return std::unexpected(value.error());
    }
    return DecodePostResult(std::move(*value));
}

std::string ReplyTooLargeText() {
    // The division is whole: 16777216 / 1048576 gives 16.
    return fmt::format("节点的回复超过 {} MiB，已停止读取", MaxReplyBytes / (1024 * 1024));
}

std::optional<Error> FailureBeforeBody(const HttpOutcome& outcome) {
    switch (outcome.kind) {
    case HttpOutcome::Kind::BadRequest:
        return Error{outcome.error};
    case HttpOutcome::Kind::BodyFailed:
        // The node answered 200, so it may have carried the request out although its reply was
        // lost: the outcome is unknown.
        return Error{outcome.error, true};
    case HttpOutcome::Kind::NoStatus:
        return Error{outcome.error + "Offline", outcome.requestSent};
    case HttpOutcome::Kind::Status:
        break;
    }
    if (outcome.status != 200) {
        return Error{outcome.statusLine};
    }
    return std::nullopt;
}

Result<PostResult> InterpretOutcome(const HttpOutcome& outcome) {
    if (std::optional<Error> failure = FailureBeforeBody(outcome)) {
        return std::unexpected(std::move(*failure));
    }
    Result<PostResult> envelope = ReadPostResult(outcome.body);
    if (!envelope) {
        return envelope;
    }
    // HTTP 200 alone is not success: the envelope's own code must be 2000 as well.
    if (envelope->Code != 2000) {
        return Fail(envelope->Message);
    }
    return envelope;
}

Result<RespGetInfo> InterpretGetInfo(const HttpOutcome& outcome) {
    if (std::optional<Error> failure = FailureBeforeBody(outcome)) {
        return std::unexpected(std::move(*failure));
    }
    return ReadGetInfoReply(outcome.body);
}

// A failed exchange comes back as an error, not as an empty list.
Result<std::vector<RespListAccounts>> InterpretListAccounts(const HttpOutcome& outcome) {
    if (std::optional<Error> failure = FailureBeforeBody(outcome)) {
        return std::unexpected(std::move(*failure));
    }
    return ReadListAccountsReply(outcome.body);
}

}  // namespace stakeboard::rpc
