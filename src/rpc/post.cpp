/*
 * Makes single blocking calls on the caller's own thread, each with a curl handle that is freed on
 * return. Post checks and writes everything that can fail locally, lets an HttpExchange set up the
 * handle and read the result, and has the outcome interpreted. ProbeCertificate stops after the
 * TLS handshake and reports the certificate the node showed and whether it was refused.
 */
#include "rpc/post.h"

#include <curl/curl.h>

#include <memory>

#include "core/task_pool.h"
#include "core/utils/endpoint.h"
#include "rpc/certificate_probe.h"
#include "rpc/http_exchange.h"

namespace stakeboard::rpc {

namespace {

// Lets a call made from a pool task give up when the pool stops (the console is closing): curl asks at
// least once a second, also while it waits on a node that never answers.
int onProgress(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // Any value but 0 makes curl end the transfer with CURLE_ABORTED_BY_CALLBACK, which Post
    // reports as a cancelled request.
    return static_cast<const std::stop_token*>(stop)->stop_requested() ? 1 : 0;
}

}  // namespace

Result<PostResult> Post(const std::string& addr, const std::string& rpcUser, const std::string& rpcPwd,
                        const nlohmann::json& request, const std::string& tlsPin) {
    if (Status usable = CheckCredentials(rpcUser, rpcPwd); !usable) {
        return std::unexpected(usable.error());
    }
    Result<std::string> body = WriteRequestBody(request);
    if (!body) {
        return std::unexpected(body.error());
    }
    InitCurlOnce();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
    if (!easy) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "无法创建 HTTP 连接"));
    }
    HttpExchange exchange(RpcCall{addr, rpcUser, rpcPwd, std::move(*body), tlsPin});
    exchange.Prepare(easy.get());
    const std::stop_token stop = CurrentTaskStopToken();
    // A token that can never ask for a stop needs no callback. Curl keeps only the address of
    // `stop`, which must therefore live until curl_easy_perform returns.
    if (stop.stop_possible()) {
        curl_easy_setopt(easy.get(), CURLOPT_XFERINFOFUNCTION, &onProgress);
        curl_easy_setopt(easy.get(), CURLOPT_XFERINFODATA, &stop);
        // Curl leaves the progress callback uncalled unless this is switched off.
        curl_easy_setopt(easy.get(), CURLOPT_NOPROGRESS, 0L);
    }
    const CURLcode code = curl_easy_perform(easy.get());
    // Comes before the check for cancelling, because the cancelled error also carries
    // `requestSent` from the outcome.
    HttpOutcome outcome = exchange.Finish(easy.get(), code);
    if (code == CURLE_ABORTED_BY_CALLBACK) {
        return std::unexpected(Error(Text(QT_TRANSLATE_NOOP("CoreText", "请求已取消")), outcome.requestSent));
    }
    return InterpretOutcome(std::move(outcome));
}

// A refused certificate is a successful probe, with `refusal` and `failure` filled in; an error
// means a bad address, no certificate, or a connection that failed for another reason.
Result<CertificateProbe> ProbeCertificate(const std::string& addr, const std::string& tlsPin) {
    const Result<utils::Endpoint> endpoint = utils::ParseEndpoint(addr);
    if (!endpoint) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "节点地址无效：%1"), endpoint.error());
    }
    if (!endpoint->tls) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "节点地址不是 https 地址"));
    }
    InitCurlOnce();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
    if (!easy) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "无法创建 HTTP 连接"));
    }
    // The check, the URL's endpoint and the error buffer are locals that outlast the blocking
    // perform below.
    TlsCheck check(*endpoint, tlsPin);
    const std::string url = endpoint->Url("/");
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* handle = easy.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_CONNECT_ONLY, 1L);  // the handshake, and not a byte of a request
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, CallTimeoutMs);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // Turns off any proxy, including one set in the environment, so the handshake is with the
    // node's address itself.
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    UseTlsCheck(handle, check);
    const CURLcode code = curl_easy_perform(handle);
    // Without a certificate there is nothing to show, so the node counts as offline, with curl's
    // own text when the check has no better one.
    if (!check.presented()) {
        return std::unexpected(
            Error(Text("%1Offline", TlsFailure(check, code, errorBuffer).value_or(Text(std::string(errorBuffer))))));
    }
    CertificateProbe probe;
    probe.certificate = *check.presented();
    probe.refusal = check.refusal();
    // Looked at before `code`, since a refusal also makes the handshake fail and would otherwise
    // lose the certificate. The branch below is for one that was accepted while the connection
    // still failed.
    if (probe.refusal != TlsRefusal::None) {
        probe.failure = check.FailureText({});
    } else if (code != CURLE_OK) {
        return std::unexpected(Error(Text(
            "%1Offline", TlsFailure(check, code, errorBuffer).value_or(Text(std::string(curl_easy_strerror(code)))))));
    }
    return probe;
}

}  // namespace stakeboard::rpc
