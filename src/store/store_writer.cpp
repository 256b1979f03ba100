/*
 * Performs the store's writes on one SQLite connection: samples, events, operations and the upkeep
 * of the series. Samples are encoded per peer into raw chunks, which maintain() later condenses
 * into minute and ten-minute chunks before old data is pruned. The append, event and operation
 * methods open no transaction, so the caller brackets them with begin() and commit(), whereas
 * maintain() opens its own. After a failure the caller uses rollback(), which also brings the
 * cached keys and encoders back in line with the database.
 */
#include "store/store_writer.h"

#include <algorithm>
#include <map>

namespace stakeboard::store {

StoreWriter::StoreWriter(Database db) : db_(std::move(db)) {
    // A later write to the same chunk appends its bytes to the blob already there. The CAST is
    // needed because SQLite's || yields text, and the column must keep a blob.
    upsertChunk_ = db_.prepare(
        "INSERT INTO chunks(key, tier, start, data) VALUES(?, ?, ?, ?) "
        "ON CONFLICT(key, tier, start) DO UPDATE SET data = CAST(data || excluded.data AS BLOB)",
        error_);
    if (upsertChunk_) {
        insertEvent_ = db_.prepare("INSERT INTO events(at, key, kind, text) VALUES(?, ?, ?, ?)", error_);
    }
    // Each stage runs only if the one before it succeeded, so error_ keeps the first failure.
    ok_ = upsertChunk_ && insertEvent_ && keys_.load(db_, error_);
}

bool StoreWriter::fail() {
    error_ = db_.lastError();
    return false;
}

bool StoreWriter::step(Statement& statement) {
    // The return expression, with its call to fail(), is evaluated before this guard is destroyed,
    // so the error is read before the statement is reset.
    ResetOnExit reset(statement);
    const int code = statement.step();
    return code == SQLITE_DONE || code == SQLITE_ROW ? true : fail();
}

bool StoreWriter::begin() {
    return db_.exec("BEGIN IMMEDIATE", error_);
}

bool StoreWriter::commit() {
    return db_.exec("COMMIT", error_);
}

void StoreWriter::rollback() {
    // Failures in here go to a separate object, so that lastError() still tells why the rollback
    // was needed.
    SqlError ignored;
    // SQLite may already have rolled back by itself after some errors, such as a full disk.
    // Autocommit is then on again, and a ROLLBACK would itself fail.
    if (sqlite3_get_autocommit(db_.handle()) == 0) {
        db_.exec("ROLLBACK", ignored);
    }
    // An encoder may remember a point that was just undone; the next sample starts with a fresh
    // one instead of referring back to it.
    encoders_.clear();
    keys_.load(db_, ignored);
}

// Appends, never replaces: calling it twice with the same bytes stores the points twice.
bool StoreWriter::appendChunk(int64_t key, Resolution tier, uint32_t start, const std::vector<uint8_t>& bytes) {
    Statement& upsert = *upsertChunk_;
    upsert.bind(1, key);
    upsert.bind(2, static_cast<int64_t>(tier));
    upsert.bind(3, static_cast<int64_t>(start));
    upsert.bindBlob(4, bytes);
    return step(upsert);
}

bool StoreWriter::appendSamples(const std::vector<PeerSample>& samples, int64_t now) {
    // One blob per peer and chunk, in the order the samples came, so the encoder's "balance as before" refers
    // to the point written just before it in the same chunk. A peer's samples usually come together (an
    // hour of them after a catch-up): the last endpoint's key and the last blob are reused without a look-up.
    std::map<std::pair<int64_t, uint32_t>, std::vector<uint8_t>> appends;
    const std::string* lastEndpoint = nullptr;
    int64_t key = 0;
    std::pair<int64_t, uint32_t> lastWhere{-1, 0};
    // Both pointers stay valid while their maps grow: neither std::map nor std::unordered_map
    // moves its elements on insertion.
    std::vector<uint8_t>* bytes = nullptr;
    Cached* cached = nullptr;
    for (const PeerSample& sample : samples) {
        if (lastEndpoint == nullptr || sample.endpoint != *lastEndpoint) {
            std::optional<int64_t> found = keys_.keyFor(sample.endpoint, sample.name, now, error_);
            if (!found) {
                return false;
            }
            key = *found;
            lastEndpoint = &sample.endpoint;
            cached = &encoders_[key];
        }
        const uint32_t start = ChunkStart(Resolution::Raw, sample.point.at);
        // A different chunk needs a fresh encoder, since its first point must not refer to a
        // balance in another blob. A new map entry starts with a fresh encoder anyway.
        if (cached->chunkStart != start) {
            *cached = Cached{start, ChunkEncoder()};
        }
        if (lastWhere != std::pair{key, start}) {
            lastWhere = {key, start};
            bytes = &appends[lastWhere];
        }
        cached->encoder.appendRaw(*bytes, start, sample.point);
    }
    // The encoders have already advanced past these points, so a failure from here on leaves them
    // ahead of the database until rollback() clears them.
    for (const auto& [where, blob] : appends) {
        if (!appendChunk(where.first, Resolution::Raw, where.second, blob)) {
            return false;
        }
    }
    return true;
}

bool StoreWriter::appendEvent(int64_t at, const std::string* endpoint, const std::string& name, EventKind kind,
                              const std::string& text) {
    std::optional<int64_t> key;
    if (endpoint != nullptr) {
        key = keys_.keyFor(*endpoint, name, at, error_);
        if (!key) {
            return false;
        }
    }
    return insertEvent(at, key, kind, text);
}

bool StoreWriter::insertEvent(int64_t at, std::optional<int64_t> key, EventKind kind, const std::string& text) {
    Statement& insert = *insertEvent_;
    insert.bind(1, at);
    insert.bind(2, key);
    insert.bind(3, std::string_view(EventKindName(kind)));
    insert.bind(4, std::string_view(text));
    return step(insert);
}

// Retiring comes first: appendEvent then finds no current key for the endpoint and makes a new
// one, so the added peer does not continue the history of an earlier one at the same address.
bool StoreWriter::peerAdded(int64_t at, const std::string& endpoint, const std::string& name, const std::string& text) {
    return keys_.retire(endpoint, at, error_) && appendEvent(at, &endpoint, name, EventKind::PeerAdded, text);
}

bool StoreWriter::peerEdited(int64_t at, const PeerEdit& edit, const std::string& text) {
    // Compared in normalized form, so respelling an endpoint keeps the key and at most renames it.
    // A real change ends the old key, and the event below goes under the key of the new endpoint.
    if (NormalizedEndpoint(edit.oldEndpoint) != NormalizedEndpoint(edit.newEndpoint)) {
        if (!keys_.retire(edit.oldEndpoint, at, error_)) {
            return false;
        }
    } else if (!keys_.rename(edit.newEndpoint, edit.newName, error_)) {
        return false;
    }
    return appendEvent(at, &edit.newEndpoint, edit.newName, EventKind::PeerEdited, text);
}

bool StoreWriter::peerRemoved(int64_t at, const std::string& endpoint, const std::string& text) {
    // The key is looked up and used before it is retired, so the removal is recorded in the
    // history it ends. current() is used rather than keyFor(), so no key is made just to note a
    // removal.
    return insertEvent(at, keys_.current(endpoint), EventKind::PeerRemoved, text) && keys_.retire(endpoint, at, error_);
}

bool StoreWriter::reconcile(int64_t at, const std::vector<std::string>& endpoints) {
    return keys_.reconcile(endpoints, at, error_);
}

std::optional<int64_t> StoreWriter::beginOperation(int64_t at, const OperationStart& start) {
    std::optional<int64_t> key = keys_.keyFor(start.endpoint, start.name, at, error_);
    if (!key) {
        return std::nullopt;
    }
    // The literal 'pending' must equal OperationStateName(Pending); settleAbandonedOperations()
    // searches for the same word.
    std::optional<Statement> insert = db_.prepare(
        "INSERT INTO operations(started_at, key, operation, from_address, to_address, payload, amount, fee, "
        "frozen_height, state) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, 'pending')",
        error_);
    if (!insert) {
        return std::nullopt;
    }
    insert->bind(1, at);
    insert->bind(2, *key);
    insert->bind(3, std::string_view(start.operation));
    insert->bind(4, std::string_view(start.from));
    insert->bind(5, std::string_view(start.to));
    insert->bind(6, std::string_view(start.payload));
    // An amount of 2^64 − 1 is stored as −1. Casting back restores it, but SQL that sorts or sums
    // the column sees the signed value.
    insert->bind(7, static_cast<int64_t>(start.amount));  // base units up to 2^64 − 1, kept as their bits
    insert->bind(8, static_cast<int64_t>(start.fee));
    insert->bind(9,
                 start.frozenHeight ? std::optional<int64_t>(static_cast<int64_t>(*start.frozenHeight)) : std::nullopt);
    if (!step(*insert)) {
        return std::nullopt;
    }
    // Must be read before any other insert on this connection; an insert made by keyFor() came
    // earlier and is superseded.
    return sqlite3_last_insert_rowid(db_.handle());
}

bool StoreWriter::finishOperation(int64_t at, int64_t id, const OperationOutcome& outcome) {
    std::optional<Statement> update =
        db_.prepare("UPDATE operations SET finished_at = ?, state = ?, result = ?, error = ? WHERE id = ?", error_);
    if (!update) {
        return false;
    }
    update->bind(1, at);
    update->bind(2, std::string_view(OperationStateName(outcome.state)));
    // A parameter left unbound is NULL: success fills result, failure fills error, and an unknown
    // outcome leaves both NULL.
    if (outcome.state == OperationState::Succeeded) {
        update->bind(3, std::string_view(outcome.text));
    }
    if (outcome.state == OperationState::Failed) {
        update->bind(4, std::string_view(outcome.text));
    }
    update->bind(5, id);
    // An id that matches no row also returns true, because the UPDATE completes without an error.
    return step(*update);
}

// Run this before the current run begins operations of its own, as it would settle those too.
// finished_at stays as it was, since no end was seen.
bool StoreWriter::settleAbandonedOperations() {
    return db_.exec("UPDATE operations SET state = 'unknown' WHERE state = 'pending'", error_);
}

// Returns nothing both for a missing name and for a failure; the caller tells them apart by
// clearing error_ beforehand and checking it afterwards.
std::optional<int64_t> StoreWriter::meta(const char* name) {
    std::optional<Statement> select = db_.prepare("SELECT value FROM meta WHERE name = ?", error_);
    if (!select) {
        return std::nullopt;
    }
    select->bind(1, std::string_view(name));
    const int code = select->step();
    if (code == SQLITE_ROW) {
        return select->integer(0);
    }
    if (code != SQLITE_DONE) {
        fail();
    }
    return std::nullopt;
}

bool StoreWriter::setMeta(const char* name, int64_t value) {
    std::optional<Statement> upsert = db_.prepare(
        "INSERT INTO meta(name, value) VALUES(?, ?) ON CONFLICT(name) DO UPDATE SET value = excluded.value", error_);
    if (!upsert) {
        return false;
    }
    upsert->bind(1, std::string_view(name));
    upsert->bind(2, value);
    return step(*upsert);
}

bool StoreWriter::writeAggregates(int64_t key, Resolution tier, uint32_t start,
                                  const std::vector<SamplePoint>& samples) {
    std::vector<uint8_t> bytes;
    // A fresh encoder for each call, as an aggregate chunk is written whole and never continued.
    ChunkEncoder encoder;
    for (const SeriesPoint& point : Aggregate(samples, tier)) {
        encoder.appendAggregate(bytes, tier, start, point);
    }
    return bytes.empty() || appendChunk(key, tier, start, bytes);
}

bool StoreWriter::aggregatePeriod(Resolution tier, uint32_t start) {
    // The raw chunks of the period, a peer at a time (so memory holds one peer's samples, not the fleet's).
    std::optional<Statement> select = db_.prepare(
        "SELECT key, start, data FROM chunks WHERE tier = 0 AND start >= ? AND start < ? ORDER BY key, start", error_);
    if (!select) {
        return false;
    }
    select->bind(1, static_cast<int64_t>(start));
    select->bind(2, static_cast<int64_t>(start) + ShapeOf(tier).chunkSeconds);
    // Holds at most one peer. ORDER BY key keeps a peer's chunks together, so a change of key
    // means that its samples are complete. The aggregates written while this query is still
    // running go to other tiers, so its tier = 0 condition does not pick them up.
    std::vector<std::pair<int64_t, std::vector<SamplePoint>>> peers;
    int code = SQLITE_ROW;
    while ((code = select->step()) == SQLITE_ROW) {
        const int64_t key = select->integer(0);
        if (peers.empty() || peers.back().first != key) {
            // The previous peer is done: its aggregates are written before the next one is read on.
            if (peers.size() == 1 && !writeAggregates(peers[0].first, tier, start, peers[0].second)) {
                return false;
            }
            peers.clear();
            peers.emplace_back(key, std::vector<SamplePoint>());
        }
        std::vector<SamplePoint> decoded = DecodeRaw(select->blob(2), static_cast<uint32_t>(select->integer(1)));
        peers.back().second.insert(peers.back().second.end(), decoded.begin(), decoded.end());
    }
    if (code != SQLITE_DONE) {
        return fail();
    }
    // Resets the optional, which destroys the statement and ends its read. The last peer has no
    // following row to trigger its write, so the next line does it.
    select.reset();
    return peers.empty() || writeAggregates(peers[0].first, tier, start, peers[0].second);
}

bool StoreWriter::aggregate(Resolution tier, int64_t now) {
    const char* mark = tier == Resolution::Minute ? "minute_through" : "ten_minutes_through";
    const int64_t span = ShapeOf(tier).chunkSeconds;
    // Cleared so that an error left from an earlier call is not mistaken for a failure of meta().
    error_ = {};
    std::optional<int64_t> through = meta(mark);
    if (!through && error_.code != SQLITE_OK) {
        return false;
    }
    for (;;) {
        std::optional<Statement> next =
            db_.prepare("SELECT min(start) FROM chunks WHERE tier = 0 AND start >= ?", error_);
        if (!next) {
            return false;
        }
        // Without a mark the search starts at 0, the oldest raw chunk. Asking for the next
        // existing chunk also skips periods without samples instead of stepping through them.
        next->bind(1, through.value_or(0));
        if (next->step() != SQLITE_ROW) {
            return fail();
        }
        // min() over no rows still returns one row, holding NULL: no raw chunk is left to
        // aggregate.
        if (next->isNull(0)) {
            return true;
        }
        const int64_t period = ChunkStart(tier, static_cast<uint32_t>(next->integer(0)));
        next.reset();
        // For minutes the span is 3,600 s: the period starting at 7,200 is taken once now reaches
        // 7,200 + 3,600 + 15 = 10,815. Later periods end later still, so the loop can stop here.
        if (period + span + AggregationGraceSeconds > now) {
            return true;
        }
        // One period per transaction, with the mark of how far it got: a stop midway leaves none half done and
        // none done twice.
        if (!begin() || !aggregatePeriod(tier, static_cast<uint32_t>(period)) || !setMeta(mark, period + span) ||
            !commit()) {
            return false;
        }
        through = period + span;
    }
}

bool StoreWriter::pruneByAge(int64_t now) {
    // The chunk's length is added so that its newest possible sample has aged as well. A minute
    // chunk starting at 0 goes once now reaches 2,592,000 + 3,600 = 2,595,600.
    std::optional<Statement> prune = db_.prepare("DELETE FROM chunks WHERE tier = ? AND start + ? <= ?", error_);
    if (!prune) {
        return false;
    }
    const std::pair<Resolution, int64_t> tiers[] = {{Resolution::Raw, RawKeptSeconds},
                                                    {Resolution::Minute, MinuteKeptSeconds},
                                                    {Resolution::TenMinutes, TenMinutesKeptSeconds}};
    for (const auto& [tier, kept] : tiers) {
        prune->bind(1, static_cast<int64_t>(tier));
        prune->bind(2, static_cast<int64_t>(ShapeOf(tier).chunkSeconds));
        prune->bind(3, now - kept);
        if (!step(*prune)) {
            return false;
        }
    }
    std::optional<Statement> events = db_.prepare("DELETE FROM events WHERE at < ?", error_);
    if (!events) {
        return false;
    }
    events->bind(1, now - EventsKeptSeconds);
    return step(*events);
}

// Deleted pages join the free list at once, so this figure falls during pruning although the file
// keeps its size. With 1,000 pages of 4,096 bytes, 200 of them free, it gives 3,276,800.
std::optional<uint64_t> StoreWriter::usedBytes() {
    std::optional<int64_t> pages = db_.scalar("PRAGMA page_count", error_);
    std::optional<int64_t> free = pages ? db_.scalar("PRAGMA freelist_count", error_) : std::nullopt;
    std::optional<int64_t> size = free ? db_.scalar("PRAGMA page_size", error_) : std::nullopt;
    if (!size) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(*pages - *free) * static_cast<uint64_t>(*size);
}

bool StoreWriter::pruneToCap(uint64_t capBytes) {
    bool pruned = false;
    for (;;) {
        std::optional<uint64_t> used = usedBytes();
        if (!used) {
            return false;
        }
        if (*used <= capBytes) {
            break;
        }
        // The oldest day of any tier goes first (the ten-minute tier reaches furthest back, so it shortens
        // first; raw goes last, when nothing older is left).
        std::optional<int64_t> oldest = db_.scalar(
            "SELECT min(m) FROM (SELECT min(start) AS m FROM chunks WHERE tier = 0 UNION ALL "
            "SELECT min(start) FROM chunks WHERE tier = 1 UNION ALL SELECT min(start) FROM chunks WHERE tier = 2)",
            error_);
        if (!oldest) {
            return false;
        }
        std::optional<Statement> prune = db_.prepare("DELETE FROM chunks WHERE tier = ? AND start < ?", error_);
        if (!prune) {
            return false;
        }
        int64_t deleted = 0;
        for (int64_t tier = 0; tier < 3; ++tier) {
            prune->bind(1, tier);
            // The bound lies a day after the oldest start, so the oldest chunk itself always
            // qualifies and each round makes progress. All three tiers share the bound: with the
            // oldest at 864,000, whatever starts before 950,400 goes.
            prune->bind(2, *oldest + 86400);
            if (!step(*prune)) {
                return false;
            }
            deleted += sqlite3_changes(db_.handle());
        }
        if (deleted == 0) {
            break;  // only events and operations are left: they are not pruned for size
        }
        pruned = true;
    }
    // An encoder may belong to a raw chunk that was just deleted; continuing with it would refer
    // to a point that is no longer stored.
    if (pruned) {
        encoders_.clear();
    }
    return true;
}

// Aggregation runs before pruning because the aggregates are made from the raw chunks that pruning
// deletes. A failure may leave a transaction open for the caller's rollback().
bool StoreWriter::maintain(int64_t now, uint64_t capBytes) {
    if (!aggregate(Resolution::Minute, now) || !aggregate(Resolution::TenMinutes, now)) {
        return false;
    }
    if (!begin() || !pruneByAge(now) || !pruneToCap(capBytes) || !commit()) {
        return false;
    }
    // Pages freed by pruning go back to the file system, a bounded number per run.
    return db_.exec("PRAGMA incremental_vacuum(4096)", error_);
}

}  // namespace stakeboard::store
