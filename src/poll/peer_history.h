#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/records.h"
#include "poll/stall_watch.h"

// Each switched-on peer's recent past: a ring of the last 30 minutes, one sample every 10 s, in memory only.
// The status poller runs Tick once a tick; the window reads snapshots for the cards' sparklines and the
// detail page's chart.
namespace stakeboard::peer {

using WallClock = std::chrono::system_clock;

// One sample, packed to 16 bytes: the ring of a peer is 180 × 16 = 2,880 bytes, about 3 KB with its key
// and map node, so 10,000 peers hold about 30 MB.
struct HistorySample {
    uint32_t at = 0;         // seconds since the epoch, UTC (wall clock: the chart's axis is local time)
    uint32_t heightGap = 0;  // highest block known to the node minus its own height; saturates
    float balance = 0;       // total balance in coins, for drawing only
    uint16_t latencyMs = 0;  // the last update's round trip; saturates at 65,535
    uint8_t online = 0;      // 1 when the update before the sample succeeded
    uint8_t reserved = 0;

    bool operator==(const HistorySample&) const = default;
};
static_assert(sizeof(HistorySample) == 16);

inline constexpr std::chrono::seconds HistoryPeriod{10};
inline constexpr std::chrono::minutes HistorySpan{30};
inline constexpr size_t HistoryCapacity = HistorySpan / HistoryPeriod;  // 180

// One peer's sample of a pass, as a pass sink gets it: the peer's index (its endpoint) and name as of the pass.
struct PassSample {
    std::string index;
    std::string name;
    HistorySample sample;
};

// Takes each pass's samples (the lasting store's queue, app/history_wiring.h). Called on the thread that runs
// Tick (the status poller's), with no lock held: it must only hand the samples over, never wait for a disk.
using PassSink = std::function<void(std::vector<PassSample>)>;

// Thread-safe: its own mutex, never held together with the registry lock.
class PeerHistory {
public:
    // Bytes one peer's ring takes (the samples and the ring's own fields; the map node and key come on top).
    static constexpr size_t RingBytes = HistoryCapacity * sizeof(HistorySample) + 32;

    // Takes one sample of every switched-on peer (not being removed) once HistoryPeriod has passed since the
    // last pass, at wall time `wall`; the first call samples at once. In the same pass, rings of peers that are
    // switched off, removed, or re-keyed (another endpoint, or another peer now under that endpoint) are
    // dropped. Takes the registry lock for the copy alone. Then the pass sink, when one is set, gets the
    // pass's samples (also an empty pass), with no lock held. Returns whether it sampled.
    bool Tick(SteadyClock::time_point now, WallClock::time_point wall);

    // Sets (or, with an empty one, clears) the sink of every later pass. Any thread; a pass under way may
    // still reach the sink it started with.
    void SetPassSink(PassSink sink);

    // The ring of the peer stored under `index`, oldest first; empty when it has none.
    std::vector<HistorySample> Snapshot(const std::string& index) const;

    // Passes that sampled so far: a reader whose copy is from an earlier pass is out of date.
    uint64_t Passes() const;
    // Peers that have a ring.
    size_t PeerCount() const;
    // Forgets every ring (a registry loaded anew).
    void Clear();

private:
    struct Ring {
        std::weak_ptr<const PeerData> owner;  // the live data the samples were taken from
        uint16_t head = 0;                    // where the next sample goes
        uint16_t count = 0;
        uint32_t stamp = 0;  // the pass that sampled it last
        std::array<HistorySample, HistoryCapacity> samples;
    };

    mutable std::mutex mutex_;
    std::unordered_map<std::string, Ring> rings_;
    SteadyClock::time_point due_{};
    bool started_ = false;
    uint64_t passes_ = 0;
    std::shared_ptr<const PassSink> sink_;  // guarded by mutex_; copied out for the call
};

// The console's history, fed by the status poller (poll/status_poller.h) and read by the window. It lives
// beside the process-wide registry it samples.
PeerHistory& FleetHistory();

}  // namespace stakeboard::peer
