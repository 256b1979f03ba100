#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "rpc/certificate_probe.h"
#include "rpc/client.h"
#include "rpc/multi_transport.h"
#include "rpc/post.h"
#include "rpc/requests.h"
#include "rpc/socket_transport.h"
#include "rpc/stats_client.h"
#include "rpc/tls_check.h"
#include "support/fake_node.h"
#include "support/tls_fixture.h"

namespace stakeboard::rpc {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// One path a call to a node can take: (endpoint, pin) → what came of a "getinfo".
using Path = std::function<Result<PostResult>(const std::string& endpoint, const std::string& pin)>;

template <typename Transport>
Result<PostResult> submitAndWait(Transport& transport, const std::string& endpoint, const std::string& pin) {
    std::promise<Result<PostResult>> promise;
    auto future = promise.get_future();
    RpcCall call{endpoint, "u", "secret", WriteRequestBody(requests::GetInfo()).value(), pin};
    transport.Submit(std::move(call), EventTransport::Done([&promise](Result<PostResult> result) {
                         promise.set_value(std::move(result));
                     }));
    return future.get();
}

// Certificates made for the test, a CA standing in for the system's store, and a plain node behind a real TLS
// server that logs what reaches it. Each case runs through the blocking call (libcurl), the poller's own
// socket transport (OpenSSL on its epoll loop) and the curl multi transport (host names, IPv6).
class TlsPathTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const std::string kind = GetParam();
        if (kind == "blocking") {
            path = [](const std::string& endpoint, const std::string& pin) {
                return Post(endpoint, "u", "secret", requests::GetInfo(), pin);
            };
        } else if (kind == "multi") {
            multi = std::make_unique<MultiTransport>();
            path = [this](const std::string& endpoint, const std::string& pin) {
                return submitAndWait(*multi, endpoint, pin);
            };
        } else {
            sockets = std::make_unique<SocketTransport>();
            path = [this](const std::string& endpoint, const std::string& pin) {
                return submitAndWait(*sockets, endpoint, pin);
            };
        }
    }

    test::TempDir dir;
    test::TestAuthority authority{dir.path()};
    test::SystemCaOverride systemStore{authority.certificatePath()};
    test::FakeNode node;
    std::unique_ptr<MultiTransport> multi;
    std::unique_ptr<SocketTransport> sockets;
    Path path;
};

// The multi transport carries host names: its cases reach the frontend as "localhost".
std::string hostFor(const char* kind) {
    return std::string(kind) == "multi" ? "localhost" : "127.0.0.1";
}

