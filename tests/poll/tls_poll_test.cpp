#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/peer_operations.h"
#include "core/registry.h"
#include "poll/status_poller.h"
#include "support/eventually.h"
#include "support/answering_node.h"
#include "support/fake_node.h"
#include "support/registry_fixture.h"
#include "support/tls_fixture.h"

namespace stakeboard::peer {
namespace {

using namespace std::chrono_literals;
using test::Eventually;

// A node behind a real TLS server with a self-signed certificate, polled under the peer's pin: the card fills;
// a second certificate on the same port stops the polls in the handshake with both fingerprints named and the
// peer offline, nothing reaching the server; trusting the new certificate brings the peer back.
TEST(TlsPollTest, PinnedPeerIsPolledAndAChangedCertificateTakesItOfflineUntilTrusted) {
    test::TempDir dir;
    test::ResetRegistry(dir);
    test::AnsweringNode answering;  // height 100 of 105
    test::FakeNode& node = answering.node;
    test::TestAuthority authority(dir.path());
    const test::TestCertificate first = authority.SelfSigned("first", {});
    const test::TestCertificate second = authority.SelfSigned("second", {});

    auto frontend = std::make_unique<test::TlsFrontend>(first, node.port(), dir.path());
    const int port = frontend->port();
    const std::string endpoint = frontend->endpoint();
    auto peer = test::InsertPeer("tls", endpoint, true);
    {
        MutexLock lock(registryLock);
        peer->TlsPin = first.fingerprint;
    }
    std::jthread poller([](std::stop_token stop) { peer::Run(stop); });
    const auto polled = [&] {
        MutexLock lock(registryLock);
        return peer->PeerData->Online && peer->PeerData->BlockHeight == 100;
    };
    ASSERT_TRUE(Eventually(polled, 10s));
    // Several updates, one connection: the handshake was paid once.
    const size_t requests = node.requests().size();
    ASSERT_TRUE(Eventually([&] { return node.requests().size() >= requests + 4; }, 10s));
    const std::vector<std::string> lines = frontend->log();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "handshake-ok"), 1);

    frontend.reset();
    test::TlsFrontend replaced(second, node.port(), dir.path(), port);
    ASSERT_EQ(replaced.port(), port);
    std::string error;
    ASSERT_TRUE(Eventually(
        [&] {
            MutexLock lock(registryLock);
            error = peer->Error;
            return !peer->PeerData->Online && error.find(second.fingerprint) != std::string::npos;
        },
        10s))
        << error;
    EXPECT_NE(error.find("节点证书已变更：已信任的指纹为 " + first.fingerprint), std::string::npos) << error;
    EXPECT_TRUE(replaced.received().empty());
    {
        MutexLock lock(registryLock);
        const std::string refusal = peer->PeerData->CertificateRefusal.original();
        EXPECT_NE(refusal.find(first.fingerprint), std::string::npos) << refusal;
        EXPECT_NE(refusal.find(second.fingerprint), std::string::npos) << refusal;
    }

    // The operator accepts the new certificate in the edit form.
    Peer values;
    {
        MutexLock lock(registryLock);
        values = *peer;
    }
    values.TlsPin = second.fingerprint;
    ASSERT_TRUE(PeerUpdate(endpoint, values));
    ASSERT_TRUE(Eventually([&] { return !replaced.received().empty(); }, 10s));
    ASSERT_TRUE(Eventually(
        [&] {
            MutexLock lock(registryLock);
            return peer->PeerData->Online;
        },
        10s));
    {
        MutexLock lock(registryLock);
        EXPECT_EQ(peer->PeerData->CertificateRefusal.original(), "");
    }
    poller.request_stop();
}

}  // namespace
}  // namespace stakeboard::peer
