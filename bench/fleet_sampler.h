#pragma once

// What the fleet benches report about the status poller's work, read from the registry as the screen reads
// it: a thread looks at every switched-on peer every 50 ms (a peer is updated at most once per tick of
// 450 ms, so no update is missed) and notes
// - each update (its `UpdatedAt` moved) and the latency the card then shows (`POSTUsedTime`);
// - the age of the peer's data at that moment (wall clock less `UpdatedAt`), a peer never updated counting
//   from the start of the sampling.
// The share of peer-ticks with an update counts, for every tick the poller started and ended while
// sampling, the switched-on peers seen updated during it (from its start to the next tick's), a peer at
// most once per tick: over the switched-on peers times those ticks. The tick under way when the sampling
// starts, and the one under way when it ends, are left out of both: their updates fall partly outside. An
// update that lands after the next tick began counts for that tick, so a peer late once and on time in the
// next has one of the two. The sampler's own CPU is reported, so that it can be taken out of the console's.
// Also here: CPU and resident memory of another process (the simulator), from /proc.

#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/registry.h"

namespace stakeboard::bench {

// The value below which `share` of the counts lie, in the counts' units (a histogram of whole units).
inline int64_t Percentile(const std::vector<int64_t>& counts, double share) {
    int64_t total = 0;
    for (const int64_t c : counts) {
        total += c;
    }
    if (total == 0) {
        return 0;
    }
    const auto wanted = static_cast<int64_t>(share * static_cast<double>(total));
    int64_t seen = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        seen += counts[i];
        if (seen > wanted) {
            return static_cast<int64_t>(i);
        }
    }
    return static_cast<int64_t>(counts.size() - 1);
}

class FleetSampler {
public:
    struct Result {
        int64_t updates = 0;          // every update seen
        double peerTicks = 0;         // switched-on peers times the ticks started and ended while sampling
        double updateShare = 0;       // of those peer-ticks, the share with an update
        int64_t ageP99Ms = 0;         // of a peer's data, over every look at every peer
        int64_t latencyMedianMs = 0;  // as the card shows it, over every update seen
        int64_t latencyP99Ms = 0;
        double cpuSeconds = 0;  // of the sampling thread
    };

    // `ticks` counts the poller's passes (peer::Run's counter); only the first `considered` peers of the
    // registry are looked at (the healthy ones of a fleet with silent nodes).
    explicit FleetSampler(const std::atomic<uint64_t>& ticks, size_t considered = SIZE_MAX)
        : ticks_(ticks),
          firstTick_(ticks.load()),
          considered_(considered),
          lastTick_(firstTick_),
          thread_([this](std::stop_token stop) { run(stop); }) {}

    Result finish() {
        thread_.request_stop();
        thread_.join();
        Result result;
        result.updates = updates_;
        // Ticks firstTick_ + 1 to lastTick_ - 1: started after the first look, ended before the last.
        const uint64_t ended = lastTick_ > firstTick_ + 1 ? lastTick_ - firstTick_ - 1 : 0;
        int64_t updated = 0;
        for (uint64_t tick = 1; tick <= ended && tick < updatedInTick_.size(); ++tick) {
            updated += updatedInTick_[tick];
        }
        result.peerTicks = static_cast<double>(activePeers_) * static_cast<double>(ended);
        result.updateShare = result.peerTicks > 0 ? static_cast<double>(updated) / result.peerTicks : 0;
        result.ageP99Ms = Percentile(ages_, 0.99);
        result.latencyMedianMs = Percentile(latencies_, 0.5);
        result.latencyP99Ms = Percentile(latencies_, 0.99);
        result.cpuSeconds = cpuSeconds_;
        return result;
    }

private:
    static int64_t wallMs() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    static void add(std::vector<int64_t>& histogram, int64_t value) {
        const auto at = static_cast<size_t>(std::clamp<int64_t>(value, 0, static_cast<int64_t>(histogram.size()) - 1));
        ++histogram[at];
    }

    void run(std::stop_token stop) {
        timespec start{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        const int64_t startedMs = wallMs();
        std::vector<int64_t> last;
        std::vector<uint64_t> countedIn;  // by peer, the tick its last counted update landed in
        std::vector<size_t> updated;      // of this look, the peers whose update moved
        bool first = true;
        while (!stop.stop_requested()) {
            const int64_t now = wallMs();
            updated.clear();
            {
                std::lock_guard lock(registryLock);
                const auto& peers = nodeManagement.PeerList;
                const size_t count = std::min(peers.size(), considered_);
                last.resize(count, 0);
                countedIn.resize(count, 0);
                size_t active = 0;
                for (size_t i = 0; i < count; ++i) {
                    if (!peers[i]->Actived) {
                        continue;
                    }
                    ++active;
                    const int64_t at = peers[i]->PeerData->UpdatedAt;
                    if (!first && at != last[i]) {
                        ++updates_;
                        add(latencies_, peers[i]->POSTUsedTime);
                        updated.push_back(i);
                    }
                    last[i] = at;
                    add(ages_, now - std::max(at, startedMs));
                }
                activePeers_ = active;
            }
            // Read after the look: an update seen in it started in this tick or an earlier one, never a later.
            const uint64_t tick = ticks_.load();
            if (tick > firstTick_) {
                const auto index = static_cast<size_t>(tick - firstTick_);
                if (updatedInTick_.size() <= index) {
                    updatedInTick_.resize(index + 1, 0);
                }
                for (const size_t i : updated) {
                    if (countedIn[i] != tick) {
                        countedIn[i] = tick;
                        ++updatedInTick_[index];
                    }
                }
            }
            lastTick_ = tick;
            first = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        timespec end{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
        cpuSeconds_ =
            static_cast<double>(end.tv_sec - start.tv_sec) + static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
    }

    const std::atomic<uint64_t>& ticks_;
    const uint64_t firstTick_;
    const size_t considered_;
    uint64_t lastTick_ = 0;  // at the last look
    int64_t updates_ = 0;
    std::vector<int64_t> updatedInTick_;  // peers updated, by tick less firstTick_
    size_t activePeers_ = 0;
    std::vector<int64_t> ages_ = std::vector<int64_t>(120'000, 0);      // ms, up to two minutes
    std::vector<int64_t> latencies_ = std::vector<int64_t>(10'000, 0);  // ms
    double cpuSeconds_ = 0;
    std::jthread thread_;  // last: it uses the members above
};

// CPU (user and system) of process `pid` so far, from /proc/<pid>/stat.
inline double ProcessCpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields 14 and 15 (utime, stime), counted after the command name, which may hold blanks.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        ticks += i >= 14 ? std::stod(field) : 0;
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Resident memory of process `pid` in bytes, from /proc/<pid>/status.
inline int64_t ProcessResidentBytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) {
            return std::stoll(line.substr(6)) * 1024;
        }
    }
    return 0;
}

}  // namespace stakeboard::bench
