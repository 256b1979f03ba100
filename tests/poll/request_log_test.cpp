// What a node sees of the console's status updates, byte for byte: the simulator's request log (its
// --request-log option) for 100 updates of one peer, compared with the log the poller made before the
// transport and reply-reading changes of issue 37 (tests/poll/data/one_peer_100_updates.log, recorded with
// main at a19af9f polling the same simulator). Only the port, which the test picks, is written as PORT.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/registry.h"
#include "poll/status_poller.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/port_range.h"
#include "support/registry_fixture.h"
#include "support/temp_dir.h"

namespace stakeboard::peer {
namespace {

using namespace std::chrono_literals;

constexpr size_t Updates = 100;
constexpr const char* Mark = "--- request\n";  // the simulator's RequestLogMark

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The log's entries (each the mark, the request's bytes and a newline), the first `count` of them.
std::vector<std::string> entries(const std::string& log, size_t count) {
    std::vector<std::string> found;
    const std::string mark = Mark;
    for (size_t at = log.find(mark); at != std::string::npos && found.size() < count;) {
        const size_t next = log.find(mark, at + mark.size());
        if (next == std::string::npos) {
            break;  // the last one may still be written
        }
        found.push_back(log.substr(at, next - at));
        at = next;
    }
    return found;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

TEST(RequestLogTest, HundredUpdatesOfOnePeerAskTheNodeWhatTheyAskedBefore) {
    const int base = test::FreePortRange(3);
    ASSERT_NE(base, 0);
    const int port = base + 2;
    test::TempDir dir;
    const std::string log = dir.file("requests.log");
    test::ChildProcess sim(STAKEBOARD_SIM_BINARY,
                           {"--nodes", "1", "--base-port", std::to_string(port), "--stats-port", std::to_string(base),
                            "--control-port", std::to_string(base + 1), "--request-log", "0:" + log},
                           test::IsolatedEnvironment(dir.path()), dir.file("sim-stderr.txt"));
    ASSERT_TRUE(test::Eventually([&] { return test::Accepts(port); }, 20s));

    test::ResetRegistry(dir);
    const std::shared_ptr<Peer> peer = test::InsertPeer("n0", "127.0.0.1:" + std::to_string(port), true);
    {
        std::lock_guard lock(registryLock);
        peer->RpcUser = "vorn";
        peer->RpcPwd = "vorn";
    }
    testing::internal::CaptureStdout();
    {
        std::jthread poller([](std::stop_token stop) { peer::Run(stop); });
        // Two calls an update, one update a tick: about 45 s, more on a loaded machine.
        EXPECT_TRUE(test::Eventually([&] { return entries(readFile(log), 2 * Updates).size() == 2 * Updates; }, 180s));
    }
    const std::string out = testing::internal::GetCapturedStdout();
    sim.signal(SIGTERM);
    sim.waitFor(5s);
    EXPECT_EQ(out, "") << "an update of a healthy node prints nothing";

    const std::vector<std::string> seen = entries(readFile(log), 2 * Updates);
    ASSERT_EQ(seen.size(), 2 * Updates);
    std::string normalized;
    for (const std::string& entry : seen) {
        normalized += replaceAll(entry, ":" + std::to_string(port) + "\r\n", ":PORT\r\n");
    }
    // Recording: STAKEBOARD_RECORD_REQUEST_LOG=FILE writes what this run saw, for a poller whose requests are
    // the reference.
    if (const char* record = std::getenv("STAKEBOARD_RECORD_REQUEST_LOG")) {
        std::ofstream(record, std::ios::binary) << normalized;
    }
    const std::string expected = readFile(STAKEBOARD_TEST_DATA_DIR "/one_peer_100_updates.log");
    ASSERT_FALSE(expected.empty()) << "the recorded log is missing";
    EXPECT_EQ(normalized, expected);
}

}  // namespace
}  // namespace stakeboard::peer
