/*
 * Judges a server's certificate during the TLS handshake and words the refusal afterwards. A
 * TlsCheck is stored in the ex data of a connection or a context, where the static OnVerify finds
 * it again; verify then records in it the certificate shown and the reason of a refusal, which
 * FailureText turns into a message. The check must therefore stay at its address for as long as a
 * handshake can still reach it. Contexts prepared here also carry OnVerify, so a connection
 * without a check is refused.
 */
#include "rpc/tls_check.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <memory>

#include <fmt/format.h>

#include "core/utils/fingerprint.h"

namespace stakeboard::rpc {

namespace {

// Where a connection's or a context's check is kept for the verify callback.
int sslIndex() {
    // A static local reserves one slot per process, thread-safely. A new index on each call would
    // make OnVerify look where Attach stored nothing.
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}
int contextIndex() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// SHA-256 as upper-case hex pairs joined by colons: bytes 0A and FF give "0A:FF", a whole digest
// 95 characters. verify compares it with the pin as plain text, so a pin must have exactly this
// form. An empty result, on failure, matches no pin.
std::string fingerprintOf(X509* certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(certificate, EVP_sha256(), digest, &length) != 1) {
        return {};
    }
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += fmt::format("{}{:02X}", i == 0 ? "" : ":", digest[i]);
    }
    return hex;
}

std::string subjectOf(X509* certificate) {
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), &BIO_free);
    if (!out) {
        return {};
    }
    // RFC 2253 order and escaping, with UTF-8 kept as it is rather than escaped byte by byte.
    X509_NAME_print_ex(out.get(), X509_get_subject_name(certificate), 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    // The data belongs to the BIO and has no terminating null, so it is copied by length before
    // the BIO is freed.
    const long length = BIO_get_mem_data(out.get(), &data);
    return length > 0 ? std::string(data, static_cast<size_t>(length)) : std::string();
}

std::string timeOf(const ASN1_TIME* time) {
    std::tm parts{};
    // The null test is needed: ASN1_TIME_to_tm reads null as the current time, which would pass
    // for a certificate date.
    if (time == nullptr || ASN1_TIME_to_tm(time, &parts) != 1) {
        return {};
    }
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return text;
}

// A date field that cannot be read counts as outside the validity too.
bool outsideValidity(int error) {
    return error == X509_V_ERR_CERT_HAS_EXPIRED || error == X509_V_ERR_CERT_NOT_YET_VALID ||
           error == X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD || error == X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD;
}

bool hostMismatch(int error) {
    return error == X509_V_ERR_HOSTNAME_MISMATCH || error == X509_V_ERR_IP_ADDRESS_MISMATCH;
}

// The host the certificate must name, on the verification parameters of a connection or a context.
bool setHost(X509_VERIFY_PARAM* param, const utils::Endpoint& endpoint) {
    if (endpoint.kind == utils::Endpoint::Kind::HostName) {
        return X509_VERIFY_PARAM_set1_host(param, endpoint.host.c_str(), endpoint.host.size()) == 1;
    }
    return X509_VERIFY_PARAM_set1_ip_asc(param, endpoint.host.c_str()) == 1;
}

}  // namespace

TlsCheck::TlsCheck(const utils::Endpoint& endpoint, std::string pin) : endpoint_(endpoint), pin_(std::move(pin)) {}

// Call before the handshake starts. On false the connection must not be used, as its check or
// expected host may be missing.
bool TlsCheck::Attach(SSL* ssl) {
    SSL_set_verify(ssl, SSL_VERIFY_PEER, &TlsCheck::OnVerify);
    if (SSL_set_ex_data(ssl, sslIndex(), this) != 1 || !setHost(SSL_get0_param(ssl), endpoint_)) {
        return false;
    }
    // The server name extension carries host names only, not IP addresses. It lets a server with
    // several certificates choose the right one.
    if (endpoint_.kind == utils::Endpoint::Kind::HostName) {
        return SSL_set_tlsext_host_name(ssl, endpoint_.host.c_str()) == 1;
    }
    return true;
}

// For connections made by other code from this context: each takes over the callback and the
// expected host when it is created, so attach first. The server name extension is not set here.
bool TlsCheck::AttachContext(SSL_CTX* context) {
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, &TlsCheck::OnVerify);
    return SSL_CTX_set_ex_data(context, contextIndex(), this) == 1 && setHost(SSL_CTX_get0_param(context), endpoint_);
}

int TlsCheck::OnVerify(int preverified, X509_STORE_CTX* store) {
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    if (ssl == nullptr) {
        return 0;
    }
    auto* check = static_cast<TlsCheck*>(SSL_get_ex_data(ssl, sslIndex()));
    // The connection's own check goes before the context's.
    if (check == nullptr) {
        check = static_cast<TlsCheck*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), contextIndex()));
    }
    return check == nullptr ? 0 : check->verify(preverified, store);
}

