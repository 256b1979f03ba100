#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "core/error.h"
#include "rpc/post_result.h"
#include "rpc/records.h"

namespace stakeboard::rpc {

// One blocking call to a node: POST `request` to http://addr/rpc with the "user" and "password" headers,
// at most 6 seconds in all. Gives the envelope of a reply whose "code" is 2000, or the error text. An
// "https://" address is reached over TLS under `tlsPin` (RpcCall::tlsPin): a refused certificate ends the
// call before the request is written.
Result<PostResult> Post(const std::string& addr, const std::string& rpcUser, const std::string& rpcPwd,
                        const nlohmann::json& request, const std::string& tlsPin = {});

}  // namespace stakeboard::rpc
