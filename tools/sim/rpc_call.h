#pragma once

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "chain.h"

// The call a node request's body holds, read before any fault or wallet logic sees it.
namespace stakeboard::sim {

// The deepest nesting a request body may have. Real requests need three levels; deeper bodies are refused
// before they are parsed, since copying or writing a value recurses once per level and a body of a million
// brackets would exhaust the stack.
inline constexpr size_t MaxRequestDepth = 64;

struct RpcCall {
    std::string method;
    nlohmann::json params;  // null when the request has none
};

// The method and parameters of `body`: a JSON object with a text "method" and any "params". Anything else,
// and a body nested deeper than MaxRequestDepth, is refused with codes::BadRequest and a message.
std::expected<RpcCall, CallError> ReadRpcCall(const std::string& body);

}  // namespace stakeboard::sim
