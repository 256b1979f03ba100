#include "rpc/http_exchange.h"

#include <openssl/ssl.h>

#include <cstring>
#include <mutex>

#include <fmt/format.h>

#include "core/utils/endpoint.h"

namespace stakeboard::rpc {

namespace {

// "user: x", or "user;" for an empty value: libcurl drops a header written "user:" with nothing after it.
std::string headerLine(const char* name, const std::string& value) {
    if (value.empty()) {
        return fmt::format("{};", name);
    }
    return fmt::format("{}: {}", name, value);
}

CURLcode onSslContext(CURL*, void* context, void* check) {
    auto* ssl = static_cast<SSL_CTX*>(context);
    auto* tls = static_cast<TlsCheck*>(check);
    if (!PrepareClientContext(ssl, tls->needsSystemStore()) || !tls->AttachContext(ssl)) {
        return CURLE_SSL_CERTPROBLEM;
    }
    return CURLE_OK;
}

}  // namespace

void UseTlsCheck(CURL* easy, TlsCheck& check) {
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &onSslContext);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &check);
}

std::optional<Text> TlsFailure(const TlsCheck& check, CURLcode code, const char* errorBuffer) {
    const bool tlsCode = code == CURLE_SSL_CONNECT_ERROR || code == CURLE_PEER_FAILED_VERIFICATION ||
                         code == CURLE_SSL_CERTPROBLEM || code == CURLE_SSL_CIPHER ||
                         code == CURLE_SSL_CACERT_BADFILE || code == CURLE_SSL_ISSUER_ERROR ||
                         code == CURLE_SSL_INVALIDCERTSTATUS || code == CURLE_SSL_PINNEDPUBKEYNOTMATCH;
    if (check.refusal() == TlsRefusal::None && !tlsCode) {
        return std::nullopt;
    }
    return check.FailureText(errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code));
}

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpExchange::HttpExchange(RpcCall call) : call_(std::move(call)) {
    // The URL holds the parsed address, never the typed text: libcurl would read "010.0.0.1" as octal.
    if (Result<utils::Endpoint> endpoint = utils::ParseEndpoint(call_.endpoint)) {
        url_ = endpoint->Url("/rpc");
        if (endpoint->tls) {
            tls_ = std::make_unique<TlsCheck>(*endpoint, call_.tlsPin);
        }
    } else {
        endpointError_ = Text(QT_TRANSLATE_NOOP("CoreText", "节点地址无效：%1"), endpoint.error());
    }
    headers_ = curl_slist_append(headers_, headerLine("user", call_.rpcUser).c_str());
    headers_ = curl_slist_append(headers_, headerLine("password", call_.rpcPwd).c_str());
    // libcurl adds these to a POST by itself; the node gets none of them.
    headers_ = curl_slist_append(headers_, "Content-Type:");
    headers_ = curl_slist_append(headers_, "Accept:");
    headers_ = curl_slist_append(headers_, "Expect:");
}

HttpExchange::~HttpExchange() {
    curl_slist_free_all(headers_);
}

void HttpExchange::Prepare(CURL* easy) {
    errorBuffer_[0] = '\0';
    statusLine_.clear();
    body_.clear();
    overflow_ = false;
    refusedBody_ = false;

    curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());  // empty for an invalid endpoint: curl sends nothing
    // An https endpoint is reached over TLS or not at all: libcurl may not fall back to plain text.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, tls_ ? "https" : "http");
    if (tls_) {
        UseTlsCheck(easy, *tls_);
    }
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, call_.body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call_.body.size()));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, CallTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Nodes are reached directly: no proxy from the environment, no redirects.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpExchange::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpExchange::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    // Endpoints are IP addresses: there is nothing to resolve again.
    curl_easy_setopt(easy, CURLOPT_DNS_CACHE_TIMEOUT, -1L);
}

size_t HttpExchange::onHeader(char* data, size_t size, size_t count, void* self) {
    auto* exchange = static_cast<HttpExchange*>(self);
    const size_t length = size * count;
    std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
        // "HTTP/1.1 401 Unauthorized\r\n" gives "401 Unauthorized"; the last status line wins.
        const size_t blank = line.find(' ');
        std::string_view status = blank == std::string_view::npos ? std::string_view{} : line.substr(blank + 1);
        while (!status.empty() && (status.back() == '\r' || status.back() == '\n')) {
            status.remove_suffix(1);
        }
        exchange->statusLine_.assign(status);
    }
    return length;
}

size_t HttpExchange::onBody(char* data, size_t size, size_t count, void* self) {
    auto* exchange = static_cast<HttpExchange*>(self);
    const size_t length = size * count;
    // A status other than 200 decides the outcome: the body is not read.
    if (exchange->statusLine_.rfind("200", 0) != 0) {
        exchange->refusedBody_ = true;
        return 0;
    }
    if (exchange->body_.size() + length > MaxReplyBytes) {
        exchange->overflow_ = true;
        return 0;
    }
    exchange->body_.append(data, length);
    return length;
}

HttpOutcome HttpExchange::Finish(CURL* easy, CURLcode code) {
    HttpOutcome outcome;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    const std::string transportText =
        errorBuffer_[0] != '\0' ? std::string(errorBuffer_) : std::string(curl_easy_strerror(code));
    if (status == 0) {
        if (endpointError_) {
            outcome.kind = HttpOutcome::Kind::BadRequest;
            outcome.error = *endpointError_;
            return outcome;
        }
        if (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL) {
            outcome.kind = HttpOutcome::Kind::BadRequest;
        } else if (std::optional<Text> refused = tls_ ? TlsFailure(*tls_, code, errorBuffer_) : std::nullopt) {
            outcome.kind = HttpOutcome::Kind::NoStatus;  // the handshake ended it: nothing was written
            outcome.error = std::move(*refused);
            outcome.certificateRefused = tls_->refusal() != TlsRefusal::None;
            return outcome;
        } else {
            outcome.kind = HttpOutcome::Kind::NoStatus;
            // libcurl counts the body as uploaded once it has left, whether it went with the head or after.
            curl_off_t uploaded = 0;
            curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &uploaded);
            outcome.requestSent = uploaded >= 0 && static_cast<size_t>(uploaded) == call_.body.size();
        }
        outcome.error = transportText;
        return outcome;
    }
    outcome.status = status;
    outcome.statusLine = statusLine_.empty() ? std::to_string(status) : statusLine_;
    if (status != 200 || code == CURLE_OK) {
        outcome.kind = HttpOutcome::Kind::Status;
        outcome.body = std::move(body_);
        return outcome;
    }
    outcome.kind = HttpOutcome::Kind::BodyFailed;
    outcome.error = overflow_ ? ReplyTooLarge() : Text(transportText);
    return outcome;
}

}  // namespace stakeboard::rpc
