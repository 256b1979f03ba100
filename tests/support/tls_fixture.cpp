/*
 * Makes P-256 keys and X.509 certificates with OpenSSL, writes them as PEM files, and runs a
 * Python TLS server that uses them. TestAuthority creates its own CA certificate first; Issue
 * signs with it, SelfSigned passes no issuer, and both go through make. The resulting paths are
 * what TlsFrontend hands to its script. From then on the front end and the test share only files:
 * one gives the port, and the log is read afresh for each question.
 */
#include "support/tls_fixture.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/eventually.h"

#ifndef STAKEBOARD_TLS_FRONTEND
#error "STAKEBOARD_TLS_FRONTEND must name tests/support/tls_frontend.py"
#endif

namespace stakeboard::test {

namespace {

// The caller owns the key and releases it with EVP_PKEY_free.
EVP_PKEY* newKey() {
    return EVP_EC_gen("P-256");
}

// A null certificate or key is skipped, so one function writes either kind of file. The key is
// written without a passphrase. A failed ASSERT leaves only this function: the failure is recorded
// and the caller goes on.
void writePem(const std::string& path, X509* certificate, EVP_PKEY* key) {
    FILE* out = std::fopen(path.c_str(), "w");
    ASSERT_NE(out, nullptr) << path;
    if (certificate != nullptr) {
        PEM_write_X509(out, certificate);
    }
    if (key != nullptr) {
        PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
    }
    std::fclose(out);
}

// The value is in OpenSSL's configuration syntax, where a leading "critical," marks the extension
// critical. The context gives access to the issuer and the certificate, which "hash" needs to read
// the public key. X509_add_ext stores a copy, so the extension made here is freed.
void addExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    ASSERT_NE(extension, nullptr) << value;
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// Bytes 0A and FF give "0A:FF". A SHA-256 digest has 32 bytes, so the text has 64 digits and 31
// colons.
std::string fingerprintOf(X509* certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    X509_digest(certificate, EVP_sha256(), digest, &length);
    std::string hex;
    char pair[4];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, i == 0 ? "%02X" : ":%02X", digest[i]);
        hex += pair;
    }
    return hex;
}

// Shared by all authorities in the process, so certificates of one issuer get different serial
// numbers; the first gets 2.
long serial = 1;

