#pragma once

#include <cstdint>

#include "store/sqlite.h"

// The database's tables, created on the writer's connection. Writer thread only.
//
//   peers       one row per history key (store/peer_keys.h): endpoint as normalized, name, created, retired
//   chunks      a peer's series, one row per key, tier and span of time (store/series_codec.h)
//   events      time, key, kind, text; newest first by id
//   operations  one row per wallet operation, written before its request leaves, updated with its outcome
//   meta        named integers: where aggregation has reached
namespace stakeboard::store {

// The format this version writes (PRAGMA user_version). A file of a later version is left untouched.
inline constexpr int64_t SchemaVersion = 1;

// Sets the connection's pragmas (WAL, synchronous FULL, incremental auto-vacuum on a new file, a bounded
// journal) and creates or upgrades the tables to SchemaVersion in one transaction. Returns the version the
// file had (0 for a new file); a version above SchemaVersion is returned without any change.
std::optional<int64_t> PrepareSchema(Database& db, SqlError& error);

}  // namespace stakeboard::store
