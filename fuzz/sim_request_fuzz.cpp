// The simulated node's side of a call: requests read from a connection's buffer one after the other, the body
// of each read into the call, and the error reply the client then reads.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "http_message.h"
#include "json_oracle.h"
#include "rpc/http_reply_reader.h"
#include "rpc/wire_format.h"
#include "rpc_call.h"
#include "wire_records.h"

namespace {

using namespace stakeboard;
using namespace stakeboard::sim;
using fuzz::DepthOf;
using fuzz::FirstValue;
using fuzz::ProbeFirstValue;
using nlohmann::json;

const std::string DepthRefused = fmt::format("the request nests deeper than {} levels", MaxRequestDepth);

bool sameRequest(const HttpRequest& a, const HttpRequest& b) {
    return a.method == b.method && a.path == b.path && a.query == b.query && a.headers == b.headers &&
           a.body == b.body && a.keepAlive == b.keepAlive;
}

// What the client reads from the simulator's reply `bytes`: the status, and the node's error text if any.
Result<rpc::PostResult> clientReads(const std::string& bytes, int status) {
    rpc::HttpReplyReader reader;
    FUZZ_CHECK(reader.Feed(bytes) == rpc::HttpReplyReader::State::Done, "the client reads the whole reply");
    FUZZ_CHECK(reader.Status() == status, "the client reads the status sent");
    return rpc::InterpretOutcome(rpc::HttpOutcome{rpc::HttpOutcome::Kind::Status, true, std::string(""),
                                                  reader.Status(), reader.StatusLine(), std::move(reader.Body())});
}

void checkCall(const std::string& body) {
    const auto call = ReadRpcCall(body);
    const FirstValue probe = ProbeFirstValue(body, true, MaxRequestDepth + 1);
    std::string refusal;
    json value;
    if (probe.depth > MaxRequestDepth) {
        refusal = DepthRefused;
    } else if (!probe.valid || !(value = json::parse(body)).is_object()) {
        refusal = "the request is not a JSON object";
    } else if (!value.contains("method") || !value["method"].is_string()) {
        refusal = "the request names no method";
    }
    if (!refusal.empty()) {
        // The depth scan runs before the parser and does not stop at a syntax error: a malformed body that
        // goes on nesting past the limit after its first error is refused for its depth.
        const bool deepAfterError = !probe.valid && !call && call.error().message == DepthRefused;
        if (deepAfterError) {
            refusal = DepthRefused;
        }
        FUZZ_CHECK(!call && call.error().code == codes::BadRequest && call.error().message == refusal,
                   "a bad body is refused with its reason");
        const auto read = clientReads(HttpResponse(200,
                                                   Envelope(call.error().code, call.error().message, json())
                                                       .dump(-1, ' ', false, json::error_handler_t::replace),
                                                   true),
                                      200);
        FUZZ_CHECK(!read && read.error().message == refusal, "the client shows the node's reason");
        return;
    }
    FUZZ_CHECK(call.has_value(), "a call within the limit is read");
    FUZZ_CHECK(call->method == value["method"].get<std::string>(), "the method is the body's");
    FUZZ_CHECK(call->params == value.value("params", json()), "the parameters are the body's");
    FUZZ_CHECK(DepthOf(call->params) < MaxRequestDepth, "no parameters deeper than the limit come through");
}

}  // namespace

// A body far deeper than a fuzzer's inputs, built here rather than kept as a file: copying its parameters once
// exhausted the simulator's stack.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const size_t deep = 400000;
    const std::string body =
        R"({"method":"getinfo","params":{"x":)" + std::string(deep, '[') + std::string(deep, ']') + "}}";
    for (const std::string& text : {body, "\xEF\xBB\xBF" + body}) {
        const auto call = ReadRpcCall(text);
        FUZZ_CHECK(!call && call.error().message == DepthRefused, "a deep body is refused before parsing");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view buffer(reinterpret_cast<const char*>(data), size);
    // A connection's buffer may hold several requests back to back, as a client that pipelines sends them.
    for (int round = 0; round < 8; ++round) {
        HttpRequest request;
        const ParseOutcome outcome = ParseRequest(buffer, request);
        if (outcome.status == ParseStatus::Incomplete) {
            return 0;
        }
        if (outcome.status == ParseStatus::Bad) {
            const int status = outcome.errorStatus;
            FUZZ_CHECK(status == 400 || status == 413 || status == 431 || status == 501 || status == 505,
                       "a refusal carries a status the simulator answers with");
            const auto read = clientReads(HttpResponse(status, ReasonPhrase(status), false, "text/plain"), status);
            FUZZ_CHECK(!read && read.error().message == fmt::format("{} {}", status, ReasonPhrase(status)),
                       "the client shows the status line");
            return 0;
        }
        const size_t n = outcome.consumed;
        FUZZ_CHECK(n > 0 && n <= buffer.size(), "a request takes bytes of the buffer");
        FUZZ_CHECK(request.body.size() <= MaxBodyBytes, "the body stays under the cap");
        FUZZ_CHECK(n >= request.body.size() + 4 && buffer.substr(n - request.body.size() - 4, 4) == "\r\n\r\n" &&
                       buffer.substr(n - request.body.size(), request.body.size()) == request.body,
                   "the body is the bytes after the head");
        // The request alone reads the same, and any part of it is not yet a request.
        HttpRequest alone;
        const ParseOutcome whole = ParseRequest(buffer.substr(0, n), alone);
        FUZZ_CHECK(whole.status == ParseStatus::Complete && whole.consumed == n && sameRequest(request, alone),
                   "a request reads the same without what follows it");
        for (const size_t cut : {n - 1, n - request.body.size() - 1, size_t{data[0]} % n}) {
            HttpRequest part;
            FUZZ_CHECK(ParseRequest(buffer.substr(0, cut), part).status == ParseStatus::Incomplete,
                       "part of a request waits for the rest");
        }
        (void)request.QueryValue("mode");
        (void)request.Header("content-length");
        checkCall(request.body);
        buffer.remove_prefix(n);
    }
    return 0;
}
