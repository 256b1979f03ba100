// What the notices add to each refresh tick at 1,000 and 10,000 peers: the window's read of the silences, the
// change watch's pass with silences and balance floors, and the notice policy's filter of an outage's changes.
//   build/bench/notice_bench
#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/notice_settings.h"
#include "core/registry.h"
#include "poll/peer_changes.h"
#include "ui/models/notice_reads.h"
#include "ui/notifications/notice_policy.h"

namespace {

using namespace stakeboard;

// `peers` switched-on online peers in ten groups; with `noted`, every other group silenced and all with a
// floor, and every tenth peer silenced on its own.
void fillRegistry(int peers, bool noted) {
    std::lock_guard lock(registryLock);
    nodeManagement = NodeManagement{};
    for (int g = 0; g < 10; ++g) {
        auto group = std::make_shared<Group>(Group{"group" + std::to_string(g), true});
        if (noted) {
            group->BalanceFloor = 100'000'000;
            if (g % 2 == 0) {
                group->Silenced = Silence{NowUnixSeconds() + 3600, "maintenance"};
            }
        }
        nodeManagement.PeerGroup.push_back(group);
    }
    for (int i = 0; i < peers; ++i) {
        auto peer = std::make_shared<Peer>();
        peer->Name = "node" + std::to_string(i);
        peer->Index = peer->Endpoint = "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250) + ":9000";
        peer->Group = "group" + std::to_string(i % 10);
        peer->Actived = true;
        peer->PeerData->Online = true;
        peer->PeerData->UpdatedAt = 1;
        peer->PeerData->TotalBalance = i % 3 == 0 ? 0.5 : 5;
        if (noted && i % 10 == 0) {
            peer->Silenced = Silence{std::nullopt, ""};
        }
        nodeManagement.PeerList.push_back(peer);
        nodeManagement.PeerMap[peer->Index] = peer;
    }
}

void BM_ReadSilences(benchmark::State& state) {
    fillRegistry(static_cast<int>(state.range(0)), state.range(1) != 0);
    const int64_t now = NowUnixSeconds();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ui::TryReadSilences(now));
    }
}
BENCHMARK(BM_ReadSilences)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_ChangeWatchPass(benchmark::State& state) {
    fillRegistry(static_cast<int>(state.range(0)), state.range(1) != 0);
    peer::PeerChangeWatch watch;
    watch.Pass();
    for (auto _ : state) {
        benchmark::DoNotOptimize(watch.Pass());
    }
}
BENCHMARK(BM_ChangeWatchPass)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Unit(benchmark::kMicrosecond);

// Every peer going offline in one tick and coming back in the next: two filters, one outage.
void BM_PolicyOutage(benchmark::State& state) {
    const int peers = static_cast<int>(state.range(0));
    std::vector<peer::PeerChange> down;
    std::vector<peer::PeerChange> up;
    for (int i = 0; i < peers; ++i) {
        const std::string index = "10.0.0." + std::to_string(i);
        down.push_back(peer::PeerChange{index, "node" + std::to_string(i), peer::PeerChangeKind::Offline, 7});
        up.push_back(peer::PeerChange{index, "node" + std::to_string(i), peer::PeerChangeKind::Recovered, 7});
    }
    const peer::FleetCounts counts{static_cast<size_t>(peers), 0, 0, 0};
    ui::notifications::NoticePolicy policy;
    auto now =
        ui::notifications::NoticeTime{ui::notifications::SteadyClock::now(), ui::notifications::WallClock::now()};
    for (auto _ : state) {
        benchmark::DoNotOptimize(policy.Filter({down, counts, false}, now));
        benchmark::DoNotOptimize(policy.Filter({up, counts, false}, now));
        now.steady += std::chrono::seconds(1);
    }
}
BENCHMARK(BM_PolicyOutage)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
