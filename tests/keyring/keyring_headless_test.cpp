// The headless exporter on a file whose passwords rest in the keyring: it reads them from a reachable keyring,
// and without one it does not start, naming the peers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <regex>
#include <thread>

#include "core/keyring_passwords.h"
#include "core/registry.h"
#include "core/secret_service.h"
#include "keyring_daemon.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/fake_node.h"
#include "support/port_range.h"
#include "support/registry_fixture.h"
#include "support/temp_dir.h"

namespace stakeboard {
namespace {

using namespace std::chrono_literals;

// Each test starts with a saved file that refers to the keyring and an unlocked daemon that holds
// the passwords. The exporter then runs as a child process on that file, so what it can reach
// depends on the bus address in the environment passed to startExporter and on the daemon's state
// at that moment.
class HeadlessKeyringTest : public ::testing::Test {
protected:
    // A file of two peers at `node` (and a port where nothing answers) whose passwords were moved into the keyring.
    void SetUp() override {
        ASSERT_TRUE(daemon.StartUnlocked());
        test::ResetRegistry(dir);
        for (const auto& [name, endpoint, password] : {std::tuple{"节点一", node.endpoint(), "headless-one"},
                                                       std::tuple{"node two", std::string("127.0.0.1:1"), "two"}}) {
            auto peer = test::InsertPeer(name, endpoint, false);
            MutexLock lock(registryLock);
            peer->RpcUser = "u";
            peer->RpcPwd = password;
        }
        ASSERT_TRUE(MovePasswordsToKeyring(store));
        // Without a reference in the file, the exporter could take its passwords from the file
        // itself and the tests would say nothing about the keyring.
        ASSERT_NE(test::ReadTextFile(PeerRecordFile).find("keyring:"), std::string::npos);
        port = test::FreePortRange(1);
        ASSERT_NE(port, 0);
    }

    test::ChildProcess startExporter(const std::map<std::string, std::string>& environment) {
        return test::ChildProcess(
            STAKEBOARD_BINARY,
            {"--headless", "--config", PeerRecordFile, "--listen", "127.0.0.1:" + std::to_string(port)}, environment,
            dir.file("stderr.txt"));
    }

    // Declared first, so it is destroyed last: the bus keeps its daemon until the store is gone.
    test::KeyringDaemon daemon;
    test::TempDir dir;
    test::FakeNode node;
    SecretServiceStore store;
    int port = 0;
};

TEST_F(HeadlessKeyringTest, WithoutAKeyringTheExporterDoesNotStartAndNamesThePeers) {
    auto environment = daemon.ChildEnvironment(dir.path());
    // Only the bus address differs from a working run. It points into the test's own directory, at
    // a socket that nothing here creates.
    environment["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + dir.file("no-bus-here");
    test::ChildProcess exporter = startExporter(environment);
    ASSERT_EQ(exporter.waitFor(30s), 1);
    const std::string said = test::ReadTextFile(dir.file("stderr.txt"));
    // regex_match must cover the whole text and the pattern admits one newline, at the end, so the
    // exporter may print just one dated line. Both names looked for below must therefore stand in
    // that line.
    EXPECT_TRUE(std::regex_match(said, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} [^\n]+\n)"))) << said;
    EXPECT_NE(said.find("节点一"), std::string::npos) << said;
    EXPECT_NE(said.find("node two"), std::string::npos) << said;
    EXPECT_TRUE(node.requests().empty());
}

TEST_F(HeadlessKeyringTest, ALockedKeyringStopsTheStartTooAndAnUnlockedOneGivesThePasswords) {
    ASSERT_TRUE(daemon.StartLocked());
    {
        // The block ends this exporter's object before the second one is made, as both use the
        // same port and the same stderr file.
        test::ChildProcess exporter = startExporter(daemon.ChildEnvironment(dir.path()));
        ASSERT_EQ(exporter.waitFor(30s), 1);
        EXPECT_NE(test::ReadTextFile(dir.file("stderr.txt")).find("节点一"), std::string::npos);
        EXPECT_TRUE(node.requests().empty());
    }
    ASSERT_TRUE(daemon.StartUnlocked());
    test::ChildProcess exporter = startExporter(daemon.ChildEnvironment(dir.path()));
    // The wait also ends when the exporter exits, so a failed start shows its message at once
    // instead of after 30 seconds. The assertion that follows tells the two outcomes apart.
    ASSERT_TRUE(test::Eventually([&] { return !node.requests().empty() || exporter.waitFor(0ms); }, 30s))
        << test::ReadTextFile(dir.file("stderr.txt"));
    ASSERT_FALSE(node.requests().empty()) << test::ReadTextFile(dir.file("stderr.txt"));
    for (const test::RecordedRequest& request : node.requests()) {
        for (const auto& [name, value] : request.headers) {
            if (name == "password") {
                EXPECT_EQ(value, "headless-one");
            }
        }
    }
    // A termination signal is an orderly end for the exporter: it must exit with 0, not die of the
    // signal.
    exporter.signal(SIGTERM);
    EXPECT_EQ(exporter.waitFor(30s), 0);
}

}  // namespace
}  // namespace stakeboard
