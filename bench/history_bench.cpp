// The peer history at fleet size: the resident memory its rings take, and the time of one sampling pass
// (the poller's thread, once every 10 s) and of one snapshot (a card's sparkline as it paints).
//
//   history_bench [--peers 10000]
// Prints one Markdown row to standard error.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/registry.h"
#include "poll/peer_history.h"

namespace {

using namespace stakeboard;

// Resident set size in bytes, from /proc/self/statm.
double residentBytes() {
    // The first two fields of statm are the total program size and the resident set, both counted
    // in pages; the first is read only to get past it.
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    // A page is taken as 4096 bytes, so 1,000 resident pages give 4,096,000 bytes.
    return static_cast<double>(resident) * 4096.0;
}

// Works on a copy, so sorting leaves the caller's list in its own order. An even count gives the
// upper of the two middle values (index 2 of 4), and an empty list gives 0.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int count = 10000;
    if (argc == 3 && std::string(argv[1]) == "--peers") {
        count = std::atoi(argv[2]);
    }
    {
        std::lock_guard lock(registryLock);
        for (int i = 0; i < count; ++i) {
            auto peer = std::make_shared<Peer>();
            peer->Endpoint = peer->Index = fmt::format("10.{}.{}.{}:9000", i / 65536, (i / 256) % 256, i % 256);
            peer->Name = fmt::format("节点{}", i);
            peer->Actived = true;
            peer->POSTUsedTime = i % 500;
            peer->PeerData->Online = i % 7 != 0;
            peer->PeerData->BlockHeight = 1000;
            peer->PeerData->HighestBlock = 1000 + static_cast<uint64_t>(i % 5);
            nodeManagement.PeerList.push_back(peer);
            nodeManagement.PeerMap[peer->Index] = peer;
        }
    }
    // Read after the registry is filled, so the growth measured later leaves out the peers
    // themselves.
    const double before = residentBytes();
    peer::PeerHistory history;
    auto steady = peer::SteadyClock::now();
    auto wall = peer::WallClock::now();
    std::vector<double> passes;
    // Twenty passes more than a ring holds, so the last ones run on rings that are already full.
    for (size_t i = 0; i < peer::HistoryCapacity + 20; ++i) {
        const auto start = std::chrono::steady_clock::now();
        history.Tick(steady, wall);
        passes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // Both clocks are moved by hand, one period per pass, so the whole span is filled without
        // waiting for it.
        steady += peer::HistoryPeriod;
        wall += peer::HistoryPeriod;
    }
    const double after = residentBytes();
    std::vector<double> snapshots;
    for (int i = 0; i < 1000; ++i) {
        // The index is copied before the clock starts, which keeps the copy out of the snapshot's
        // time.
        const std::string index = nodeManagement.PeerList[static_cast<size_t>(i % count)]->Index;
        const auto start = std::chrono::steady_clock::now();
        const auto samples = history.Snapshot(index);
        snapshots.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        // A ring that is not full would make the snapshot look cheaper, so the run stops without
        // printing a row.
        if (samples.size() != peer::HistoryCapacity) {
            std::fprintf(stderr, "ring of %zu samples\n", samples.size());
            return 1;
        }
    }
    std::fprintf(stderr,
                 "| peers | history RSS MB | bytes per peer | ring bytes | pass median ms | snapshot median µs |\n");
    std::fprintf(stderr, "|---|---|---|---|---|---|\n");
    std::fprintf(stderr, "| %d | %.1f | %.0f | %zu | %.2f | %.2f |\n", count, (after - before) / 1e6,
                 (after - before) / count, peer::PeerHistory::RingBytes, median(passes), median(snapshots));
    return 0;
}
