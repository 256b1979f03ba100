#pragma once

// libcurl's types appear here: include this header inside the protocol layer only. Other layers reach the
// transports through rpc/event_transport.h and rpc/socket_transport.h, which do without it.
#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>

#include "rpc/rpc_call.h"
#include "rpc/tls_check.h"
#include "rpc/wire_format.h"

namespace stakeboard::rpc {

// One HTTP exchange on a curl easy handle: the options every node call is made with, and the collection
// of its status line and body. Both transports drive it; it must stay at one address while curl works.
class HttpExchange {
public:
    explicit HttpExchange(RpcCall call);
    ~HttpExchange();
    HttpExchange(const HttpExchange&) = delete;
    HttpExchange& operator=(const HttpExchange&) = delete;

    // Sets up `easy` (fresh or reused after curl_easy_reset) for this call.
    void Prepare(CURL* easy);

    // What came of it, once curl has finished with `code`.
    HttpOutcome Finish(CURL* easy, CURLcode code);

    const RpcCall& call() const { return call_; }

private:
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onBody(char* data, size_t size, size_t count, void* self);

    RpcCall call_;
    std::unique_ptr<TlsCheck> tls_;      // for an "https://" endpoint
    std::string url_;                    // from the parsed endpoint; empty when it does not parse
    std::optional<Text> endpointError_;  // why the endpoint does not parse
    curl_slist* headers_ = nullptr;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    std::string statusLine_;
    std::string body_;
    bool overflow_ = false;
    bool refusedBody_ = false;
};

// Once per process, before the first call from any thread.
void InitCurlOnce();

// Makes `easy` reach its https URL under `check` alone: libcurl's own verification is switched off and every
// new connection's OpenSSL context gets TLS 1.2+, the system's CAs and `check` in its verify step
// (CURLOPT_SSL_CTX_FUNCTION), so that a refused certificate ends the handshake before libcurl writes the
// request. (CURLOPT_PINNEDPUBLICKEY would pin the key, not the certificate; CURLINFO_CERTINFO is read only
// after the request went out.) No TLS session is resumed, so every connection shows its certificate.
// `check` must outlive the transfer. A connection libcurl keeps and reuses was checked once, when it was made:
// in a multi handle (host-name and IPv6 nodes of the poller) a connection made under a pin that the operator
// has since replaced may carry calls until it closes; it was verified to the certificate trusted then.
void UseTlsCheck(CURL* easy, TlsCheck& check);

// The text of a transfer that ended in its TLS handshake under `check`: the check's refusal, else libcurl's
// reason; nothing when `code` is no TLS failure and the check refused nothing.
std::optional<Text> TlsFailure(const TlsCheck& check, CURLcode code, const char* errorBuffer);

}  // namespace stakeboard::rpc
