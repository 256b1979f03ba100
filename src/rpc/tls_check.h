#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/utils/endpoint.h"

// OpenSSL's types, declared here so that this header does not bring OpenSSL's into the layers above.
struct ssl_st;
struct ssl_ctx_st;
struct x509_store_ctx_st;

namespace stakeboard::rpc {

// What a node's certificate shows, for the operator's decision to trust it.
struct CertificateInfo {
    std::string fingerprint;  // SHA-256 of the DER certificate, utils::ParseFingerprint's form
    std::string subject;      // one line, "CN=node,O=Example" (outside text: shown as it came)
    std::string notBefore;    // "2027-01-03 12:00:00 UTC"
    std::string notAfter;
};

// Why a TLS connection was given up before a byte of the request was written.
enum class TlsRefusal {
    None,
    Untrusted,     // no pin, and no system CA vouches for the certificate: the operator may pin it
    PinChanged,    // a pin, and the node shows another certificate
    Expired,       // outside its validity, pinned or not
    HostMismatch,  // CA-signed for another name or address (a pinned certificate's names are not checked)
};

// The certificate checks of one TLS connection to an "https://" endpoint, made in the handshake's verify
// step, so that a refused certificate ends the handshake before any request (and its credentials) exists.
// With a pin, the leaf certificate's SHA-256 fingerprint must equal it, and its validity dates must hold;
// its issuer and names are not checked (a self-signed certificate the operator chose to trust). Without
// one, the chain must lead to a CA of the system's store (OpenSSL's default paths: SSL_CERT_FILE and
// SSL_CERT_DIR are honoured) and the certificate must name the endpoint's host or IP address.
//
// One check per connection, owned by whoever owns the connection and alive until its handshake has ended;
// used on that connection's thread only.
class TlsCheck {
public:
    TlsCheck(const utils::Endpoint& endpoint, std::string pin);
    TlsCheck(const TlsCheck&) = delete;
    TlsCheck& operator=(const TlsCheck&) = delete;

    // Whether the checks use the system's CA store (no pin).
    bool needsSystemStore() const { return pin_.empty(); }

    // Sets `ssl` up before its handshake: these checks in its verify step, the host to verify, and SNI for a
    // host name. False (and nothing to connect with) when OpenSSL refused a setting.
    bool Attach(ssl_st* ssl);
    // The same for a context from which a library (libcurl) makes the connection itself: the checks ride on
    // the context, which must serve this one connection only.
    bool AttachContext(ssl_ctx_st* context);

    TlsRefusal refusal() const { return refusal_; }
    // The certificate the node showed, once its handshake got that far.
    const std::optional<CertificateInfo>& presented() const { return presented_; }
    // The sentence a failed handshake ends with: the refusal's own, or the library's reason (`library`)
    // in "TLS 连接失败：%1".
    Text FailureText(std::string_view library) const;

    // OpenSSL's verify callback; public for the C callback's sake only.
    static int OnVerify(int preverified, x509_store_ctx_st* store);

private:
    int verify(int preverified, x509_store_ctx_st* store);

    utils::Endpoint endpoint_;
    std::string pin_;
    TlsRefusal refusal_ = TlsRefusal::None;
    std::string reason_;  // OpenSSL's text for an untrusted chain
    std::optional<CertificateInfo> presented_;
};

// Sets up a client context as every TLS connection to a node wants it: TLS 1.2 or later, peer verification,
// no renegotiation (the checks run in the first handshake only), no session resumption (every connection
// shows and proves its certificate), and the system's CA store when `systemStore`. A pinned connection needs
// no store: its chain is not asked about, and leaving the store out spares each handshake the look-ups in
// the system's certificate directory (and each libcurl connection the parse of the CA bundle). False when
// OpenSSL refused a setting.
bool PrepareClientContext(ssl_ctx_st* context, bool systemStore);

// A fresh client context so prepared, or null. Free it with FreeClientContext.
ssl_ctx_st* NewClientContext(bool systemStore);
void FreeClientContext(ssl_ctx_st* context);

// The text of OpenSSL's most recent error on this thread (emptying its queue), or `fallback` when none.
std::string TakeTlsError(std::string_view fallback);

}  // namespace stakeboard::rpc
