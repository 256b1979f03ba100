#pragma once

#include <memory>
#include <string>

#include "store/store.h"

// One process's lasting store (store/store.h) tied to the rest of it: opened in the data folder at start, fed
// every pass of the in-memory history (poll/peer_history.h), told the process's start and stop, and
// reconciled with the registry as loaded. The console and the headless exporter each make one, each on a
// file of its own, so the two never share one.
namespace stakeboard::app {

// The console's file in the data folder, and the exporter's (by its port, so that two exporters of one
// machine, which cannot share a port, never share a file either).
inline constexpr const char* ConsoleStoreFile = "history.sqlite3";
std::string HeadlessStoreFile(int port);

class HistoryWiring {
public:
    // Starts the store (its writer opens the file in the background: a file another process holds, a folder
    // that cannot be written or a damaged file is one line on standard error and a store that records
    // nothing; the process runs on either way), queues the start event, retires the keys of peers no longer
    // in the registry (takes the registry lock briefly) and feeds it every later history pass. Main thread,
    // once the registry is loaded and before the pollers start.
    explicit HistoryWiring(store::StoreOptions options);
    // Stops the feed, queues the stop event and writes what is still queued (waits for the disk): main
    // thread, after the pollers and the window have stopped.
    ~HistoryWiring();
    HistoryWiring(const HistoryWiring&) = delete;
    HistoryWiring& operator=(const HistoryWiring&) = delete;

    store::Store& store() { return *store_; }

private:
    std::unique_ptr<store::Store> store_;
};

}  // namespace stakeboard::app
