// The status poller against the simulated network: how long until every healthy peer is online, then over
// the measured window the figures of fleet_sampler.h (share of peer-ticks with an update, p99 age of a peer's
// data, card latency median / p99, over the healthy peers), the CPU of each process in % of a core, the
// console's CPU per update, threads and resident memory. The simulator runs as a child process pinned to the
// last CPU, so this process's CPU is the console's own.
//
//   poller_bench --sim build/tools/sim/stakeboard-sim [--nodes 100,1000,5000] [--seconds 20] [--silent-half]
//                [--tls]
// With --tls every node is reached as "https://127.0.0.1:P" through stunnel (Debian's stunnel4, one service per
// node, pinned to the simulator's CPU) with one self-signed certificate made by the openssl command and
// pinned in every peer: the poller's own TLS on its kept connections. "first contact CPU per peer" is the
// console's CPU from the start until every healthy peer is online, divided by the peers: the connection (and
// for TLS its handshake) plus the first update. The table (Markdown) goes to standard error.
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

#include <fstream>
#include <sstream>

#include "app/process_figures.h"
#include "fleet_sampler.h"
#include "pin_cpus.h"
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
    bool tls = false;
    int basePort = 21000;  // below the ephemeral range, where client connections take their ports
    int tlsBasePort = 11000;
};

int runShell(const std::string& command) {
    return std::system(command.c_str());
}

// A self-signed certificate in `dir` and its fingerprint.
std::string makeCertificate(const std::string& dir) {
    const std::string command = fmt::format(
        "cd '{}' && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
        "-subj /CN=bench -addext subjectAltName=IP:127.0.0.1 -keyout node.key -out node.pem 2>/dev/null && "
        "openssl x509 -in node.pem -noout -fingerprint -sha256 > fingerprint.txt",
        dir);
    if (runShell(command) != 0) {
        return {};
    }
    std::ifstream in(dir + "/fingerprint.txt");
    std::string line;
    std::getline(in, line);
    const size_t equals = line.find('=');
    return equals == std::string::npos ? std::string() : line.substr(equals + 1);
}

// stunnel with one service per node, on the simulator's CPU; its pid.
pid_t startStunnel(const Options& options, int nodes, const std::string& dir) {
    std::ostringstream config;
    config << "foreground = yes\npid =\ndebug = 3\ncert = " << dir << "/node.pem\nkey = " << dir
           << "/node.key\nsslVersionMin = TLSv1.2\n";
    for (int i = 0; i < nodes; ++i) {
        config << "[n" << i << "]\naccept = 127.0.0.1:" << options.tlsBasePort + i
               << "\nconnect = 127.0.0.1:" << options.basePort + i << "\n";
    }
    {
        std::ofstream out(dir + "/stunnel.conf");
        out << config.str();
    }
    const std::string conf = dir + "/stunnel.conf";
    std::vector<char*> argv{const_cast<char*>("/usr/bin/stunnel4"), const_cast<char*>(conf.c_str()), nullptr};
    pid_t pid = -1;
    bench::PinCpus(true);
    const int spawned = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    bench::PinCpus(false);
    return spawned == 0 ? pid : -1;
}

// Adds user and system time, each given as whole seconds plus microseconds, for whichever process
// set `who` selects.
double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Probes a loopback port by opening a connection and closing it at once; no request is sent, so
// true means only that something is listening there.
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