// A certificate for `key`, signed by `issuerKey` under `issuer` (itself when null).
X509* makeCertificate(EVP_PKEY* key, const CertificateSpec& shape, X509* issuer, EVP_PKEY* issuerKey, bool ca) {
    X509* certificate = X509_new();
    // The field counts from zero: 2 means version 3, which extensions need.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), ++serial);
    // Both limits are offsets in seconds from now: 30 days is 2592000, and -1 day lies 86400
    // seconds in the past.
    X509_gmtime_adj(X509_getm_notBefore(certificate), shape.notBeforeDays * 86400L);
    X509_gmtime_adj(X509_getm_notAfter(certificate), shape.notAfterDays * 86400L);
    X509_set_pubkey(certificate, key);
    // This pointer belongs to the certificate, so the entries added below change its subject in
    // place and it must not be freed.
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(shape.commonName.c_str()), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Stakeboard tests"), -1,
                               -1, 0);
    // The issuer name is copied, so a self-signed certificate needs its subject complete by this
    // point.
    X509_set_issuer_name(certificate, issuer != nullptr ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer != nullptr ? issuer : certificate;
    if (ca) {
        addExtension(certificate, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(certificate, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        std::string names;
        for (const std::string& dns : shape.dnsNames) {
            names += (names.empty() ? "DNS:" : ",DNS:") + dns;
        }
        for (const std::string& ip : shape.ipAddresses) {
            names += (names.empty() ? "IP:" : ",IP:") + ip;
        }
        if (!names.empty()) {
            addExtension(certificate, signer, NID_subject_alt_name, names);
        }
        addExtension(certificate, signer, NID_ext_key_usage, "serverAuth");
    }
    addExtension(certificate, signer, NID_subject_key_identifier, "hash");
    // The signature covers everything set above, so signing has to come last.
    X509_sign(certificate, issuerKey != nullptr ? issuerKey : key, EVP_sha256());
    return certificate;
}

}  // namespace

// Defined here, so the header needs no OpenSSL type. The key is freed by the TestAuthority
// destructor, not by this struct.
struct TestAuthority::Key {
    EVP_PKEY* key = nullptr;
};

TestAuthority::TestAuthority(const std::string& dir) : dir_(dir), key_(std::make_unique<Key>()) {
    key_->key = newKey();
    CertificateSpec shape;
    shape.commonName = "Stakeboard test CA";
    shape.notAfterDays = 365;
    certificate_ = makeCertificate(key_->key, shape, nullptr, nullptr, true);
    certificatePath_ = dir_ + "/ca.pem";
    writePem(certificatePath_, static_cast<X509*>(certificate_), nullptr);
}

TestAuthority::~TestAuthority() {
    X509_free(static_cast<X509*>(certificate_));
    EVP_PKEY_free(key_->key);
}

TestCertificate TestAuthority::Issue(const std::string& name, const CertificateSpec& shape) {
    return make(name, shape, static_cast<X509*>(certificate_), key_->key);
}

TestCertificate TestAuthority::SelfSigned(const std::string& name, const CertificateSpec& shape) {
    return make(name, shape, nullptr, nullptr);
}

TestCertificate TestAuthority::make(const std::string& name, const CertificateSpec& shape, void* issuer,
                                    void* issuerKey) {
    EVP_PKEY* key = newKey();
    X509* certificate =
        makeCertificate(key, shape, static_cast<X509*>(issuer), static_cast<EVP_PKEY*>(issuerKey), false);
    // The files are named after the certificate, so each one in a directory needs its own name;
    // "ca" would overwrite the authority's ca.pem.
    TestCertificate made{dir_ + "/" + name + ".pem", dir_ + "/" + name + ".key", fingerprintOf(certificate),
                         "O=Stakeboard tests,CN=" + shape.commonName};
    writePem(made.certificatePath, certificate, nullptr);
    writePem(made.keyPath, nullptr, key);
    X509_free(certificate);
    EVP_PKEY_free(key);
    return made;
}

// Whether a variable was set is kept apart from its value, so that one set to "" is later restored
// as "" and an unset one is removed again.
SystemCaOverride::SystemCaOverride(const std::string& path) {
    if (const char* file = std::getenv("SSL_CERT_FILE")) {
        hadFile_ = true;
        previousFile_ = file;
    }
    if (const char* dir = std::getenv("SSL_CERT_DIR")) {
        hadDir_ = true;
        previousDir_ = dir;
    }
    ::setenv("SSL_CERT_FILE", path.c_str(), 1);
    ::setenv("SSL_CERT_DIR", "/nonexistent", 1);
}

SystemCaOverride::~SystemCaOverride() {
    hadFile_ ? ::setenv("SSL_CERT_FILE", previousFile_.c_str(), 1) : ::unsetenv("SSL_CERT_FILE");
    hadDir_ ? ::setenv("SSL_CERT_DIR", previousDir_.c_str(), 1) : ::unsetenv("SSL_CERT_DIR");
}

TlsFrontend::TlsFrontend(const TestCertificate& certificate, int backendPort, const std::string& dir, int port) {
    static int count = 0;
    logPath_ = dir + "/frontend" + std::to_string(++count) + ".log";
    // A port file left by an earlier run would otherwise be read below as this server's port.
    std::remove((logPath_ + ".port").c_str());
    std::map<std::string, std::string> environment{{"PATH", "/usr/bin:/bin"}};
    process_ = std::make_unique<ChildProcess>(
        "/usr/bin/python3",
        std::vector<std::string>{STAKEBOARD_TLS_FRONTEND, certificate.certificatePath, certificate.keyPath,
                                 std::to_string(backendPort), logPath_, std::to_string(port)},
        environment, logPath_ + ".stderr");
    // Up to 500 tries 10 ms apart, about five seconds. A missing or still empty file leaves port_
    // at 0, which keeps the loop going.
    for (int i = 0; i < 500 && port_ == 0; ++i) {
        std::ifstream in(logPath_ + ".port");
        if (!(in >> port_)) {
            port_ = 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    EXPECT_NE(port_, 0) << "tls_frontend.py did not start: " << ReadTextFile(logPath_ + ".stderr");
}

// Destroying process_ kills the script and waits for it.
TlsFrontend::~TlsFrontend() = default;

std::vector<std::string> TlsFrontend::log() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadTextFile(logPath_));
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> TlsFrontend::received() const {
    std::vector<std::string> lines;
    for (const std::string& line : log()) {
        // rfind with position 0 looks only at the start of the line.
        if (line.rfind("recv ", 0) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Each check reads the whole log again, so a line logged before the call counts too.
bool TlsFrontend::waitFor(const std::string& prefix, std::chrono::milliseconds limit) const {
    return Eventually(
        [&] {
            const std::vector<std::string> lines = log();
            return std::any_of(lines.begin(), lines.end(),
                               [&prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; });
        },
        limit);
}

}  // namespace stakeboard::test
