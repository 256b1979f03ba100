#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/error.h"
#include "core/thread_safety.h"
#include "store/sqlite.h"
#include "store/store_files.h"
#include "store/store_types.h"

// The console's lasting record: every 10-second sample of the switched-on peers (48 hours raw, then minute
// and ten-minute aggregates for 30 and 400 days), the events (notices, the console's start and stop, the
// operator's registry changes) and the journal of wallet operations, in one SQLite file of the data folder.
//
// Threads: one writer thread, started by the constructor, owns the connection that writes: it opens the file,
// then takes what callers queue and writes it, one transaction per pass of the queue, and aggregates and prunes
// between passes. Every record* / append* call only queues (a short hold of the queue's lock, never the
// disk), from any thread, the GUI thread included. Reads use a second connection under their own lock and do
// touch the disk: call them from a background thread. flush() waits for the disk: tests, shutdown, or a
// background task. Nothing here takes the registry lock; the queuing calls may be made while it is held.
//
// Faults never stop the console: the file taken by another process, a folder that cannot be written, a full
// disk or a damaged file each make one line on standard error ("历史记录不可用：…", said once per fault) and a
// state the window can show (state()); what could not be written is missing, nothing else. A damaged file is
// moved aside under a dated name and a new one started. Open faults last for the run; a write fault (a full
// disk) lasts until a later pass is written again.
//
// Size: about 2.9 KB per peer per day in steady state (bench/store_bench: raw points ~2.9 bytes, aggregates 7
// to 10, pages 1.25x their payload), about 1.1 MB per peer once every tier is full: 10,000 peers over 400 days
// take ~11.4 GB, under `sizeCapBytes` (12 GiB unless set), past which the oldest days go first, whatever their
// tier. The journal (-wal) stays under 64 MiB.
namespace stakeboard::store {

inline constexpr uint64_t DefaultSizeCapBytes = uint64_t{12} << 30;
// Samples waiting for the writer beyond which a new pass is dropped (and counted): 200 passes of 10,000 peers.
inline constexpr size_t MaxQueuedSamples = 2'000'000;

struct StoreOptions {
    std::string directory = DefaultDataDirectory();
    std::string fileName = "history.sqlite3";
    Clock clock = SystemClock();
    uint64_t sizeCapBytes = DefaultSizeCapBytes;
    // Where the fault lines go, each a whole line without its end; standard error (with the log's time prefix)
    // when empty. Called on the writer thread.
    std::function<void(const std::string&)> say;
    // How often, on the store's clock, the writer aggregates and prunes without being asked.
    std::chrono::seconds maintenanceEvery{60};
    // Samples waiting for the writer beyond which a new pass is dropped (droppedSamples counts them).
    size_t maxQueuedSamples = MaxQueuedSamples;
};

class Store {
public:
    // Starts the writer thread, which opens (or creates) the file; returns at once.
    explicit Store(StoreOptions options);
    // Writes what is still queued, then stops the writer and closes the file. Waits for the disk.
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // The database's path.
    const std::string& path() const { return path_; }
    // Whether it records now, and why not. Any thread.
    StoreState state() const EXCLUDES(stateLock_);
    // Passes' samples dropped because the writer fell too far behind. Any thread.
    uint64_t droppedSamples() const { return dropped_.load(); }
    // Samples queued and not yet taken by the writer. Any thread.
    size_t queuedSamples() const EXCLUDES(queueLock_);

    // Queues one pass of samples (written in one transaction). Any thread; never waits for the disk.
    void appendSamples(std::vector<PeerSample> pass) EXCLUDES(queueLock_);
    // Queues an event: an offline, stall, recovery or unstable notice of a peer (kinds Offline … Unstable).
    void recordNotice(const std::string& endpoint, const std::string& name, EventKind kind, uint64_t height)
        EXCLUDES(queueLock_);
    // Queues the console's start or stop.
    void recordConsole(bool started) EXCLUDES(queueLock_);
    // Queue the operator's registry changes, each an event row and a step of the key rule (store/peer_keys.h).
    void recordPeerAdded(const std::string& endpoint, const std::string& name, const std::string& group)
        EXCLUDES(queueLock_);
    void recordPeerEdited(const PeerEdit& edit) EXCLUDES(queueLock_);
    void recordPeerRemoved(const std::string& endpoint, const std::string& name) EXCLUDES(queueLock_);
    void recordPeerSwitched(const std::string& endpoint, const std::string& name, bool on) EXCLUDES(queueLock_);
    // A group added, renamed (to `newName`), removed or shown / hidden (`shown`).
    void recordGroup(EventKind kind, const std::string& name, const std::string& newName = {}, bool shown = true)
        EXCLUDES(queueLock_);
    // The registry's endpoints as loaded at start: keys of peers no longer there are retired.
    void reconcile(std::vector<std::string> endpoints) EXCLUDES(queueLock_);

    // Queues an operation's row (state pending); the ticket's `row` is set once it is committed, or empty when
    // the store is unavailable. The caller's background task waits for it before the request leaves.
    OperationTicket beginOperation(OperationStart start) EXCLUDES(queueLock_);
    // Queues the operation's outcome. A ticket whose row was never written is ignored.
    void finishOperation(const OperationTicket& ticket, OperationOutcome outcome) EXCLUDES(queueLock_);

    // Waits until everything queued before it is written and aggregation and pruning have run; the
    // state's error when the store is unavailable. Waits for the disk: never on the GUI thread.
    Status flush() EXCLUDES(queueLock_);

    // Reads (the disk; a background thread). An error when the store is unavailable or a read fails.
    Result<Series> readSeries(int64_t key, int64_t from, int64_t to) const EXCLUDES(readerLock_);
    Result<std::optional<int64_t>> currentKey(const std::string& endpoint) const EXCLUDES(readerLock_);
    Result<std::vector<PeerKeyRow>> listPeers() const EXCLUDES(readerLock_);
    Result<std::vector<EventRow>> queryEvents(const EventQuery& query) const EXCLUDES(readerLock_);
    Result<std::vector<OperationRow>> queryOperations(const OperationQuery& query) const EXCLUDES(readerLock_);

private:
    class Writer;
    struct Command;

    void post(Command command) EXCLUDES(queueLock_);
    void run();
    Error unavailableError() const EXCLUDES(stateLock_);

    const StoreOptions options_;
    const std::string path_;

    mutable Mutex queueLock_;
    std::condition_variable_any wake_;
    std::vector<Command> queue_ GUARDED_BY(queueLock_);
    size_t queuedSamples_ GUARDED_BY(queueLock_) = 0;
    bool stopping_ GUARDED_BY(queueLock_) = false;

    mutable Mutex stateLock_;
    StoreState state_ GUARDED_BY(stateLock_);

    mutable Mutex readerLock_;
    mutable std::optional<Database> reader_ GUARDED_BY(readerLock_);  // statements change a connection

    std::atomic<uint64_t> dropped_{0};
    std::atomic<uint64_t> nextTicket_{1};
    std::unique_ptr<Writer> writer_;  // the writer thread's own
    std::thread thread_;
};

}  // namespace stakeboard::store
