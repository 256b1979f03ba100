/*
 * Keeps the console's history in SQLite without making callers wait for the disk. Public record
 * calls wrap their work in a Command and queue it; one writer thread takes the whole queue at a
 * time, applies it in a single transaction, runs maintenance when due and then answers flushes.
 * Reads run on the caller's thread over a second connection guarded by readerLock_, so they see
 * only what has been committed. The writer publishes whether the store is usable through state_,
 * under stateLock_.
 */
#include "store/store.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/log_line.h"
#include "store/schema.h"
#include "store/store_reader.h"
#include "store/store_texts.h"
#include "store/store_writer.h"

namespace stakeboard::store {

// One queued piece of work. `apply` runs inside the pass's transaction (false: a write failed); `done` runs
// after the pass with whether it was committed; a flush has neither and is answered after maintenance.
struct Store::Command {
    // May use db(), as it runs only while a database is open. `done` may not: a fault in the same
    // pass can have closed it.
    std::function<bool(Writer&)> apply;
    std::function<void(Writer&, bool)> done;
    // Counted against the queue limit; 0 marks work that is never dropped.
    size_t samples = 0;
    std::shared_ptr<std::promise<Status>> flush;
};

// The writer thread's state. Writer thread only, except where a member says otherwise.
class Store::Writer {
public:
    explicit Writer(Store& store) : store_(store) {}

    void open();
    void pass(std::vector<Command>& batch);
    void close();

    StoreWriter& db() { return *db_; }
    std::unordered_map<uint64_t, int64_t> rows;  // ticket → operation row, until its outcome is written

private:
    bool openDatabase(int64_t now, bool& corrupt);
    void openReader();
    void closeAll();
    void apply(std::vector<Command>& batch);
    void maintain(bool force);
    void fault(const SqlError& error);
    void resumed();
    void say(const Text& text);
    void setState(bool available, Text reason, bool sayIt);

