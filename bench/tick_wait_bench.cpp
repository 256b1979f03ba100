// The refresh tick beside saves: how long the GUI thread's tick (FleetModel::tick) takes while another thread
// saves the registry every second, as the save queue does after an operator's change, and a poller thread
// changes every peer's round trip under the lock every 50 ms. A save holds the registry lock while it copies
// the stored fields (PrepareSave) and encodes and writes after letting go (CommitSave).
//
// --mode before replays the earlier design for comparison: the save encodes the file's text while it holds
// the lock (EncodeNodeManagement under it, then the write), and the tick waits for the lock (FleetModel::reload
// is the tick's snapshot and announcement taken with a waiting lock).
//
// Reported, over the run: the longest and the 99th-percentile tick with saves running and, first, with no save
// at all (the tick's own work: the difference is what the tick waited for the lock); the saver's longest hold
// of the lock; the number of saves; the ticks that found the lock taken and read nothing (each is retried by
// the next tick). Peers are filled in directly, each switched on and online with four
// addresses. Wall-clock figures on a shared machine: rerun and compare the order of magnitude.
//
//   tick_wait_bench [--peers 10000] [--seconds 10] [--interval-ms 20] [--mode after|before]
//   (cmake --build build --target tick_wait_bench && ./build/bench/tick_wait_bench)
#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/registry.h"
#include "core/utils/file.h"
#include "ui/models/fleet_model.h"

namespace {

using namespace stakeboard;
using Clock = std::chrono::steady_clock;

struct Options {
    int peers = 10000;
    int seconds = 10;
    int intervalMs = 20;
    bool before = false;
};

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (name == "--mode") {
            options.before = std::string(argv[i + 1]) == "before";
        } else if (name == "--peers") {
            options.peers = value;
        } else if (name == "--seconds") {
            options.seconds = value;
        } else if (name == "--interval-ms") {
            options.intervalMs = value;
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            std::exit(2);
        }
    }
    return options;
}

void fill(int count) {
    std::lock_guard lock(registryLock);
    nodeManagement = NodeManagement{};
    nodeManagement.PeerGroup.push_back(std::make_shared<Group>(Group{std::string(DefaultGroupName), true}));
    for (int i = 0; i < count; ++i) {
        auto peer = std::make_shared<Peer>();
        peer->Endpoint = peer->Index = fmt::format("10.{}.{}.{}:28011", i / 65536, i / 256 % 256, i % 256);
        peer->Name = fmt::format("节点{}", i);
        peer->Group = std::string(DefaultGroupName);
        peer->RpcUser = "vorn";
        peer->RpcPwd = fmt::format("password-{}", i);
        peer->Actived = true;
        peer->PeerData->Online = true;
        peer->PeerData->BlockHeight = 1000000;
        for (int a = 0; a < 4; ++a) {
            auto address = std::make_shared<AddressInfo>();
            address->Address = fmt::format("VA{}x{}", i, a);
            address->PeerType = 1 + (i + a) % 3;
            peer->PeerData->Addresses.push_back(address);
        }
        nodeManagement.PeerList.push_back(peer);
        nodeManagement.PeerMap[peer->Index] = peer;
    }
}

// Something a tick shows changes for every peer (as the poller's round trips do), under the lock.
void touch(int round) {
    std::lock_guard lock(registryLock);
    for (size_t i = 0; i < nodeManagement.PeerList.size(); ++i) {
        nodeManagement.PeerList[i]->POSTUsedTime =
            1 + static_cast<int64_t>((i * 7 + static_cast<size_t>(round) * 13) % 1200);
    }
}

struct Figures {
    double max = 0;
    double p99 = 0;
    size_t ticks = 0;
};

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

Figures summarize(std::vector<double> values) {
    Figures figures;
    figures.ticks = values.size();
    if (values.empty()) {
        return figures;
    }
    std::sort(values.begin(), values.end());
    figures.max = values.back();
    figures.p99 = values[std::min(values.size() - 1, values.size() * 99 / 100)];
    return figures;
}

// Ticks for `seconds`, one every `intervalMs`; the tick times.
std::vector<double> tickFor(ui::FleetModel& fleet, const Options& options) {
    std::vector<double> times;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(options.seconds);
    while (Clock::now() < end) {
        const Clock::time_point start = Clock::now();
        if (options.before) {
            fleet.reload();
        } else {
            fleet.tick();
        }
        times.push_back(ms(Clock::now() - start));
        std::this_thread::sleep_for(std::chrono::milliseconds(options.intervalMs));
    }
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    QCoreApplication app(argc, argv);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tick_wait_bench";
    std::filesystem::create_directories(dir);
    PeerRecordFile = (dir / "configure.yaml").string();
    fill(options.peers);

    ui::FleetModel fleet;
    fleet.tick();  // the first tick announces the list: not a steady tick
    std::atomic<bool> stopPoller{false};
    std::thread poller([&] {
        for (int round = 1; !stopPoller.load(); ++round) {
            touch(round);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    const Figures quiet = summarize(tickFor(fleet, options));

    std::atomic<bool> stop{false};
    double longestHold = 0;
    int saves = 0;
    std::thread saver([&] {
        while (!stop.load()) {
            Result<PendingSave> pending;
            Clock::duration held{};
            if (options.before) {
                std::lock_guard lock(registryLock);
                const Clock::time_point start = Clock::now();
                if (!utils::SaveFile(PeerRecordFile, *EncodeNodeManagement(nodeManagement))) {
                    std::fprintf(stderr, "save failed\n");
                }
                held = Clock::now() - start;
            } else {
                {
                    std::lock_guard lock(registryLock);
                    const Clock::time_point start = Clock::now();
                    pending = PrepareSave();
                    held = Clock::now() - start;
                }
                if (!CommitSave(pending)) {
                    std::fprintf(stderr, "save failed\n");
                }
            }
            longestHold = std::max(longestHold, ms(held));
            ++saves;
            for (int i = 0; i < 10 && !stop.load(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    });
    const long skippedBefore = fleet.skippedTicks();
    const Figures busy = summarize(tickFor(fleet, options));
    const long skipped = fleet.skippedTicks() - skippedBefore;
    stop = true;
    saver.join();
    stopPoller = true;
    poller.join();

    std::fprintf(stderr, "mode: %s\n", options.before ? "before (save encodes under the lock, tick waits)" : "after");
    std::fprintf(stderr,
                 "| peers | ticks | tick max, no saves | tick p99, no saves | tick max, saves 1/s | "
                 "tick p99, saves 1/s | saver's longest lock hold | saves | ticks skipped |\n");
    std::fprintf(stderr, "|---|---|---|---|---|---|---|---|---|\n");
    std::fprintf(stderr, "| %d | %zu | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %d | %ld |\n", options.peers,
                 busy.ticks, quiet.max, quiet.p99, busy.max, busy.p99, longestHold, saves, skipped);
    std::filesystem::remove_all(dir);
    return 0;
}
