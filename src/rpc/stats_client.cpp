/*
 * Fetches a body with a libcurl GET and turns it into block figures. GetBlockBase hands what
 * GetRequest returns to ReadBlockBase, which can also be called on its own and so checks the size
 * again. The Download on GetRequest's stack is the state shared with the two curl callbacks:
 * onBody fills it and marks an overflow, onProgress reads its stop tokens, and GetRequest looks at
 * it afterwards to choose the error.
 */
#include "rpc/stats_client.h"

#include <curl/curl.h>

#include <memory>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/task_pool.h"
#include "core/utils/endpoint.h"
#include "rpc/decode.h"
#include "rpc/http_exchange.h"
#include "rpc/wire_format.h"

namespace stakeboard::rpc {

namespace {

// Needs no lock: curl_easy_perform runs both callbacks on the thread that called it, and returns
// before this goes out of scope.
struct Download {
    std::string body;
    size_t maxBytes = 0;
    bool overflow = false;
    std::stop_token stop;
    std::stop_token taskStop;  // the pool's, when the request runs as a pool task
};

size_t onBody(char* data, size_t size, size_t count, void* userp) {
    auto* download = static_cast<Download*>(userp);
    const size_t length = size * count;
    // Checked before appending, so the body never grows past the limit: with 1,048,000 bytes held
    // of 1,048,576, a chunk of 576 is kept and one of 577 refused. Returning 0 for a non-empty
    // chunk makes curl end the transfer with a write error.
    if (download->body.size() + length > download->maxBytes) {
        download->overflow = true;
        return 0;
    }
    download->body.append(data, length);
    return length;
}

// Lets a request end early when its owner or the pool stops: curl asks at least once a second.
int onProgress(void* userp, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* download = static_cast<Download*>(userp);
    return download->stop.stop_requested() || download->taskStop.stop_requested() ? 1 : 0;
}

}  // namespace

Text StatsReplyTooLarge() {
    // Whole MiB, as the text has always been written (and translated).
    return Text(QT_TRANSLATE_NOOP("CoreText", "统计服务器的回复超过 %1 MiB，已停止读取"),
                MaxStatsReplyBytes / (1024 * 1024));
}

std::string StatsReplyTooLargeText() {
    return StatsReplyTooLarge().original();
}

Result<std::string> GetRequest(const std::string& addr, const std::string& url, std::stop_token stop) {
    InitCurlOnce();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
    if (!easy) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "无法创建 HTTP 连接"));
    }
    Download download;
    download.maxBytes = MaxStatsReplyBytes;
    download.stop = std::move(stop);
    download.taskStop = CurrentTaskStopToken();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // The parsed address, never the typed text: libcurl would read "010.0.0.1" as octal.
    const Result<utils::Endpoint> endpoint = utils::ParseEndpoint(addr);
    if (!endpoint) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "统计服务器地址无效：%1"), endpoint.error());
    }
    const std::string target = endpoint->Url(url);
    CURL* handle = easy.get();
    curl_easy_setopt(handle, CURLOPT_URL, target.c_str());
    // An https server is reached over TLS only, its certificate verified against the system's CAs.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, endpoint->tls ? "https" : "http");
    // With an empty pin, TlsCheck::verify goes by OpenSSL's own verdict on chain and host. The
    // object must outlive curl_easy_perform, as TlsFailure reads it afterwards.
    TlsCheck tls(*endpoint, {});
    if (endpoint->tls) {
        UseTlsCheck(handle, tls);
    }
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, StatsTimeoutMs);
    // Keeps libcurl from using signals for its timeouts, which is unsafe in a process with several
    // threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // Matches every host, so proxies named in the environment are not used either.
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &download);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &download);
    // Progress calls are off by default; without this line onProgress would not run and a stop
    // would go unnoticed.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    const CURLcode code = curl_easy_perform(handle);
    // An HTTP error status also ends here, since CURLOPT_FAILONERROR is not set: a 404's page is
    // returned as a body.
    if (code == CURLE_OK) {
        return std::move(download.body);
    }
    // Asked before the general cases, because curl itself reports an overflow only as a failed
    // write.
    if (download.overflow) {
        return std::unexpected<Error>(StatsReplyTooLarge());
    }
    if (code == CURLE_ABORTED_BY_CALLBACK) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "请求已取消"));
    }
    if (std::optional<Text> refused = endpoint->tls ? TlsFailure(tls, code, errorBuffer) : std::nullopt) {
        return std::unexpected(Error(std::move(*refused)));
    }
    return Fail(errorBuffer[0] != '\0' ? std::string(errorBuffer) : std::string(curl_easy_strerror(code)));
}

Result<L1BlockBaseInfo> ReadBlockBase(const std::string& body) {
    if (body.size() > MaxStatsReplyBytes) {
        return std::unexpected<Error>(StatsReplyTooLarge());
    }
    Result<nlohmann::json> value = ReadFirstValue(body);
    if (!value) {
        //: %1: why the statistics server's reply could not be read
        return Fail(QT_TRANSLATE_NOOP("CoreText", "GetBlockBaseRequest decoder.Decode Err: %1 \n"), value.error());
    }
    Result<BlockBaseReply> reply = DecodeBlockBaseReply(*value);
    if (!reply) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "GetBlockBaseRequest decoder.Decode Err: %1 \n"), reply.error());
    }
    // Checked before Info, so that a refusal without figures reports its code and not a missing
    // object.
    if (reply->Code != 0) {
        return Fail("GetBlockBaseRequestErr Code:%1", reply->Code);
    }
    if (!reply->Info) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "GetBlockBaseRequest: 回复中没有 blockBaseInfo"));
    }
    return *reply->Info;
}

Result<L1BlockBaseInfo> GetBlockBase(const std::string& endpoint, std::stop_token stop) {
    Result<std::string> body = GetRequest(endpoint, "/v1/GetBlockBase", std::move(stop));
    if (!body) {
        return std::unexpected(body.error());
    }
    return ReadBlockBase(*body);
}

}  // namespace stakeboard::rpc