    Store& store_;
    FileLock lock_;
    // Null while there is no usable database; passes then write nothing and report failure.
    std::unique_ptr<StoreWriter> db_;
    bool faulted_ = false;  // a write fault said and not yet over
    int64_t nextMaintenance_ = 0;
};

void Store::Writer::say(const Text& text) {
    const std::string line = text.original();
    // Called on the writer thread, so a callback that waited for flush() would wait for itself.
    if (store_.options_.say) {
        store_.options_.say(line);
    } else {
        const std::string logged = FormatLogLine(line);
        std::fwrite(logged.data(), 1, logged.size(), stderr);
        std::fflush(stderr);
    }
}

void Store::Writer::setState(bool available, Text reason, bool sayIt) {
    // Said before the lock is taken, so that the callback may ask for state(), and before `reason`
    // is moved from.
    if (sayIt) {
        say(reason);
    }
    MutexLock lock(store_.stateLock_);
    store_.state_ = StoreState{available, available ? Text() : std::move(reason)};
}

// Opens the file and readies it for writing. On failure either `corrupt` is true and nothing has
// been said, leaving the caller to move the file aside, or the state already holds the reason.
bool Store::Writer::openDatabase(int64_t now, bool& corrupt) {
    const std::string& path = store_.path_;
    corrupt = false;
    // Runs before SQLite opens the path, which would otherwise create a missing file itself.
    if (const int error = CreateOwnerOnly(path); error != 0) {
        SqlError failed{SQLITE_CANTOPEN, std::string(std::strerror(error)), error};
        setState(false, FaultText(path, failed), true);
        return false;
    }
    SqlError error;
    std::optional<Database> db = Database::Open(path, 5000, error);
    // A connection that cannot write is of no use to the writer, so it is turned into an error
    // here instead of failing at the first write.
    if (db && db->readOnly()) {
        error = {SQLITE_READONLY, "read-only", 0};
        db.reset();
    }
    std::optional<int64_t> version = db ? PrepareSchema(*db, error) : std::nullopt;
    if (version && *version > SchemaVersion) {
        setState(false, NewerFormatText(path, *version), true);
        return false;
    }
    if (version) {
        db_ = std::make_unique<StoreWriter>(std::move(*db));
        if (db_->ok() && db_->settleAbandonedOperations()) {
            // Makes maintenance due at the first pass after opening.
            nextMaintenance_ = now;
            return true;
        }
        // Read before the reset, which closes the connection the error belongs to.
        error = db_->lastError();
        db_.reset();
    }
    if (error.corrupt()) {
        corrupt = true;
        return false;
    }
    setState(false, FaultText(path, error), true);
    return false;
}

void Store::Writer::openReader() {
    SqlError error;
    // Opened outside the lock, so readers are held up only for the swap. If it fails, reader_ is
    // empty and reads answer with unavailableError().
    std::optional<Database> reader = Database::Open(store_.path_, 5000, error);
    MutexLock lock(store_.readerLock_);
    store_.reader_ = std::move(reader);
}

void Store::Writer::open() {
    const std::string& directory = store_.options_.directory;
    const std::string& path = store_.path_;
    if (Status made = PrepareDirectory(directory); !made) {
        setState(false, FolderText(directory, made.error().message), true);
        return;
    }
    LockFailure failure{};
    std::string why;
    // Taken before the database is touched, so that a second process cannot open, or move aside, a
    // file that is in use. Any early return from here on leaves db_ null.
    if (!lock_.take(path + ".lock", failure, why)) {
        setState(false, failure == LockFailure::Taken ? LockedText(path) : UnwritableText(path + ".lock", why), true);
        return;
    }
    const int64_t now = NowSeconds(store_.options_.clock);
    bool corrupt = false;
    // Only damage leads to a new file; for other failures openDatabase() has set the state. The
    // new file gets a single try, so a lasting problem cannot move files aside in a loop.
    if (!openDatabase(now, corrupt) && corrupt) {
        Result<std::string> moved = MoveAside(path, now);
        if (!moved) {
            setState(false, CorruptStuckText(path, moved.error().message), true);
            return;
        }
        if (!openDatabase(now, corrupt)) {
            if (corrupt) {
                setState(false, CorruptStuckText(path, "new file"), true);
            }
            return;
        }
        say(CorruptMovedText(path, *moved));
    }
    if (db_) {
        openReader();
        setState(true, {}, false);
    }
}

void Store::Writer::closeAll() {
    {
        // Waits for a read in progress. Closing the reader first leaves the writer's as the
        // store's last connection.
        MutexLock lock(store_.readerLock_);
        store_.reader_.reset();
    }
    db_.reset();
}

void Store::Writer::close() {
    if (db_) {
        maintain(false);
    }
    closeAll();
    // Released last, so no other process can take over the file while this one still has it open.
    lock_.release();
}

// Handles a failed write or maintenance run. Short of damage, the connection stays open and later
// passes try again; only the first failure of a streak is said.
void Store::Writer::fault(const SqlError& failed) {
    if (!failed.corrupt()) {
        if (!faulted_) {
            SqlError error = failed;
            // A plain I/O error while the disk has no room is reported as a full disk, which tells
            // the reader more than the bare code.
            if (error.primary() == SQLITE_IOERR && !error.full() && NoRoomFor(store_.path_)) {
                error.systemErrno = ENOSPC;
            }
            faulted_ = true;
            setState(false, FaultText(store_.path_, error), true);
        }
        return;
    }
    // Damaged while in use: the file is moved aside with its journal and a new one begun.
    const int64_t now = NowSeconds(store_.options_.clock);
    closeAll();
    // The row ids belong to the file being moved away. Kept, they could direct an outcome to an
    // unrelated row of the new file.
    rows.clear();
    Result<std::string> moved = MoveAside(store_.path_, now);
    if (!moved) {
        setState(false, CorruptStuckText(store_.path_, moved.error().message), true);
        return;
    }
    setState(false, CorruptMovedText(store_.path_, *moved), true);
    bool corrupt = false;
    if (openDatabase(now, corrupt)) {
        openReader();
        setState(true, {}, false);
    }
}

void Store::Writer::resumed() {
    if (faulted_) {
        faulted_ = false;
        setState(true, ResumedText(store_.path_), true);
    }
}

void Store::Writer::apply(std::vector<Command>& batch) {
    bool any = false;
    for (const Command& command : batch) {
        // An empty pass or one with only flushes opens no transaction, and so cannot end a fault
        // either.
        any = any || command.apply;
    }
    bool ok = db_ != nullptr;
    if (ok && any) {
        ok = db_->begin();
        for (Command& command : batch) {
            // The batch stands or falls as one. If the second of three commands fails, the third
            // is not run, the first one's rows are rolled back, and every `done` gets false.
            if (ok && command.apply) {
                ok = command.apply(*this);
            }
        }
        ok = ok && db_->commit();
        if (ok) {
            resumed();
        } else {
            // Read before the rollback, whose own result would replace it.
            const SqlError error = db_->lastError();
            db_->rollback();
            fault(error);
        }
    }
    // Runs in queue order, also when there was no database, so that whoever waits on a promise
    // always gets an answer.
    for (Command& command : batch) {
        if (command.done) {
            command.done(*this, ok);
        }
    }
}

void Store::Writer::maintain(bool force) {
    if (!db_) {
        return;
    }
    const int64_t now = NowSeconds(store_.options_.clock);
    if (!force && now < nextMaintenance_) {
        return;
    }
    // Set before the work, so a failing run waits for the next interval instead of repeating at
    // each pass.
    nextMaintenance_ = now + store_.options_.maintenanceEvery.count();
    if (!db_->maintain(now, store_.options_.sizeCapBytes)) {
        const SqlError error = db_->lastError();
        db_->rollback();
        fault(error);
    }
}

void Store::Writer::pass(std::vector<Command>& batch) {
    bool flush = false;
    for (const Command& command : batch) {
        flush = flush || command.flush;
    }
    apply(batch);
    // Outside the batch's transaction, which has been committed or rolled back by now. A flush
    // forces it even when it is not due.
    maintain(flush);
    for (Command& command : batch) {
        if (command.flush) {
            // faulted_ is cleared only by a later commit, so a flush with no writes of its own
            // still reports an earlier failure.
            command.flush->set_value(db_ && !faulted_ ? Status() : std::unexpected(store_.unavailableError()));
        }
    }
}

Store::Store(StoreOptions options) : options_(std::move(options)), path_(options_.directory + "/" + options_.fileName) {
    // State and writer are set before the thread starts, since run() uses both at once.
    state_ = StoreState{false, OpeningText()};
    writer_ = std::make_unique<Writer>(*this);
    thread_ = std::thread([this] { run(); });
}

Store::~Store() {
    {
        MutexLock lock(queueLock_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Returns once the queue has been written and the files closed.
    thread_.join();
}

void Store::run() {
    writer_->open();
    for (;;) {
        std::vector<Command> batch;
        bool stop = false;
        {
            MutexLock lock(queueLock_);
            if (queue_.empty() && !stopping_) {
                // The time-out gives a pass about once a second even when nothing is queued, which
                // keeps maintenance going. An early wake-up merely leads to an empty pass.
                wake_.wait_for(lock, std::chrono::seconds(1));
            }
            batch.swap(queue_);
            // Samples taken into the batch no longer count against the limit, even though they are
            // not written yet.
            queuedSamples_ = 0;
            stop = stopping_;
        }
        writer_->pass(batch);
        // Leaves only after a round that found nothing. When stopping with work in hand, the loop
        // goes round once more without waiting, so anything queued in the meantime is written too.
        if (stop && batch.empty()) {
            break;
        }
    }
    writer_->close();
}

size_t Store::queuedSamples() const {
    MutexLock lock(queueLock_);
    return queuedSamples_;
}

StoreState Store::state() const {
    MutexLock lock(stateLock_);
    return state_;
}

Error Store::unavailableError() const {
    MutexLock lock(stateLock_);
    // The store may have become available between the caller's check and this lock, leaving no
    // reason to give; the opening text stands in. Callers may hold readerLock_ here, so code
    // holding stateLock_ must not take readerLock_.
    return state_.available ? Error(OpeningText()) : Error(state_.reason);
}

void Store::post(Command command) {
    {
        MutexLock lock(queueLock_);
        // A pass of samples is taken whole or dropped whole. With a limit of 1000 and 900 queued,
        // 100 more fit, while 200 are dropped and added to dropped_. Other commands pass whatever
        // the queue's length.
        if (command.samples > 0 && queuedSamples_ + command.samples > options_.maxQueuedSamples) {
            dropped_ += command.samples;
            return;
        }
        queuedSamples_ += command.samples;
        queue_.push_back(std::move(command));
    }
    wake_.notify_one();
}

void Store::appendSamples(std::vector<PeerSample> pass) {
    // The time is taken on the caller's thread, here and in the methods below, so waiting in the
    // queue does not shift it.
    const int64_t now = NowSeconds(options_.clock);
    // Counted before the capture moves the vector away and leaves it empty.
    const size_t count = pass.size();
    post({[pass = std::move(pass), now](Writer& writer) { return writer.db().appendSamples(pass, now); },
          {},
          count,
          {}});
}

void Store::recordNotice(const std::string& endpoint, const std::string& name, EventKind kind, uint64_t height) {
    const int64_t now = NowSeconds(options_.clock);
    // The [=] capture copies the strings behind the references, so &endpoint points at the
    // command's own copy, which lives until the write. The text is also made here, on the caller's
    // thread.
    post({[=, text = NoticeText(kind, name, height).original()](Writer& writer) {
              return writer.db().appendEvent(now, &endpoint, name, kind, text);
          },
          {},
          0,
          {}});
}

void Store::recordConsole(bool started) {
    const int64_t now = NowSeconds(options_.clock);
    const EventKind kind = started ? EventKind::ConsoleStarted : EventKind::ConsoleStopped;
    post({[=, text = ConsoleText(started).original()](Writer& writer) {
              // The null endpoint marks an event that belongs to no peer.
              return writer.db().appendEvent(now, nullptr, {}, kind, text);
          },
          {},
          0,
          {}});
}

void Store::recordPeerAdded(const std::string& endpoint, const std::string& name, const std::string& group) {
    const int64_t now = NowSeconds(options_.clock);
    post({[=, text = PeerAddedText(name, endpoint, group).original()](Writer& writer) {
              return writer.db().peerAdded(now, endpoint, name, text);
          },
          {},
          0,
          {}});
}

void Store::recordPeerEdited(const PeerEdit& edit) {
    const int64_t now = NowSeconds(options_.clock);
    // Captures a copy of the whole edit, so the caller's object may go as soon as this returns.
    post({[=, text = PeerEditedText(edit).original()](Writer& writer) {
              return writer.db().peerEdited(now, edit, text);
          },
          {},
          0,
          {}});
}

void Store::recordPeerRemoved(const std::string& endpoint, const std::string& name) {
    const int64_t now = NowSeconds(options_.clock);
    post({[=, text = PeerRemovedText(name, endpoint).original()](Writer& writer) {
              return writer.db().peerRemoved(now, endpoint, text);
          },
          {},
          0,
          {}});
}

void Store::recordPeerSwitched(const std::string& endpoint, const std::string& name, bool on) {
    const int64_t now = NowSeconds(options_.clock);
    post({[=, text = PeerSwitchedText(name, on).original()](Writer& writer) {
              return writer.db().appendEvent(now, &endpoint, name, EventKind::PeerSwitched, text);
          },
          {},
          0,
          {}});
}

void Store::recordGroup(EventKind kind, const std::string& name, const std::string& newName, bool shown) {
    const int64_t now = NowSeconds(options_.clock);
    post({[=, text = GroupText(kind, name, newName, shown).original()](Writer& writer) {
              return writer.db().appendEvent(now, nullptr, {}, kind, text);
          },
          {},
          0,
          {}});
}

void Store::reconcile(std::vector<std::string> endpoints) {
    const int64_t now = NowSeconds(options_.clock);
    post({[endpoints = std::move(endpoints), now](Writer& writer) { return writer.db().reconcile(now, endpoints); },
          {},
          0,
          {}});
}

OperationTicket Store::beginOperation(OperationStart start) {
    const int64_t now = NowSeconds(options_.clock);
    // Shared because std::function needs copyable callables and a promise can only be moved.
    auto row = std::make_shared<std::promise<std::optional<int64_t>>>();
    // The ticket is returned at once; its future is filled after the pass, with the row's id once
    // committed or with nothing if it was not. Waiting on it is how a caller learns that the row
    // is stored.
    OperationTicket ticket{nextTicket_++, row->get_future().share()};
    const uint64_t number = ticket.ticket;
    post({[start = std::move(start), now, number](Writer& writer) {
              std::optional<int64_t> id = writer.db().beginOperation(now, start);
              if (id) {
                  // Provisional until the commit. It is entered already here so that a
                  // finishOperation() in the same batch finds the row.
                  writer.rows[number] = *id;
              }
              return id.has_value();
          },
          [row, number](Writer& writer, bool committed) {
              auto found = writer.rows.find(number);
              // The transaction was rolled back, so the id names no stored row and must not be
              // used by a later outcome.
              if (!committed && found != writer.rows.end()) {
                  writer.rows.erase(found);
                  found = writer.rows.end();
              }
              row->set_value(found == writer.rows.end() ? std::nullopt : std::optional<int64_t>(found->second));
          },
          0,
          {}});
    return ticket;
}

void Store::finishOperation(const OperationTicket& ticket, OperationOutcome outcome) {
    const int64_t now = NowSeconds(options_.clock);
    const uint64_t number = ticket.ticket;
    post({[outcome = std::move(outcome), now, number](Writer& writer) {
              auto found = writer.rows.find(number);
              // An unknown ticket counts as success: its start was never stored, or the file has
              // been replaced since. Returning false would roll back everything else in the batch.
              return found == writer.rows.end() || writer.db().finishOperation(now, found->second, outcome);
          },
          [number](Writer& writer, bool committed) {
              // After a rollback the entry stays, as the operation's row still lacks its outcome.
              if (committed) {
                  writer.rows.erase(number);
              }
          },
          0,
          {}});
}

// Blocks until everything queued before it has been through a pass. Never call it on the writer
// thread, which would then wait for its own answer.
Status Store::flush() {
    auto done = std::make_shared<std::promise<Status>>();
    std::future<Status> answer = done->get_future();
    post({{}, {}, 0, done});
    return answer.get();
}

Result<Series> Store::readSeries(int64_t key, int64_t from, int64_t to) const {
    // Held for the whole read: the connection is not thread-safe, and the writer may want to close
    // it. Reads therefore run one at a time.
    MutexLock lock(readerLock_);
    if (!reader_) {
        return std::unexpected(unavailableError());
    }
    return ReadSeries(*reader_, path_, key, from, to, NowSeconds(options_.clock));
}

Result<std::optional<int64_t>> Store::currentKey(const std::string& endpoint) const {
    MutexLock lock(readerLock_);
    if (!reader_) {
        return std::unexpected(unavailableError());
    }
    return CurrentKey(*reader_, path_, endpoint);
}

Result<std::vector<PeerKeyRow>> Store::listPeers() const {
    MutexLock lock(readerLock_);
    if (!reader_) {
        return std::unexpected(unavailableError());
    }
    return ListPeers(*reader_, path_);
}

Result<std::vector<EventRow>> Store::queryEvents(const EventQuery& query) const {
    MutexLock lock(readerLock_);
    if (!reader_) {
        return std::unexpected(unavailableError());
    }
    return QueryEvents(*reader_, path_, query);
}

Result<std::vector<OperationRow>> Store::queryOperations(const OperationQuery& query) const {
    MutexLock lock(readerLock_);
    if (!reader_) {
        return std::unexpected(unavailableError());
    }
    return QueryOperations(*reader_, path_, query);
}

}  // namespace stakeboard::store