// Starts the simulator and waits up to 30 s for it to listen. Returns its pid, which the caller
// must signal and reap, or -1 if it could not be spawned.
pid_t startSimulator(const Options& options, int nodes) {
    std::vector<std::string> args{options.sim,
                                  "--nodes",
                                  std::to_string(nodes),
                                  "--base-port",
                                  std::to_string(options.basePort),
                                  "--stats-port",
                                  std::to_string(options.basePort - 1),
                                  "--control-port",
                                  "0"};
    if (options.silentHalf) {
        args.push_back("--fault");
        // The upper half of the index range goes silent: with 1000 nodes this is silent:500-999,
        // which leaves 0 to 499 as the healthy peers that runOnce counts.
        args.push_back(fmt::format("silent:{}-{}", nodes / 2, nodes - 1));
    }
    // These pointers reach into the strings of args, so args must not change until the spawn is
    // done. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    bench::PinCpus(true);  // the child inherits this
    const int spawned = posix_spawn(&pid, options.sim.c_str(), nullptr, nullptr, argv.data(), environ);
    // Moves this thread back to the client CPUs before any poller thread exists, since threads
    // started later inherit the setting.
    bench::PinCpus(false);
    if (spawned != 0) {
        return -1;
    }
    const auto deadline = Clock::now() + 30s;
    // Probes the last node below the silent half, port 21499 for 1000 nodes, because a node in the
    // silent range may not be a usable sign of readiness.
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
    std::string pin;
    pid_t stunnel = -1;
    if (options.tls) {
        char dirTemplate[] = "/tmp/poller-bench-XXXXXX";
        const std::string dir = ::mkdtemp(dirTemplate);
        pin = makeCertificate(dir);
        stunnel = pin.empty() ? -1 : startStunnel(options, nodes, dir);
        if (stunnel <= 0) {
            fmt::print(stderr, "cannot start stunnel4 (Debian's stunnel4) or openssl\n");
            std::exit(1);
        }
        const auto deadline = Clock::now() + 30s;
        while (Clock::now() < deadline && !accepts(options.tlsBasePort + nodes - 1)) {
            std::this_thread::sleep_for(50ms);
        }
    }
    std::vector<std::shared_ptr<Peer>> peers;
    {
        std::lock_guard lock(registryLock);
        nodeManagement = NodeManagement{};
        for (int i = 0; i < nodes; ++i) {
            auto peer = std::make_shared<Peer>();
            peer->Name = fmt::format("node-{}", i);
            peer->Endpoint = peer->Index = options.tls ? fmt::format("https://127.0.0.1:{}", options.tlsBasePort + i)
                                                       : fmt::format("127.0.0.1:{}", options.basePort + i);
            peer->TlsPin = pin;
            peer->RpcUser = "vorn";
            peer->RpcPwd = "vorn";
            peer->Actived = true;
            nodeManagement.PeerList.push_back(peer);
            nodeManagement.PeerMap[peer->Index] = peer;
            peers.push_back(peer);
        }
    }

    const auto started = Clock::now();
    const double startCpu = cpuSeconds(RUSAGE_SELF);
    std::atomic<uint64_t> ticks{0};
    std::jthread poller([&ticks](std::stop_token stop) { peer::Run(stop, &ticks); });

    // Until every healthy peer is online, then the measured window.
    double allOnlineSeconds = -1;
    while (allOnlineSeconds < 0 && Clock::now() - started < 60s) {
        std::this_thread::sleep_for(50ms);
        int online = 0;
        {
            std::lock_guard lock(registryLock);
            for (int i = 0; i < healthy; ++i) {
                online += peers[static_cast<size_t>(i)]->PeerData->Online ? 1 : 0;
            }
        }
        if (online == healthy) {
            allOnlineSeconds = std::chrono::duration<double>(Clock::now() - started).count();
        }
    }
    const double windowCpuStart = cpuSeconds(RUSAGE_SELF);
    const double firstContactCpu = windowCpuStart - startCpu;
    const double simCpuStart = bench::ProcessCpuSeconds(sim);
    const auto windowStart = Clock::now();
    bench::FleetSampler sampler(ticks, static_cast<size_t>(healthy));
    int64_t maxThreads = 0;
    while (Clock::now() - windowStart < std::chrono::seconds(options.seconds)) {
        std::this_thread::sleep_for(200ms);
        maxThreads = std::max(maxThreads, app::ReadProcessFigures(started).threads);
    }
    const bench::FleetSampler::Result fleet = sampler.finish();
    const double window = std::chrono::duration<double>(Clock::now() - windowStart).count();
    const double consoleCpu = cpuSeconds(RUSAGE_SELF) - windowCpuStart - fleet.cpuSeconds;
    const double simCpu = bench::ProcessCpuSeconds(sim) - simCpuStart;
    const int64_t resident = app::ReadProcessFigures(started).residentBytes;
    const int64_t simResident = bench::ProcessResidentBytes(sim);
    poller.request_stop();
    poller.join();

    kill(sim, SIGTERM);
    waitpid(sim, nullptr, 0);
    if (stunnel > 0) {
        kill(stunnel, SIGTERM);
        waitpid(stunnel, nullptr, 0);
    }

    fmt::print(
        stderr,
        "| {} | {:>5} | {:>6} | {:>14} | {:>6.1f}% | {:>6} ms | {} / {} ms | {:>5.1f}% | {:>5.1f}% | {:>6.1f} us | "
        "{:>6.0f} us | {:>3} | {:>4} MB | {:>4} MB |\n",
        options.tls ? "TLS" : "plain", nodes, options.silentHalf ? nodes - healthy : 0,
        allOnlineSeconds < 0 ? std::string("never") : fmt::format("{:.2f} s", allOnlineSeconds),
        100 * fleet.updateShare, fleet.ageP99Ms, fleet.latencyMedianMs, fleet.latencyP99Ms, 100 * consoleCpu / window,
        100 * simCpu / window, fleet.updates > 0 ? consoleCpu * 1e6 / static_cast<double>(fleet.updates) : 0.0,
        firstContactCpu * 1e6 / static_cast<double>(nodes), maxThreads, resident >> 20, simResident >> 20);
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
        } else if (arg == "--tls") {
            options.tls = true;
        } else {
            fmt::print(
                stderr,
                "usage: poller_bench --sim PATH [--nodes 100,1000,5000] [--seconds 20] [--silent-half] [--tls]\n");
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
    fmt::print(
        stderr,
        "| transport | peers | silent | all online after | peer-ticks with an update | p99 data age | card latency "
        "median / p99 | console CPU | simulator CPU | console CPU per update | first contact CPU per peer | "
        "threads | console RSS | simulator RSS |\n");
    fmt::print(stderr, "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (int nodes : options.nodes) {
        runOnce(options, nodes);
    }
    return 0;
}
