// The headless exporter polling nodes behind real TLS servers: a pinned peer is online, a peer whose server shows
// another certificate is offline and that server receives nothing beyond the handshake.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "app/headless_fixture.h"
#include "support/answering_node.h"
#include "support/fake_node.h"
#include "support/port_range.h"
#include "support/tls_fixture.h"

namespace stakeboard {
namespace {

using namespace std::chrono_literals;
using namespace exporter_test;

// Runs the exporter as a child process against two TLS front ends that forward to one answering
// node, with both peers pinning the first front end's fingerprint. The metrics page comes first,
// since its height sample shows that a poll has completed. The checks then move behind the page,
// to what each front end saw and which header values reached the shared node.
TEST_F(HeadlessTest, PollsPinnedHttpsPeersAndSendsNothingToAChangedCertificate) {
    test::AnsweringNode answering;
    answering.setInfo(R"({"code":2000,"result":{"CurrentBlock":77,"HighestBlock":78}})");
    test::FakeNode& node = answering.node;
    test::TestAuthority authority(home.path());
    const test::TestCertificate trusted = authority.SelfSigned("trusted", {});
    const test::TestCertificate changed = authority.SelfSigned("changed", {});
    test::TlsFrontend good(trusted, node.port(), home.path());
    test::TlsFrontend bad(changed, node.port(), home.path());
    ::chmod(config().c_str(), 0600);
    // Both entries carry the same pin, so t2 mismatches only through the certificate its server
    // shows. The passwords differ so that a header seen at the shared node can be traced to its
    // peer.
    test::WriteTextFile(
        config(),
        "peer_group:\n- {name: 默认分组, show: true}\n- {name: a, show: true}\n"
        "peer_list:\n"
        "- {group: a, name: t1, endpoint: \"" +
            good.endpoint() + "\", rpcuser: u, rpcpwd: rpc-pass-1, tls_cert_sha256: \"" + trusted.fingerprint +
            "\"}\n"
            "- {group: a, name: t2, endpoint: \"" +
            bad.endpoint() + "\", rpcuser: u, rpcpwd: rpc-pass-2, tls_cert_sha256: \"" + trusted.fingerprint + "\"}\n");
    const int port = test::FreePortRange(1);
    ASSERT_NE(port, 0);
    test::ChildProcess exporter(consoleBinary,
                                {"--headless", "--config", config(), "--listen", "127.0.0.1:" + std::to_string(port)},
                                noDisplay(home.path()), stderrPath());
    // 77 is CurrentBlock from the node's answer, not HighestBlock (78), so this sample needs a
    // full request and reply through the good front end.
    const std::string page =
        waitForMetrics(exporter, port, "stakeboard_peer_height{group=\"a\",peer=\"t1\",ordinal=\"0\"} 77\n");
    ASSERT_NE(page, "") << test::ReadTextFile(stderrPath());
    EXPECT_NE(page.find("stakeboard_peer_online{group=\"a\",peer=\"t1\",ordinal=\"0\"} 1\n"), std::string::npos)
        << page;
    EXPECT_NE(page.find("stakeboard_peer_online{group=\"a\",peer=\"t2\",ordinal=\"0\"} 0\n"), std::string::npos)
        << page;
    // An offline sample alone would not prove that t2 was tried; the failed handshake does, which
    // gives the empty received() below its meaning.
    EXPECT_TRUE(bad.waitFor("handshake-failed", 10s));
    EXPECT_TRUE(bad.received().empty());
    EXPECT_FALSE(good.received().empty());
    for (const test::RecordedRequest& request : node.requests()) {
        for (const auto& [name, value] : request.headers) {
            EXPECT_NE(value, "rpc-pass-2");  // only t1's password ever reached the node
        }
    }
}

}  // namespace
}  // namespace stakeboard
