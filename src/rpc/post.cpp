#include "rpc/post.h"

#include <curl/curl.h>

#include <memory>

#include "rpc/http_exchange.h"

namespace stakeboard::rpc {

Result<PostResult> Post(const std::string& addr, const std::string& rpcUser, const std::string& rpcPwd,
                        const nlohmann::json& request) {
    Result<std::string> body = WriteRequestBody(request);
    if (!body) {
        return std::unexpected(body.error());
    }
    InitCurlOnce();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
    if (!easy) {
        return Fail("无法创建 HTTP 连接");
    }
    HttpExchange exchange(RpcCall{addr, rpcUser, rpcPwd, std::move(*body)});
    exchange.Prepare(easy.get());
    const CURLcode code = curl_easy_perform(easy.get());
    return InterpretOutcome(exchange.Finish(easy.get(), code));
}

}  // namespace stakeboard::rpc