TEST_P(TlsPathTest, TrustedCertificatesCarryTheCallAndRefusedOnesSendNothing) {
    const std::string host = hostFor(GetParam());
    test::CertificateSpec valid;
    valid.dnsNames = {"localhost"};
    test::CertificateSpec expired = valid;
    expired.notBeforeDays = -30;
    expired.notAfterDays = -1;
    test::CertificateSpec otherHost;
    otherHost.dnsNames = {"other.example"};
    otherHost.ipAddresses = {"10.9.9.9"};

    const test::TestCertificate signedByCa = authority.Issue("signed", valid);
    const test::TestCertificate selfSigned = authority.SelfSigned("self", valid);
    const test::TestCertificate other = authority.SelfSigned("other", valid);
    const test::TestCertificate expiredByCa = authority.Issue("expired", expired);
    const test::TestCertificate expiredSelf = authority.SelfSigned("expiredself", expired);
    const test::TestCertificate wrongHost = authority.Issue("wronghost", otherHost);

    const struct Case {
        const char* what;
        const test::TestCertificate& shown;
        std::string pin;
        std::string error;  // "" when the call goes through; else a part of the error's text
        std::string alsoNamed;
    } cases[] = {
        {"CA-signed, verified", signedByCa, "", "", ""},
        {"CA-signed, pinned", signedByCa, signedByCa.fingerprint, "", ""},
        {"self-signed, pinned", selfSigned, selfSigned.fingerprint, "", ""},
        {"self-signed, not trusted", selfSigned, "", "节点证书未获信任", selfSigned.fingerprint},
        {"pin changed", other, selfSigned.fingerprint, "节点证书已变更：已信任的指纹为 " + selfSigned.fingerprint,
         "节点出示的指纹为 " + other.fingerprint},
        {"expired, CA-signed", expiredByCa, "", "节点证书不在有效期内", ""},
        {"expired, pinned", expiredSelf, expiredSelf.fingerprint, "节点证书不在有效期内", ""},
        {"wrong host", wrongHost, "", "节点证书与地址 " + host + " 不符", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = node.requests().size();
        test::TlsFrontend frontend(c.shown, node.port(), dir.path());
        const std::string endpoint = "https://" + host + ":" + std::to_string(frontend.port());
        const Result<PostResult> result = path(endpoint, c.pin);
        if (c.error.empty()) {
            ASSERT_TRUE(result) << result.error().message;
            ASSERT_EQ(node.requests().size(), before + 1);
            EXPECT_EQ(node.requests().back().body, WriteRequestBody(requests::GetInfo()).value());
            EXPECT_EQ(frontend.received().size(), 1u);
            continue;
        }
        ASSERT_FALSE(result);
        EXPECT_NE(result.error().message.find(c.error), std::string::npos) << result.error().message;
        EXPECT_NE(result.error().message.find(c.alsoNamed), std::string::npos) << result.error().message;
        EXPECT_FALSE(result.error().outcomeUnknown);
        // The handshake ended: the server logged it and received not a byte of a request.
        EXPECT_TRUE(frontend.waitFor("handshake-failed", 3s));
        EXPECT_TRUE(frontend.received().empty()) << frontend.received().front();
        EXPECT_EQ(node.requests().size(), before);
    }
}

// A second certificate on the same port, under a connection the transport may have kept: the next call sees
// the new certificate and is refused before its request is written.
TEST_P(TlsPathTest, CertificateChangedUnderAKeptConnectionIsRefused) {
    const test::TestCertificate first = authority.SelfSigned("first", {});
    const test::TestCertificate second = authority.SelfSigned("second", {});
    int port = 0;
    {
        test::TlsFrontend frontend(first, node.port(), dir.path());
        port = frontend.port();
        const std::string endpoint = "https://127.0.0.1:" + std::to_string(port);
        ASSERT_TRUE(path(endpoint, first.fingerprint));
        ASSERT_TRUE(path(endpoint, first.fingerprint));  // on the kept connection where there is one
        const std::vector<std::string> lines = frontend.log();
        const auto handshakes = std::count(lines.begin(), lines.end(), "handshake-ok");
        // The event-driven transports keep the connection, so the handshake is paid once.
        EXPECT_EQ(handshakes, std::string(GetParam()) == "blocking" ? 2 : 1);
    }
    test::TlsFrontend replaced(second, node.port(), dir.path(), port);
    ASSERT_EQ(replaced.port(), port);
    const size_t before = node.requests().size();
    const Result<PostResult> result = path("https://127.0.0.1:" + std::to_string(port), first.fingerprint);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message.find(first.fingerprint), std::string::npos) << result.error().message;
    EXPECT_NE(result.error().message.find(second.fingerprint), std::string::npos) << result.error().message;
    EXPECT_TRUE(replaced.received().empty());
    EXPECT_EQ(node.requests().size(), before);
}

