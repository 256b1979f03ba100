#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "store/sqlite.h"
#include "store/store_types.h"

// The store's reads, on a connection of their own (WAL: they never wait for the writer, nor it for them).
// Not thread-safe: the caller holds the connection's lock (store/store.h does). `path` names the file in
// error messages.
namespace stakeboard::store {

// The resolution a series from `from` to `to` is read at when it is `now`: raw up to 48 hours, minute
// aggregates up to 30 days, ten-minute beyond; and the next coarser one while `from` lies before what a
// resolution keeps (a 48-hour range ending a week ago reads minute aggregates).
Resolution ResolutionFor(int64_t from, int64_t to, int64_t now);

// The series of history key `key` with points from `from` to `to` (seconds, inclusive), oldest first. Periods
// not aggregated yet (the last hour or so) are aggregated from the raw samples as they are read.
Result<Series> ReadSeries(Database& db, const std::string& path, int64_t key, int64_t from, int64_t to, int64_t now);

// The current key of `endpoint` (normalized as store/peer_keys.h says), if the file has one.
Result<std::optional<int64_t>> CurrentKey(Database& db, const std::string& path, const std::string& endpoint);
// Every key, current and retired, oldest first.
Result<std::vector<PeerKeyRow>> ListPeers(Database& db, const std::string& path);

Result<std::vector<EventRow>> QueryEvents(Database& db, const std::string& path, const EventQuery& query);
Result<std::vector<OperationRow>> QueryOperations(Database& db, const std::string& path, const OperationQuery& query);

}  // namespace stakeboard::store
