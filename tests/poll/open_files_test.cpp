// The status poller with more peers switched on than the open-file limit has room for: against the
// simulated network, run as a program of its own so that only this process is short of descriptors.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "core/open_files.h"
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

// Sets this process's soft open-file limit for the test's length.
class SoftLimit {
public:
    explicit SoftLimit(rlim_t soft) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = soft;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~SoftLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_{};
};

// Descriptors held by "the rest of the process", so that only `left` remain below the soft limit.
std::vector<int> holdAllBut(int left) {
    std::vector<int> held;
    const auto limit = static_cast<int>(CurrentOpenFileLimits().soft);
    for (;;) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            break;
        }
        held.push_back(fd);
        if (fd >= limit - left - 1) {
            break;
        }
    }
    return held;
}

// Every peer of a fleet larger than the connection budget comes online: the poller takes turns on the
// connections there is room for, whether the budget or the process's descriptors run out first, and whether
// the peers go through plain sockets or, written as IPv6 (here the IPv4-mapped spelling of 127.0.0.1),
// through libcurl, which shares the budget. The shortage is said once on standard error, and no peer is
// reported offline for it.
TEST(OpenFilesTest, FleetLargerThanTheLimitIsPolledInTurnsAndSaidOnce) {
    constexpr int Nodes = 300;
    struct Case {
        const char* name;
        rlim_t softLimit;     // budget: the limit less the reserve of 256, or half of it below 512
        int descriptorsLeft;  // 0: the process holds nothing beyond its own
        const char* host;     // how the peers' address is written
    };
    const Case cases[] = {
        {"budget of 200", 400, 0, "127.0.0.1"},
        {"descriptors out before the budget", 300, 60, "127.0.0.1"},
        {"budget of 150 through libcurl", 300, 0, "[::ffff:127.0.0.1]"},
    };
    const int base = test::FreePortRange(Nodes + 2);
    ASSERT_NE(base, 0);
    test::TempDir dir;
    test::ChildProcess sim(STAKEBOARD_SIM_BINARY,
                           {"--nodes", std::to_string(Nodes), "--base-port", std::to_string(base + 2), "--stats-port",
                            std::to_string(base), "--control-port", std::to_string(base + 1)},
                           test::IsolatedEnvironment(dir.path()), dir.file("sim-stderr.txt"));
    ASSERT_TRUE(test::Eventually([&] { return test::Accepts(base + 2 + Nodes - 1); }, 10s));

    for (const Case& c : cases) {
        test::ResetRegistry(dir);
        std::vector<std::shared_ptr<Peer>> peers;
        for (int i = 0; i < Nodes; ++i) {
            auto peer = test::InsertPeer("n" + std::to_string(i),
                                         std::string(c.host) + ":" + std::to_string(base + 2 + i), true);
            std::lock_guard lock(registryLock);
            peer->RpcUser = "vorn";
            peer->RpcPwd = "vorn";
            peers.push_back(peer);
        }
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        {
            SoftLimit limit(c.softLimit);
            std::vector<int> held = c.descriptorsLeft > 0 ? holdAllBut(c.descriptorsLeft) : std::vector<int>{};
            std::jthread poller([](std::stop_token stop) { peer::Run(stop); });
            auto onlineCount = [&] {
                std::lock_guard lock(registryLock);
                size_t online = 0;
                for (const auto& peer : peers) {
                    online += peer->PeerData->Online ? 1 : 0;
                }
                return online;
            };
            EXPECT_TRUE(test::Eventually([&] { return onlineCount() == Nodes; }, 30s))
                << c.name << ": " << onlineCount() << " online";
            // Polling goes on: every peer is updated again after all were online.
            std::this_thread::sleep_for(2s);
            poller.request_stop();
            poller.join();
            for (const int fd : held) {
                ::close(fd);
            }
        }
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(out.find("Too many open files"), std::string::npos) << c.name << ": " << out.substr(0, 2000);
        EXPECT_EQ(out.find("Offline"), std::string::npos) << c.name << ": " << out.substr(0, 2000);
        const std::string warning = OpenFilesShortText(Nodes, c.softLimit).original();
        ASSERT_FALSE(warning.empty());
        EXPECT_NE(err.find(warning), std::string::npos) << c.name << ": " << err;
        EXPECT_EQ(err.find(warning), err.rfind(warning)) << c.name << ": said more than once";
        std::lock_guard lock(registryLock);
        for (const auto& peer : peers) {
            EXPECT_EQ(peer->Error.find("open files"), std::string::npos) << c.name << ": " << peer->Error;
        }
    }
    sim.signal(SIGTERM);
    sim.waitFor(5s);
}

// The size of this process's table of descriptors, and how many are open, from /proc.
uint64_t descriptorTableSize() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("FDSize:")) {
            return std::stoull(line.substr(7));
        }
    }
    return 0;
}

size_t openDescriptors() {
    return static_cast<size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

TEST(DescriptorTableTest, GrowsAtOnceWithinTheSoftLimitAndLeavesNothingOpen) {
    const OpenFileLimits limits = RaiseOpenFileLimit();
    const uint64_t before = descriptorTableSize();
    if (before == 0 || limits.hard < before + 4'000 || limits.soft < before + 2'000) {
        GTEST_SKIP() << "needs room for 4,000 more descriptors";
    }
    const size_t open = openDescriptors();
    ReserveDescriptorTable(before + 1'000);
    EXPECT_GE(descriptorTableSize(), before + 1'000);
    EXPECT_EQ(openDescriptors(), open);
    // Asked for more than the soft limit: as large as the limit allows, not refused.
    SoftLimit soft(static_cast<rlim_t>(before + 3'000));
    ReserveDescriptorTable(1'000'000);
    EXPECT_GE(descriptorTableSize(), before + 3'000);
    EXPECT_EQ(openDescriptors(), open);
}

}  // namespace
}  // namespace stakeboard::peer
