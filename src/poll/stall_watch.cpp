#include "poll/stall_watch.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>

#include <fmt/format.h>

#include "core/registry.h"

namespace stakeboard::peer {

namespace {

// Advances one peer's watch to `now`; gives the line a start or an end of a stall prints.
std::optional<std::string> watchPeer(const Peer& peer, PeerData& data, SteadyClock::time_point now)
    REQUIRES(registryLock) {
    // UpdatedAt is set by the first chain state read: before it the height is not known at all.
    const bool watched = peer.Actived && data.Online && data.UpdatedAt > 0;
    if (!watched) {
        data.Stalled = false;
        data.HeightWatched = false;
        return std::nullopt;
    }
    const uint64_t height = data.BlockHeight;
    if (!data.HeightWatched || height > data.WatchedHeight) {
        const bool ended = data.Stalled;
        data.HeightWatched = true;
        data.WatchedHeight = height;
        data.HeightAdvancedAt = now;
        data.Stalled = false;
        if (ended) {
            return fmt::format("恢复: {} 高度 {}", peer.Name, height);
        }
        return std::nullopt;
    }
    data.WatchedHeight = height;  // the same, or lower after a node went back: growth counts from here
    const auto standing = now - data.HeightAdvancedAt;
    if (data.Stalled || standing <= StallAllowance(data.BlockTime)) {
        return std::nullopt;
    }
    data.Stalled = true;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(standing).count();
    return fmt::format("停滞: {} 高度 {} 已 {} 秒未增长", peer.Name, height, seconds);
}

}  // namespace

std::chrono::nanoseconds StallAllowance(uint64_t blockTimeNs) {
    using std::chrono::nanoseconds;
    constexpr auto longest = static_cast<uint64_t>(std::numeric_limits<nanoseconds::rep>::max());
    const nanoseconds blocks = blockTimeNs > longest / StallBlockTimes
                                   ? nanoseconds::max()
                                   : nanoseconds(static_cast<nanoseconds::rep>(blockTimeNs * StallBlockTimes));
    return std::max<nanoseconds>(blocks, MinStallAllowance);
}

std::vector<std::string> DetectStalls(SteadyClock::time_point now) {
    std::vector<std::string> lines;
    MutexLock lock(registryLock);
    for (const std::shared_ptr<Peer>& peer : nodeManagement.PeerList) {
        if (std::optional<std::string> line = watchPeer(*peer, *peer->PeerData, now)) {
            lines.push_back(std::move(*line));
        }
    }
    return lines;
}

}  // namespace stakeboard::peer
