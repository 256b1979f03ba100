#include "poll/peer_history.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/registry.h"

namespace stakeboard::peer {

namespace {

// One peer's values as the pass copies them under the registry lock.
struct Taken {
    std::string index;
    std::string name;
    std::shared_ptr<const PeerData> data;
    HistorySample sample;
};

template <typename T, typename From>
T saturate(From value) {
    if (value <= From{0}) {
        return 0;
    }
    return value >= static_cast<From>(std::numeric_limits<T>::max()) ? std::numeric_limits<T>::max()
                                                                     : static_cast<T>(value);
}

HistorySample sampleOf(const Peer& peer, uint32_t at) {
    const PeerData& data = *peer.PeerData;
    HistorySample sample;
    sample.at = at;
    sample.online = data.Online ? 1 : 0;
    sample.heightGap =
        data.HighestBlock > data.BlockHeight ? saturate<uint32_t>(data.HighestBlock - data.BlockHeight) : 0;
    sample.latencyMs = saturate<uint16_t>(peer.POSTUsedTime);
    sample.balance = std::isfinite(data.TotalBalance) ? static_cast<float>(data.TotalBalance) : 0.0f;
    return sample;
}

}  // namespace

bool PeerHistory::Tick(SteadyClock::time_point now, WallClock::time_point wall) {
    {
        std::lock_guard lock(mutex_);
        if (started_ && now < due_) {
            return false;
        }
        // Due one period after the last due time, so that the 450 ms tick does not make the samples drift;
        // after a long pause (a suspended machine) it starts again from now.
        due_ = started_ && now - due_ < HistoryPeriod ? due_ + HistoryPeriod : now + HistoryPeriod;
        started_ = true;
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wall.time_since_epoch()).count();
    const uint32_t at = saturate<uint32_t>(seconds);
    std::vector<Taken> taken;
    {
        MutexLock lock(registryLock);
        taken.reserve(nodeManagement.PeerList.size());
        for (const std::shared_ptr<Peer>& peer : nodeManagement.PeerList) {
            if (peer->Actived && !peer->IsDeleting && peer->PeerData) {
                taken.push_back(Taken{peer->Index, peer->Name, peer->PeerData, sampleOf(*peer, at)});
            }
        }
    }
    // The store's pass is made before the rings are written, outside the hold the window's sparklines wait on
    // (Snapshot).
    std::shared_ptr<const PassSink> sink;
    {
        std::lock_guard lock(mutex_);
        sink = sink_;
    }
    std::vector<PassSample> pass;
    if (sink) {
        pass.reserve(taken.size());
        for (Taken& one : taken) {
            pass.push_back(PassSample{one.index, std::move(one.name), one.sample});
        }
    }
    {
        std::lock_guard lock(mutex_);
        ++passes_;
        const auto stamp = static_cast<uint32_t>(passes_);
        for (Taken& one : taken) {
            auto [found, added] = rings_.try_emplace(std::move(one.index));
            Ring& ring = found->second;
            if (!added && ring.owner.lock() != one.data) {
                ring = Ring{};  // another peer under this endpoint now: its past is not this one's
            }
            if (ring.count == 0) {
                ring.owner = one.data;
            }
            ring.samples[ring.head] = one.sample;
            ring.head = static_cast<uint16_t>((ring.head + 1) % HistoryCapacity);
            ring.count = static_cast<uint16_t>(std::min<size_t>(ring.count + 1, HistoryCapacity));
            ring.stamp = stamp;
        }
        // Rings not sampled in this pass belong to peers switched off, removed or moved to another endpoint.
        if (rings_.size() > taken.size()) {
            std::erase_if(rings_, [stamp](const auto& entry) { return entry.second.stamp != stamp; });
        }
    }
    if (sink) {
        (*sink)(std::move(pass));
    }
    return true;
}

void PeerHistory::SetPassSink(PassSink sink) {
    std::lock_guard lock(mutex_);
    sink_ = sink ? std::make_shared<const PassSink>(std::move(sink)) : nullptr;
}

std::vector<HistorySample> PeerHistory::Snapshot(const std::string& index) const {
    std::vector<HistorySample> out;
    std::lock_guard lock(mutex_);
    const auto found = rings_.find(index);
    if (found == rings_.end()) {
        return out;
    }
    const Ring& ring = found->second;
    out.reserve(ring.count);
    const size_t first = (ring.head + HistoryCapacity - ring.count) % HistoryCapacity;
    for (size_t i = 0; i < ring.count; ++i) {
        out.push_back(ring.samples[(first + i) % HistoryCapacity]);
    }
    return out;
}

uint64_t PeerHistory::Passes() const {
    std::lock_guard lock(mutex_);
    return passes_;
}

size_t PeerHistory::PeerCount() const {
    std::lock_guard lock(mutex_);
    return rings_.size();
}

void PeerHistory::Clear() {
    std::lock_guard lock(mutex_);
    rings_.clear();
    ++passes_;
}

PeerHistory& FleetHistory() {
    static PeerHistory history;
    return history;
}

}  // namespace stakeboard::peer
