/*
 * Runs a one-second loop that hands each request to a worker thread, so a slow server does not
 * keep the loop from noticing a stop. The worker writes the figures under registryLock and leaves
 * its success or failure in an atomic flag for StatisticsDown.
 */
#include "poll/stats_poller.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/registry.h"
#include "core/utils/amount.h"
#include "poll/output_line.h"
#include "rpc/stats_client.h"

namespace stakeboard::allnetwork {

namespace {

using namespace std::chrono_literals;

std::atomic<bool> lastFetchFailed{false};

void fetch(const std::string& endpoint, std::stop_token stop) {
    Result<rpc::L1BlockBaseInfo> figures = rpc::GetBlockBase(endpoint, stop);
    // A request cut short by the stop is neither recorded nor printed as a failure.
    if (stop.stop_requested()) {
        return;
    }
    lastFetchFailed = !figures.has_value();
    if (!figures) {
        PrintLine("GetBlockBase updata: " + figures.error().message);
        return;
    }
    // Locked only after the reply is in, so the network wait does not hold up the registry's other
    // users.
    MutexLock lock(registryLock);
    L1Data& l1 = *nodeManagement.AllNetwork->L1;
    l1.Balance = utils::AmountDivCV(figures->Balance);
    l1.WitnessNode = figures->WitnessNode;
    l1.CommunityNode = figures->CommunityNode;
    l1.LightNode = figures->LightNode;
    l1.PledgeTotal = utils::AmountDivCV(figures->PledgeTotal);
}

}  // namespace

bool StatisticsDown() {
    return lastFetchFailed;
}

void Run(std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any wakeup;
    std::atomic<bool> fetching{false};
    // Declared after fetching, so it is destroyed, and joined, while the flag its thread writes
    // still exists.
    std::jthread worker;  // joined on return; its request ends early once `stop` is requested
    auto wait = 1ms;      // the first figures come at once
    for (;;) {
        {
            std::unique_lock lock(mutex);
            // The predicate is always false, so only the timeout or a stop ends the wait.
            wakeup.wait_for(lock, stop, wait, [] { return false; });
        }
        if (stop.stop_requested()) {
            return;
        }
        wait = 1s;
        std::string endpoint;
        {
            MutexLock lock(registryLock);
            endpoint = nodeManagement.AllNetwork->L1->Endpoint;
        }
        // A fetch still waiting on a slow server: this tick is skipped rather than piled on top.
        if (endpoint.empty()) {
            lastFetchFailed = false;  // no server, nothing failing
        }
        if (endpoint.empty() || fetching) {
            continue;
        }
        if (worker.joinable()) {
            worker.join();
        }
        // Set before the thread starts; set afterwards, it could overwrite a quick worker's false
        // and block all later fetches.
        fetching = true;
        worker = std::jthread([endpoint, stop, &fetching] {
            fetch(endpoint, stop);
            fetching = false;
        });
    }
}

}  // namespace stakeboard::allnetwork
