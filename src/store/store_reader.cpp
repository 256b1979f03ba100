/*
 * Answers the store's queries with prepared SELECT statements on a connection the caller passes
 * in, returning rows or an error that names the file. A series read picks a tier, decodes the
 * chunks that may overlap the range and fills the part not aggregated yet from raw samples. Event
 * and operation queries build their SQL with one placeholder per filter value, so values must be
 * bound in the order the clauses were added. No state is kept here between calls, and a row loop
 * that ends in an error discards what it had read.
 */
#include "store/store_reader.h"

#include <algorithm>

#include "store/peer_keys.h"
#include "store/series_codec.h"
#include "store/store_texts.h"
#include "store/store_writer.h"

namespace stakeboard::store {
namespace {

std::unexpected<Error> readFailure(const std::string& path, const SqlError& error) {
    return std::unexpected<Error>(Error(DatabaseErrorText(path, error.message)));
}

int64_t keptSeconds(Resolution tier) {
    switch (tier) {
    case Resolution::Raw:
        return RawKeptSeconds;
    case Resolution::Minute:
        return MinuteKeptSeconds;
    case Resolution::TenMinutes:
        return TenMinutesKeptSeconds;
    }
    return RawKeptSeconds;
}

// The chunks of `key` and `tier` that may hold points from `from` to `to`, each as (start, bytes) to `take`.
template <typename Take>
bool readChunks(Database& db, int64_t key, Resolution tier, int64_t from, int64_t to, SqlError& error, Take take) {
    std::optional<Statement> select = db.prepare(
        "SELECT start, data FROM chunks WHERE key = ? AND tier = ? AND start > ? AND start <= ? ORDER BY start", error);
    if (!select) {
        return false;
    }
    select->bind(1, key);
    select->bind(2, static_cast<int64_t>(tier));
    // A chunk is found by its start, so one that starts before the range can still reach into it.
    // With chunks of 3600 s and from = 10000 the bound is 6400: the chunk at 7200 is read, the one
    // at 3600 is not. Callers still filter point by point.
    select->bind(3, from - static_cast<int64_t>(ShapeOf(tier).chunkSeconds));
    select->bind(4, to);
    int code = SQLITE_ROW;
    while ((code = select->step()) == SQLITE_ROW) {
        take(static_cast<uint32_t>(select->integer(0)), select->blob(1));
    }
    // An error also ends the loop, perhaps after some chunks went to `take`; the caller must then
    // drop what it collected.
    if (code != SQLITE_DONE) {
        error = db.lastError();
        return false;
    }
    return true;
}

bool inRange(int64_t at, int64_t from, int64_t to) {
    return at >= from && at <= to;
}

}  // namespace

// The span picks the starting tier, then the age of `from` can only make it coarser. One hour from
// 40 days ago starts at Raw, passes Minute because that keeps 30 days, and ends at TenMinutes,
// which is used however old `from` is. The step by + 1 relies on the enumerators being declared
// from finest to coarsest.
Resolution ResolutionFor(int64_t from, int64_t to, int64_t now) {
    const int64_t span = to - from;
    Resolution tier = span <= RawKeptSeconds      ? Resolution::Raw
                      : span <= MinuteKeptSeconds ? Resolution::Minute
                                                  : Resolution::TenMinutes;
    while (tier != Resolution::TenMinutes && from < now - keptSeconds(tier)) {
        tier = static_cast<Resolution>(static_cast<int>(tier) + 1);
    }
    return tier;
}

Result<Series> ReadSeries(Database& db, const std::string& path, int64_t key, int64_t from, int64_t to, int64_t now) {
    Series series;
    series.resolution = ResolutionFor(from, to, now);
    SqlError error;
    if (series.resolution == Resolution::Raw) {
        const bool read = readChunks(db, key, Resolution::Raw, from, to, error, [&](uint32_t start, auto bytes) {
            for (const SamplePoint& sample : DecodeRaw(bytes, start)) {
                if (inRange(sample.at, from, to)) {
                    series.points.push_back(AsSeriesPoint(sample));
                }
            }
        });
        if (!read) {
            return readFailure(path, error);
        }
    } else {
        // The mark is read before the chunks and splits the series: stored aggregates count only
        // before it, raw samples only from it on. Aggregates written after this read lie past the
        // mark and are skipped, so no period appears twice.
        std::optional<int64_t> through = db.scalar(series.resolution == Resolution::Minute
                                                       ? "SELECT value FROM meta WHERE name = 'minute_through'"
                                                       : "SELECT value FROM meta WHERE name = 'ten_minutes_through'",
                                                   error);
        if (!through) {
            return readFailure(path, error);
        }
        const Resolution tier = series.resolution;
        const bool read = readChunks(db, key, tier, from, to, error, [&](uint32_t start, auto bytes) {
            for (const SeriesPoint& point : DecodeAggregate(bytes, tier, start)) {
                if (inRange(point.at, from, to) && point.at < *through) {
                    series.points.push_back(point);
                }
            }
        });
        // The hours not aggregated yet, from their samples.
        std::vector<SamplePoint> recent;
        // With the mark at 7200, from = 1000 starts the tail at 7200; from = 9000 starts it at
        // 9000, and the stored aggregates then add nothing.
        const int64_t tailFrom = std::max(from, *through);
        const bool readTail =
            read && tailFrom <= to &&
            readChunks(db, key, Resolution::Raw, tailFrom, to, error, [&](uint32_t start, auto bytes) {
                for (const SamplePoint& sample : DecodeRaw(bytes, start)) {
                    if (inRange(sample.at, tailFrom, to)) {
                        recent.push_back(sample);
                    }
                }
            });
        // A tail that would begin after `to` is not read, so readTail is false then without a
        // failure. When the first read failed the second was skipped, and `error` still describes
        // the first.
        if (!read || (tailFrom <= to && !readTail)) {
            return readFailure(path, error);
        }
        for (const SeriesPoint& point : Aggregate(std::move(recent), tier)) {
            if (inRange(point.at, from, to)) {
                series.points.push_back(point);
            }
        }
    }
    std::sort(series.points.begin(), series.points.end(),
              [](const SeriesPoint& a, const SeriesPoint& b) { return a.at < b.at; });
    return series;
}

Result<std::optional<int64_t>> CurrentKey(Database& db, const std::string& path, const std::string& endpoint) {
    SqlError error;
    std::optional<Statement> select =
        db.prepare("SELECT key FROM peers WHERE endpoint = ? AND retired_at IS NULL", error);
    if (!select) {
        return readFailure(path, error);
    }
    select->bind(1, std::string_view(NormalizedEndpoint(endpoint)));
    const int code = select->step();
    if (code == SQLITE_ROW) {
        return std::optional<int64_t>(select->integer(0));
    }
    // No current key is a valid answer: a successful result holding an empty optional, distinct
    // from a failed read.
    if (code == SQLITE_DONE) {
        return std::optional<int64_t>();
    }
    return readFailure(path, db.lastError());
}

Result<std::vector<PeerKeyRow>> ListPeers(Database& db, const std::string& path) {
    SqlError error;
    std::optional<Statement> select =
        db.prepare("SELECT key, endpoint, name, created_at, retired_at FROM peers ORDER BY key", error);
    if (!select) {
        return readFailure(path, error);
    }
    std::vector<PeerKeyRow> rows;
    int code = SQLITE_ROW;
    while ((code = select->step()) == SQLITE_ROW) {
        rows.push_back(
            {select->integer(0), select->text(1), select->text(2), select->integer(3), select->optionalInteger(4)});
    }
    if (code != SQLITE_DONE) {
        return readFailure(path, db.lastError());
    }
    return rows;
}

namespace {

// " AND column IN (?, ?, …)" for `count` values; nothing for none.
std::string inList(const char* column, size_t count) {
    // An empty list means no filter, whereas IN () would match nothing.
    if (count == 0) {
        return {};
    }
    std::string clause = std::string(" AND ") + column + " IN (";
    for (size_t i = 0; i < count; ++i) {
        clause += i == 0 ? "?" : ", ?";
    }
    return clause + ")";
}

}  // namespace

Result<std::vector<EventRow>> QueryEvents(Database& db, const std::string& path, const EventQuery& query) {
    // WHERE 1 holds for every row, so each filter can start with AND whichever others are present.
    std::string sql = "SELECT id, at, key, kind, text FROM events WHERE 1";
    sql += inList("kind", query.kinds.size());
    sql += inList("key", query.keys.size());
    if (!query.text.empty()) {
        // instr matches the text as it stands, case included, so % and _ are ordinary characters,
        // unlike with LIKE.
        sql += " AND instr(text, ?) > 0";
    }
    sql += " ORDER BY id DESC LIMIT ? OFFSET ?";
    SqlError error;
    std::optional<Statement> select = db.prepare(sql, error);
    if (!select) {
        return readFailure(path, error);
    }
    // Parameters count from 1 in the order of the SQL: two kinds, one key and a text take 1 to 4,
    // LIMIT 5 and OFFSET 6.
    int at = 1;
    for (EventKind kind : query.kinds) {
        select->bind(at++, std::string_view(EventKindName(kind)));
    }
    for (int64_t key : query.keys) {
        select->bind(at++, key);
    }
    if (!query.text.empty()) {
        select->bind(at++, std::string_view(query.text));
    }
    // Capped because a larger size_t would turn negative in the cast, and SQLite reads a negative
    // LIMIT as no limit.
    select->bind(at++, static_cast<int64_t>(std::min<size_t>(query.limit, INT64_MAX)));
    select->bind(at++, static_cast<int64_t>(std::min<size_t>(query.offset, INT64_MAX)));
    std::vector<EventRow> rows;
    int code = SQLITE_ROW;
    while ((code = select->step()) == SQLITE_ROW) {
        std::optional<EventKind> kind = EventKindFromName(select->text(3));
        // A skipped row has already counted toward LIMIT, so a page can hold fewer rows than asked
        // for while older ones remain.
        if (!kind) {
            continue;  // a kind of a later version
        }
        rows.push_back({select->integer(0), select->integer(1), select->optionalInteger(2), *kind, select->text(4)});
    }
    if (code != SQLITE_DONE) {
        return readFailure(path, db.lastError());
    }
    return rows;
}

Result<std::vector<OperationRow>> QueryOperations(Database& db, const std::string& path, const OperationQuery& query) {
    std::string sql =
        "SELECT id, started_at, finished_at, key, operation, from_address, to_address, payload, amount, fee, "
        "frozen_height, state, result, error FROM operations WHERE 1";
    sql += inList("key", query.keys.size());
    sql += " ORDER BY id DESC LIMIT ? OFFSET ?";
    SqlError error;
    std::optional<Statement> select = db.prepare(sql, error);
    if (!select) {
        return readFailure(path, error);
    }
    int at = 1;
    for (int64_t key : query.keys) {
        select->bind(at++, key);
    }
    select->bind(at++, static_cast<int64_t>(std::min<size_t>(query.limit, INT64_MAX)));
    select->bind(at++, static_cast<int64_t>(std::min<size_t>(query.offset, INT64_MAX)));
    std::vector<OperationRow> rows;
    int code = SQLITE_ROW;
    while ((code = select->step()) == SQLITE_ROW) {
        OperationRow row;
        // Column numbers follow the SELECT list above, from 0; a column inserted there shifts
        // those after it.
        row.id = select->integer(0);
        row.startedAt = select->integer(1);
        row.finishedAt = select->optionalInteger(2);
        row.key = select->optionalInteger(3);
        row.operation = select->text(4);
        row.from = select->text(5);
        row.to = select->text(6);
        row.payload = select->text(7);
        // SQLite integers are signed 64-bit; the cast maps negative ones to the upper half of the
        // unsigned range, -1 to 2^64 - 1.
        row.amount = static_cast<uint64_t>(select->integer(8));
        row.fee = static_cast<uint64_t>(select->integer(9));
        // NULL leaves frozenHeight as a new OperationRow has it, rather than reading as height 0.
        if (std::optional<int64_t> height = select->optionalInteger(10)) {
            row.frozenHeight = static_cast<uint64_t>(*height);
        }
        row.state = OperationStateFromName(select->text(11));
        row.result = select->text(12);
        row.error = select->text(13);
        rows.push_back(std::move(row));
    }
    if (code != SQLITE_DONE) {
        return readFailure(path, db.lastError());
    }
    return rows;
}

}  // namespace stakeboard::store
