/*
 * Turns a request body into a method name and parameters, refusing malformed input with an error
 * value instead of an exception.
 */
#include "rpc_call.h"

#include <fmt/format.h>

#include "core/utils/json_depth.h"

namespace stakeboard::sim {

using nlohmann::json;

std::expected<RpcCall, CallError> ReadRpcCall(const std::string& body) {
    if (utils::NestsDeeperThan(body, MaxRequestDepth)) {
        return std::unexpected(
            CallError{codes::BadRequest, fmt::format("the request nests deeper than {} levels", MaxRequestDepth)});
    }
    // With exceptions switched off, a syntax error yields a discarded value, which the next check
    // catches.
    json call = json::parse(body, nullptr, false);
    if (call.is_discarded() || !call.is_object()) {
        return std::unexpected(CallError{codes::BadRequest, "the request is not a JSON object"});
    }
    const auto method = call.find("method");
    if (method == call.end() || !method->is_string()) {
        return std::unexpected(CallError{codes::BadRequest, "the request names no method"});
    }
    // The parameters start as null, so a missing "params" and an explicit null look the same to
    // the caller.
    RpcCall read{method->get<std::string>(), json()};
    if (const auto params = call.find("params"); params != call.end()) {
        read.params = std::move(*params);  // taken over, not copied
    }
    return read;
}

}  // namespace stakeboard::sim