// An https endpoint whose server speaks plain HTTP: the call fails in the handshake and the node gets no
// request, never the same request in plain text.
TEST_P(TlsPathTest, PlainServerAtAnHttpsEndpointIsNotDowngraded) {
    const Result<PostResult> result = path("https://127.0.0.1:" + std::to_string(node.port()), "");
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message.find("TLS 连接失败"), std::string::npos) << result.error().message;
    for (const test::RecordedRequest& request : node.requests()) {
        EXPECT_NE(request.body, WriteRequestBody(requests::GetInfo()).value());
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, TlsPathTest, ::testing::Values("blocking", "sockets", "multi"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The forms' first contact: the certificate is shown with what the checks make of it, and the server gets the
// handshake only.
TEST(CertificateProbeTest, ShowsTheCertificateAndTheVerdictAfterTheHandshakeAlone) {
    test::TempDir dir;
    test::TestAuthority authority(dir.path());
    test::SystemCaOverride systemStore(authority.certificatePath());
    test::FakeNode node;
    const test::TestCertificate signedByCa = authority.Issue("signed", {});
    const test::TestCertificate selfSigned = authority.SelfSigned("self", {});
    const test::TestCertificate other = authority.SelfSigned("other", {});
    const struct {
        const char* what;
        const test::TestCertificate& shown;
        std::string pin;
        TlsRefusal refusal;
    } cases[] = {
        {"CA-signed", signedByCa, "", TlsRefusal::None},
        {"self-signed", selfSigned, "", TlsRefusal::Untrusted},
        {"self-signed, pinned", selfSigned, selfSigned.fingerprint, TlsRefusal::None},
        {"pin changed", other, selfSigned.fingerprint, TlsRefusal::PinChanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TlsFrontend frontend(c.shown, node.port(), dir.path());
        const Result<CertificateProbe> probe = ProbeCertificate(frontend.endpoint(), c.pin);
        ASSERT_TRUE(probe) << probe.error().message;
        EXPECT_EQ(probe->refusal, c.refusal);
        EXPECT_EQ(probe->certificate.fingerprint, c.shown.fingerprint);
        EXPECT_EQ(probe->certificate.subject, c.shown.subject);
        EXPECT_EQ(probe->certificate.notAfter.size(), std::string("2027-01-03 12:00:00 UTC").size());
        EXPECT_EQ(probe->failure.original().empty(), c.refusal == TlsRefusal::None);
        EXPECT_TRUE(frontend.waitFor("handshake-", 3s));
        EXPECT_TRUE(frontend.received().empty());
    }
    EXPECT_TRUE(node.requests().empty());
    // A plain-text server shows no certificate: an error, and nothing sent in plain text.
    const Result<CertificateProbe> plain = ProbeCertificate("https://" + node.endpoint(), "");
    ASSERT_FALSE(plain);
    EXPECT_NE(plain.error().message.find("TLS 连接失败"), std::string::npos) << plain.error().message;
    EXPECT_FALSE(ProbeCertificate(node.endpoint(), ""));
}

// The statistics server may be https too: verified against the system's CAs, refused otherwise.
TEST(TlsStatisticsTest, HttpsStatisticsServerIsVerifiedAgainstTheSystemStore) {
    test::TempDir dir;
    test::TestAuthority authority(dir.path());
    test::SystemCaOverride systemStore(authority.certificatePath());
    httplib::Server stats;
    stats.Get("/v1/GetBlockBase", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"code":0,"blockBaseInfo":{"wn":3}})", "application/json");
    });
    const int backend = stats.bind_to_any_port("127.0.0.1");
    std::thread serving([&stats] { stats.listen_after_bind(); });
    while (!stats.is_running()) {
        std::this_thread::sleep_for(1ms);
    }

    const test::TestCertificate signedByCa = authority.Issue("stats", {});
    const test::TestCertificate selfSigned = authority.SelfSigned("statsself", {});
    {
        test::TlsFrontend frontend(signedByCa, backend, dir.path());
        const Result<L1BlockBaseInfo> info = GetBlockBase(frontend.endpoint(), {});
        ASSERT_TRUE(info) << info.error().message;
        EXPECT_EQ(info->WitnessNode, 3);
    }
    {
        test::TlsFrontend frontend(selfSigned, backend, dir.path());
        const Result<L1BlockBaseInfo> info = GetBlockBase(frontend.endpoint(), {});
        ASSERT_FALSE(info);
        EXPECT_NE(info.error().message.find("节点证书未获信任"), std::string::npos) << info.error().message;
        EXPECT_TRUE(frontend.waitFor("handshake-failed", 3s));
        EXPECT_TRUE(frontend.received().empty());
    }
    stats.stop();
    serving.join();
}

}  // namespace
}  // namespace stakeboard::rpc
