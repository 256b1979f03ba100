#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

// Certificates made in the test with OpenSSL, and a real TLS server before a plain node, for the tests of the
// console's TLS to nodes. Test threads only.
namespace stakeboard::test {

// What a certificate is made for. Days are counted from now; a negative `notAfterDays` makes one that has
// expired.
struct CertificateSpec {
    std::string commonName = "node";
    std::vector<std::string> dnsNames;
    std::vector<std::string> ipAddresses = {"127.0.0.1"};
    long notBeforeDays = -1;
    long notAfterDays = 30;
};

// A certificate and its key as PEM files, with the certificate's SHA-256 fingerprint in the console's form.
struct TestCertificate {
    std::string certificatePath;
    std::string keyPath;
    std::string fingerprint;
    std::string subject;  // "O=Stakeboard tests,CN=<commonName>", as rpc::CertificateInfo writes it
};

// A certificate authority of the test's own. Each certificate it issues (or makes self-signed) lands in `dir`.
class TestAuthority {
public:
    explicit TestAuthority(const std::string& dir);
    ~TestAuthority();
    TestAuthority(const TestAuthority&) = delete;
    TestAuthority& operator=(const TestAuthority&) = delete;

    // The authority's own certificate, to stand in for the system's CA store (SSL_CERT_FILE).
    const std::string& certificatePath() const { return certificatePath_; }
    TestCertificate Issue(const std::string& name, const CertificateSpec& shape);
    TestCertificate SelfSigned(const std::string& name, const CertificateSpec& shape);

private:
    // A certificate of `shape` and its key written under `name`, signed by `issuer` with `issuerKey` (an X509*
    // and an EVP_PKEY*), or by its own key when they are null.
    TestCertificate make(const std::string& name, const CertificateSpec& shape, void* issuer, void* issuerKey);
    struct Key;
    std::string dir_;
    std::string certificatePath_;
    std::unique_ptr<Key> key_;
    void* certificate_ = nullptr;  // X509*
};

// Sets SSL_CERT_FILE to `path` (and clears SSL_CERT_DIR) for its scope, so that OpenSSL's default store (what
// the console calls the system's CAs) holds exactly the test's authority.
class SystemCaOverride {
public:
    explicit SystemCaOverride(const std::string& path);
    ~SystemCaOverride();

private:
    std::string previousFile_;
    std::string previousDir_;
    bool hadFile_ = false;
    bool hadDir_ = false;
};

// tls_frontend.py on 127.0.0.1 before the plain server at `backendPort`: a real TLS server (Python's ssl
// module) that logs every handshake and every piece of application data it receives.
class TlsFrontend {
public:
    // `port` 0 takes any free port; a port given is bound again (a second certificate on the same port).
    TlsFrontend(const TestCertificate& certificate, int backendPort, const std::string& dir, int port = 0);
    ~TlsFrontend();

    int port() const { return port_; }
    std::string endpoint() const { return "https://127.0.0.1:" + std::to_string(port_); }
    // Every line logged so far.
    std::vector<std::string> log() const;
    // Lines that say application data arrived ("recv …").
    std::vector<std::string> received() const;
    // Whether a line starting with `prefix` is logged within `limit`.
    bool waitFor(const std::string& prefix, std::chrono::milliseconds limit) const;

private:
    std::string logPath_;
    std::unique_ptr<ChildProcess> process_;
    int port_ = 0;
};

}  // namespace stakeboard::test
