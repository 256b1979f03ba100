// The status poller against the simulated network: how long until every healthy peer is online, the share
// of ticks at which each healthy peer was updated, and what the console side spends on it (CPU per second,
// threads). The simulator runs as a child process, so this process's CPU is the console's own.
//
//   poller_bench --sim build/tools/sim/stakeboard-sim [--nodes 100,1000,5000] [--seconds 20] [--silent-half]
// The table (Markdown) goes to standard error.
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/process_figures.h"
#include "core/registry.h"
#include "poll/status_poller.h"

namespace {

using namespace stakeboard;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Options {
    std::string sim;
    std::vector<int> nodes{100, 1000, 5000};
    int seconds = 20;
    bool silentHalf = false;
    int basePort = 21000;  // below the ephemeral range, where client connections take their ports
};

double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(static_cast<uint16_t>(port));
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) == 0;
    ::close(fd);
    return ok;
}

// With two CPUs or more, the simulator gets the last one and the console side the others, so the two do
// not take turns on one CPU (in the field the nodes run on other machines).
void pinCpus(bool simulator) {
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    if (count < 2) {
        return;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    for (long cpu = 0; cpu < count; ++cpu) {
        if ((cpu == count - 1) == simulator) {
            CPU_SET(static_cast<int>(cpu), &set);
        }
    }
    sched_setaffinity(0, sizeof set, &set);
}

pid_t startSimulator(const Options& options, int nodes) {
    std::vector<std::string> args{options.sim,
                                  "--nodes", std::to_string(nodes),
                                  "--base-port", std::to_string(options.basePort),
                                  "--stats-port", std::to_string(options.basePort - 1),
                                  "--control-port", "0"};
    if (options.silentHalf) {
        args.push_back("--fault");
        args.push_back(fmt::format("silent:{}-{}", nodes / 2, nodes - 1));
    }
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    pinCpus(true);  // the child inherits this
    const int spawned = posix_spawn(&pid, options.sim.c_str(), nullptr, nullptr, argv.data(), environ);
    pinCpus(false);
    if (spawned != 0) {
        return -1;
    }
    const auto deadline = Clock::now() + 30s;
    while (Clock::now() < deadline && !accepts(options.basePort + nodes / 2 - 1)) {
        std::this_thread::sleep_for(50ms);
    }
    return pid;
}

void runOnce(const Options& options, int nodes) {
    const pid_t sim = startSimulator(options, nodes);
    if (sim <= 0) {
        fmt::print(stderr, "cannot start {}\n", options.sim);
        std::exit(1);
    }
    const int healthy = options.silentHalf ? nodes / 2 : nodes;
    std::vector<std::shared_ptr<Peer>> peers;
    {
        std::lock_guard lock(registryLock);
        nodeManagement = NodeManagement{};
        for (int i = 0; i < nodes; ++i) {
            auto peer = std::make_shared<Peer>();
            peer->Name = fmt::format("node-{}", i);
            peer->Endpoint = peer->Index = fmt::format("127.0.0.1:{}", options.basePort + i);
            peer->RpcUser = "vorn";
            peer->RpcPwd = "vorn";
            peer->Actived = true;
            nodeManagement.PeerList.push_back(peer);
            nodeManagement.PeerMap[peer->Index] = peer;
            peers.push_back(peer);
        }
    }

    std::vector<int64_t> lastUpdate(static_cast<size_t>(healthy), 0);
    std::vector<int> updates(static_cast<size_t>(healthy), 0);
    int64_t allUpdates = 0;  // from the start, for the CPU per update
    const double cpuStart = cpuSeconds(RUSAGE_SELF);
    timespec samplerStart{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &samplerStart);
    const auto started = Clock::now();
    std::atomic<uint64_t> ticks{0};
    std::jthread poller([&ticks](std::stop_token stop) { peer::Run(stop, &ticks); });

    double allOnlineSeconds = -1;
    uint64_t windowStartTick = 0;
    int64_t maxThreads = 0;
    int64_t maxResident = 0;
    while (Clock::now() - started < std::chrono::seconds(options.seconds)) {
        std::this_thread::sleep_for(50ms);
        int online = 0;
        {
            std::lock_guard lock(registryLock);
            for (int i = 0; i < healthy; ++i) {
                const PeerData& data = *peers[static_cast<size_t>(i)]->PeerData;
                online += data.Online ? 1 : 0;
                if (data.UpdatedAt != lastUpdate[static_cast<size_t>(i)]) {
                    lastUpdate[static_cast<size_t>(i)] = data.UpdatedAt;
                    ++allUpdates;
                    if (allOnlineSeconds >= 0) {
                        ++updates[static_cast<size_t>(i)];
                    }
                }
            }
        }
        if (allOnlineSeconds < 0 && online == healthy) {
            allOnlineSeconds = std::chrono::duration<double>(Clock::now() - started).count();
            windowStartTick = ticks.load();
        }
        const app::ProcessFigures figures = app::ReadProcessFigures(started);
        maxThreads = std::max(maxThreads, figures.threads);
        maxResident = std::max(maxResident, figures.residentBytes);
    }
    const double windowTicks = static_cast<double>(ticks.load() - windowStartTick);
    poller.request_stop();
    poller.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    timespec samplerEnd{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &samplerEnd);
    const double samplerCpu = static_cast<double>(samplerEnd.tv_sec - samplerStart.tv_sec) +
                              static_cast<double>(samplerEnd.tv_nsec - samplerStart.tv_nsec) / 1e9;
    const double consoleCpu = cpuSeconds(RUSAGE_SELF) - cpuStart - samplerCpu;

    kill(sim, SIGTERM);
    waitpid(sim, nullptr, 0);

    std::vector<double> shares;
    for (int count : updates) {
        shares.push_back(windowTicks > 0 ? std::min(1.0, count / windowTicks) : 0);
    }
    std::sort(shares.begin(), shares.end());
    const auto atLeast95 = std::count_if(shares.begin(), shares.end(), [](double s) { return s >= 0.95; });
    fmt::print(stderr, "| {:>5} | {:>6} | {:>14} | {:>5.1f}% | {:>5.1f}% | {:>5.1f}% | {:>9.1f}% | {:>6.0f} us | {:>7} | {:>5} MB |\n", nodes,
               options.silentHalf ? nodes - healthy : 0,
               allOnlineSeconds < 0 ? std::string("never") : fmt::format("{:.2f} s", allOnlineSeconds),
               shares.empty() ? 0.0 : 100 * shares.front(), shares.empty() ? 0.0 : 100 * shares[shares.size() / 2],
               shares.empty() ? 0.0 : 100.0 * static_cast<double>(atLeast95) / static_cast<double>(shares.size()),
               100 * consoleCpu / elapsed, allUpdates > 0 ? consoleCpu * 1e6 / static_cast<double>(allUpdates) : 0.0,
               maxThreads, maxResident >> 20);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--sim" && i + 1 < argc) {
            options.sim = argv[++i];
        } else if (arg == "--nodes" && i + 1 < argc) {
            options.nodes.clear();
            std::string list = argv[++i];
            for (size_t at = 0; at <= list.size();) {
                const size_t comma = std::min(list.find(',', at), list.size());
                options.nodes.push_back(std::stoi(list.substr(at, comma - at)));
                at = comma + 1;
            }
        } else if (arg == "--seconds" && i + 1 < argc) {
            options.seconds = std::stoi(argv[++i]);
        } else if (arg == "--silent-half") {
            options.silentHalf = true;
        } else {
            fmt::print(stderr, "usage: poller_bench --sim PATH [--nodes 100,1000,5000] [--seconds 20] [--silent-half]\n");
            return 2;
        }
    }
    if (options.sim.empty()) {
        fmt::print(stderr, "--sim PATH is required (build/tools/sim/stakeboard-sim)\n");
        return 2;
    }
    // The poller's failure lines (silent nodes) would bury the table: it goes to standard error.
    if (!freopen("/dev/null", "w", stdout)) {
        return 1;
    }
    fmt::print(stderr, "| peers | silent | all online after | min share | median share | peers >= 95% | console CPU | CPU per update | threads | resident |\n");
    fmt::print(stderr, "|---|---|---|---|---|---|---|---|---|---|\n");
    for (int nodes : options.nodes) {
        runOnce(options, nodes);
    }
    return 0;
}
