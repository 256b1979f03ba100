#pragma once

#include <string>

namespace stakeboard::rpc {

// Everything one node call needs: where, who, and the body already written.
struct RpcCall {
    std::string endpoint;  // "ip:port" as typed; port 80 when none. Connected to as parsed (utils::ParseEndpoint)
    std::string rpcUser;
    std::string rpcPwd;
    std::string body;
};

// The total time limit of one call: connecting, sending, waiting and reading.
inline constexpr long CallTimeoutMs = 6000;

}  // namespace stakeboard::rpc
