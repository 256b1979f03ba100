#pragma once

#include <string>

namespace stakeboard::rpc {

// Everything one node call needs: where, who, and the body already written.
struct RpcCall {
    std::string endpoint;  // "ip:port" or "https://ip:port" as typed. Connected to as parsed (utils::ParseEndpoint)
    std::string rpcUser;
    std::string rpcPwd;
    std::string body;
    // For an "https://" endpoint: the SHA-256 fingerprint of the certificate the operator trusts (Peer::TlsPin);
    // empty, the system's CAs and the host name decide (rpc/tls_check.h). Unused for a plain endpoint.
    std::string tlsPin;
};

// The total time limit of one call: connecting, sending, waiting and reading.
inline constexpr long CallTimeoutMs = 6000;

}  // namespace stakeboard::rpc
