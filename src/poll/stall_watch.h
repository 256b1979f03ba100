#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The stall watch: a peer that is switched on and online but whose height has not grown for longer than its
// stall allowance is stalled. The status poller runs one pass per tick; its state lives in the peers'
// `PeerData` (Stalled, HeightWatched, WatchedHeight, HeightAdvancedAt), in memory only.
namespace stakeboard::peer {

using SteadyClock = std::chrono::steady_clock;

// Where the watch reads the time. Tests pass a clock they move by hand; empty means SteadyClock::now.
using StallClock = std::function<SteadyClock::time_point()>;

// The shortest stall allowance, whatever the block time.
inline constexpr std::chrono::seconds MinStallAllowance{60};
// Block times a height may stand still before the peer counts as stalled.
inline constexpr uint64_t StallBlockTimes = 20;

// 20 block times (`blockTimeNs` in nanoseconds, as the node reports it), at least 60 s. A block time of 0
// (not reported yet) gives 60 s; a block time too large to multiply gives the longest duration.
std::chrono::nanoseconds StallAllowance(uint64_t blockTimeNs);

// One pass over every peer of the registry at `now`. Takes the registry lock for the pass alone (40-65 µs
// at 5,000 peers here, once a tick).
// - A peer that is switched off, offline, or has never reported its chain state is not watched: a stall it
//   was in ends without a line, and its watch starts afresh when it is watched again.
// - A watched peer's height that grew (or is seen for the first time) restarts its time; a stall it was in
//   ends with "恢复: <name> 高度 <h>". A height that went down is taken as the new base, and its time runs on.
// - A height that has not grown for longer than the allowance starts a stall, reported once with
//   "停滞: <name> 高度 <h> 已 <s> 秒未增长", s being the whole seconds since it last grew.
// Returns those lines in registry order, for the caller to print after the lock is gone.
std::vector<std::string> DetectStalls(SteadyClock::time_point now);

}  // namespace stakeboard::peer
