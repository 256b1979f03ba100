#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/peer_keys.h"
#include "store/series_codec.h"
#include "store/sqlite.h"
#include "store/store_types.h"

// The writes of the store, on its one connection that writes. Writer thread only (store/store.h runs it):
// nothing here locks. Every call that writes returns false on the first failed statement and keeps that
// error in lastError(); the caller then rolls the transaction back (rollback() also forgets what memory
// held of the rows that were not written).
namespace stakeboard::store {

// How long each tier is kept, and how long after a period ends its aggregates are made.
inline constexpr int64_t RawKeptSeconds = 48 * 3600;
inline constexpr int64_t MinuteKeptSeconds = 30 * 86400;
inline constexpr int64_t TenMinutesKeptSeconds = 400 * 86400;
inline constexpr int64_t EventsKeptSeconds = 400 * 86400;
inline constexpr int64_t AggregationGraceSeconds = 15;

class StoreWriter {
public:
    // Takes over `db`, whose schema is ready (store/schema.h), and loads the current keys. On failure the
    // writer is not usable (`ok()` false, lastError() says why).
    explicit StoreWriter(Database db);
    StoreWriter(const StoreWriter&) = delete;
    StoreWriter& operator=(const StoreWriter&) = delete;

    // Whether the connection and its statements are ready.
    bool ok() const { return ok_; }
    // The first failure of the current step.
    const SqlError& lastError() const { return error_; }

    // Opens (BEGIN IMMEDIATE: the write lock at once) and commits the pass's transaction.
    bool begin();
    bool commit();
    // Undoes the open transaction and forgets the keys and encoders of rows that may not have been written.
    void rollback();

    // One pass of samples: one append per peer and chunk.
    bool appendSamples(const std::vector<PeerSample>& samples, int64_t now);
    // An event of a peer (by endpoint; the key is made when the peer has none) or, with no endpoint, of the
    // console or a group.
    bool appendEvent(int64_t at, const std::string* endpoint, const std::string& name, EventKind kind,
                     const std::string& text);
    // The registry changes of the key rule (store/peer_keys.h), each with its event row.
    bool peerAdded(int64_t at, const std::string& endpoint, const std::string& name, const std::string& text);
    bool peerEdited(int64_t at, const PeerEdit& edit, const std::string& text);
    bool peerRemoved(int64_t at, const std::string& endpoint, const std::string& text);
    bool reconcile(int64_t at, const std::vector<std::string>& endpoints);
    // Writes an operation's row in the state Pending; its row id.
    std::optional<int64_t> beginOperation(int64_t at, const OperationStart& start);
    bool finishOperation(int64_t at, int64_t id, const OperationOutcome& outcome);
    // Rows left Pending by an earlier run (it ended before their replies): their outcome is unknown.
    bool settleAbandonedOperations();

    // Aggregates the periods whose chunk has closed (an hour for minutes, a day for ten minutes: each aggregate
    // chunk is written once, whole, from the raw samples), prunes by age, then prunes oldest first while the
    // file's used pages exceed `capBytes`. Runs its own transactions (one per period aggregated); call it
    // outside one. A sample that comes for a period already aggregated (the wall clock stepped back) stays in
    // the raw tier only.
    bool maintain(int64_t now, uint64_t capBytes);
    // Bytes of the file in use (pages in use × page size).
    std::optional<uint64_t> usedBytes();

private:
    struct Cached {
        uint32_t chunkStart = 0;
        ChunkEncoder encoder;
    };

    bool fail();
    bool step(Statement& statement);
    // One row of `events`, under `key` or none (the console's and groups' own).
    bool insertEvent(int64_t at, std::optional<int64_t> key, EventKind kind, const std::string& text);
    bool appendChunk(int64_t key, Resolution tier, uint32_t start, const std::vector<uint8_t>& bytes);
    bool writeAggregates(int64_t key, Resolution tier, uint32_t start, const std::vector<SamplePoint>& samples);
    bool aggregatePeriod(Resolution tier, uint32_t start);
    bool aggregate(Resolution tier, int64_t now);
    bool pruneByAge(int64_t now);
    bool pruneToCap(uint64_t capBytes);
    std::optional<int64_t> meta(const char* name);
    bool setMeta(const char* name, int64_t value);

    Database db_;
    PeerKeys keys_;
    bool ok_ = false;
    SqlError error_;
    std::optional<Statement> upsertChunk_;
    std::optional<Statement> insertEvent_;
    std::unordered_map<int64_t, Cached> encoders_;  // a peer's current raw chunk
};

}  // namespace stakeboard::store
