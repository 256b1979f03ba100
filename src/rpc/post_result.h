#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace stakeboard::rpc {

// The reply envelope of every call. `Code` 2000 is success. Inside the protocol layer only: callers get
// typed records (rpc/records.h).
struct PostResult {
    std::string Jsonrpc;
    int64_t Code = 0;
    std::string Message;
    nlohmann::json Result;  // null when the reply had none
};

}  // namespace stakeboard::rpc
