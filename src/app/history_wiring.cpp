/*
 * Feeds a lasting store from the in-memory fleet history for as long as a HistoryWiring lives. The
 * constructor records the start and reconciles the store with the registry before it installs the
 * sink that converts and queues each pass; the destructor undoes this in the opposite order.
 */
#include "app/history_wiring.h"

#include <fmt/format.h>

#include <utility>
#include <vector>

#include "core/registry.h"
#include "poll/peer_history.h"

namespace stakeboard::app {

namespace {

// Copies the endpoints so that the registry lock is released before the store is called.
std::vector<std::string> registryEndpoints() {
    std::vector<std::string> endpoints;
    MutexLock lock(registryLock);
    endpoints.reserve(nodeManagement.PeerList.size());
    for (const auto& peer : nodeManagement.PeerList) {
        endpoints.push_back(peer->Endpoint);
    }
    return endpoints;
}

// Moves the two strings out of `taken`, so the pass is spent afterwards. The peer's index becomes
// the sample's endpoint.
store::PeerSample sampleOf(peer::PassSample& taken) {
    store::PeerSample sample;
    sample.endpoint = std::move(taken.index);
    sample.name = std::move(taken.name);
    sample.point.at = taken.sample.at;
    sample.point.latencyMs = taken.sample.latencyMs;
    sample.point.heightGap = taken.sample.heightGap;
    sample.point.balance = taken.sample.balance;
    sample.point.online = taken.sample.online != 0;
    return sample;
}

}  // namespace

std::string HeadlessStoreFile(int port) {
    return fmt::format("headless-{}.sqlite3", port);
}

HistoryWiring::HistoryWiring(store::StoreOptions options) : store_(std::make_unique<store::Store>(std::move(options))) {
    store_->recordConsole(true);
    store_->reconcile(registryEndpoints());
    // The poller's thread only converts and queues: the store's writer does the disk work.
    peer::FleetHistory().SetPassSink([store = store_.get()](std::vector<peer::PassSample> pass) {
        if (pass.empty()) {
            return;
        }
        std::vector<store::PeerSample> samples;
        samples.reserve(pass.size());
        for (peer::PassSample& taken : pass) {
            samples.push_back(sampleOf(taken));
        }
        store->appendSamples(std::move(samples));
    });
}

HistoryWiring::~HistoryWiring() {
    // The sink holds a bare pointer to the store, so it has to go before `store_` is destroyed.
    peer::FleetHistory().SetPassSink({});
    store_->recordConsole(false);
    [[maybe_unused]] const Status flushed = store_->flush();
}

}  // namespace stakeboard::app