// Called once per certificate of the chain and once more per problem found; the first refusal ends the
// handshake.
int TlsCheck::verify(int preverified, X509_STORE_CTX* store) {
    // This is the server's own certificate even when the call concerns an issuer further up the
    // chain.
    X509* leaf = X509_STORE_CTX_get0_cert(store);
    if (leaf == nullptr) {
        return 0;
    }
    // Filled before anything is judged, so that a refusal's text can show the certificate.
    if (!presented_) {
        presented_ = CertificateInfo{fingerprintOf(leaf), subjectOf(leaf), timeOf(X509_get0_notBefore(leaf)),
                                     timeOf(X509_get0_notAfter(leaf))};
    }
    const int error = X509_STORE_CTX_get_error(store);
    const int depth = X509_STORE_CTX_get_error_depth(store);
    if (!pin_.empty()) {
        // Compared even when the chain verified: a certificate from a known CA is still refused if
        // it is not the pinned one.
        if (presented_->fingerprint != pin_) {
            refusal_ = TlsRefusal::PinChanged;
            return 0;
        }
        // Depth 0 is the server's certificate, 1 its issuer. Under a pin an expired issuer passes,
        // an expired server certificate does not. Returning 1 for a self-signed one lets
        // verification go on, so its dates are still examined in a later call.
        if (!preverified && depth == 0 && outsideValidity(error)) {
            refusal_ = TlsRefusal::Expired;
            return 0;
        }
        return 1;  // the operator trusts this very certificate: its issuer and names do not matter
    }
    if (preverified) {
        return 1;
    }
    if (outsideValidity(error)) {
        refusal_ = TlsRefusal::Expired;
    } else if (hostMismatch(error)) {
        refusal_ = TlsRefusal::HostMismatch;
    } else {
        refusal_ = TlsRefusal::Untrusted;
        reason_ = X509_verify_cert_error_string(error);
    }
    return 0;
}

Text TlsCheck::FailureText(std::string_view library) const {
    const std::string fingerprint = presented_ ? presented_->fingerprint : std::string();
    switch (refusal_) {
    case TlsRefusal::PinChanged:
        //: %1: the fingerprint the operator trusted; %2: the one the node shows now
        return Text(QT_TRANSLATE_NOOP("CoreText",
                                      "节点证书已变更：已信任的指纹为 %1，节点出示的指纹为 %2。"
                                      "未发送任何请求；确认更换后请在编辑节点中信任新证书"),
                    pin_, fingerprint);
    case TlsRefusal::Untrusted:
        //: %1: OpenSSL's reason; %2: the certificate's fingerprint; %3: its subject
        return Text(QT_TRANSLATE_NOOP("CoreText",
                                      "节点证书未获信任（%1），指纹 %2，主题 %3。"
                                      "未发送任何请求；请在编辑节点中确认是否信任此证书"),
                    reason_, fingerprint, presented_ ? presented_->subject : std::string());
    case TlsRefusal::Expired:
        //: %1 and %2: the certificate's validity, from and to
        return Text(QT_TRANSLATE_NOOP("CoreText", "节点证书不在有效期内（%1 至 %2），未发送任何请求"),
                    presented_ ? presented_->notBefore : std::string(),
                    presented_ ? presented_->notAfter : std::string());
    case TlsRefusal::HostMismatch:
        //: %1: the host or IP address of the node's endpoint
        return Text(QT_TRANSLATE_NOOP("CoreText", "节点证书与地址 %1 不符，未发送任何请求"), endpoint_.host);
    // No certificate was refused, so the failure lies elsewhere and the library's reason is shown.
    case TlsRefusal::None:
        break;
    }
    //: %1: the TLS library's reason
    return Text(QT_TRANSLATE_NOOP("CoreText", "TLS 连接失败：%1"), std::string(library));
}

bool PrepareClientContext(SSL_CTX* context, bool systemStore) {
    // A resumed session presents no certificate and would bypass OnVerify, so tickets and the
    // session cache are off. Without renegotiation the certificate cannot change within a
    // connection.
    SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_TICKET);
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, &TlsCheck::OnVerify);
    // Without the system store no issuer is loaded here, which suits pinned checks, since they do
    // not depend on one.
    return SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) == 1 &&
           (!systemStore || SSL_CTX_set_default_verify_paths(context) == 1);
}

// The caller owns the result and gives it back through FreeClientContext; null means it could not
// be made or configured.
SSL_CTX* NewClientContext(bool systemStore) {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (context != nullptr && !PrepareClientContext(context, systemStore)) {
        SSL_CTX_free(context);
        return nullptr;
    }
    return context;
}

void FreeClientContext(SSL_CTX* context) {
    SSL_CTX_free(context);
}

// Empties the calling thread's OpenSSL error queue and describes the newest entry. Emptying it
// matters because SSL_get_error consults the same queue: a leftover entry could make a later call
// on another connection look failed.
std::string TakeTlsError(std::string_view fallback) {
    unsigned long last = 0;
    while (const unsigned long code = ERR_get_error()) {
        last = code;
    }
    if (last == 0) {
        return std::string(fallback);
    }
    char text[256];
    ERR_error_string_n(last, text, sizeof text);
    return text;
}

}  // namespace stakeboard::rpc
