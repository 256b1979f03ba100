#include "store/schema.h"

namespace stakeboard::store {
namespace {

constexpr const char* CreateTables = R"sql(
CREATE TABLE peers(
  key INTEGER PRIMARY KEY,
  endpoint TEXT NOT NULL,
  name TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  retired_at INTEGER);
CREATE UNIQUE INDEX peers_current ON peers(endpoint) WHERE retired_at IS NULL;
CREATE TABLE chunks(
  key INTEGER NOT NULL,
  tier INTEGER NOT NULL,
  start INTEGER NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY(key, tier, start));
CREATE INDEX chunks_by_time ON chunks(tier, start);
CREATE TABLE events(
  id INTEGER PRIMARY KEY,
  at INTEGER NOT NULL,
  key INTEGER,
  kind TEXT NOT NULL,
  text TEXT NOT NULL);
CREATE INDEX events_by_time ON events(at);
CREATE INDEX events_by_key ON events(key, id);
CREATE TABLE operations(
  id INTEGER PRIMARY KEY,
  started_at INTEGER NOT NULL,
  finished_at INTEGER,
  key INTEGER,
  operation TEXT NOT NULL,
  from_address TEXT NOT NULL,
  to_address TEXT NOT NULL,
  payload TEXT NOT NULL,
  amount INTEGER NOT NULL,
  fee INTEGER NOT NULL,
  frozen_height INTEGER,
  state TEXT NOT NULL,
  result TEXT,
  error TEXT);
CREATE INDEX operations_by_key ON operations(key, id);
CREATE TABLE meta(name TEXT PRIMARY KEY, value INTEGER NOT NULL);
)sql";

}  // namespace

std::optional<int64_t> PrepareSchema(Database& db, SqlError& error) {
    std::optional<int64_t> version = db.scalar("PRAGMA user_version", error);
    if (!version) {
        return std::nullopt;
    }
    if (*version > SchemaVersion) {
        return version;
    }
    // auto_vacuum takes effect only before the first table: a new file gets it, so that pruning gives pages
    // back to the file system (PRAGMA incremental_vacuum) instead of keeping the file at its largest.
    if (*version == 0 && !db.exec("PRAGMA auto_vacuum=INCREMENTAL", error)) {
        return std::nullopt;
    }
    // WAL: readers never wait for the writer. synchronous=FULL: a committed pass, event or operation row
    // survives a power cut too, at one flush per transaction (a pass every 10 s).
    if (!db.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA journal_size_limit=67108864;", error)) {
        return std::nullopt;
    }
    if (*version == 0) {
        const std::string create = std::string("BEGIN IMMEDIATE;") + CreateTables +
                                   "PRAGMA user_version=" + std::to_string(SchemaVersion) + "; COMMIT;";
        if (!db.exec(create, error)) {
            SqlError ignored;
            db.exec("ROLLBACK", ignored);
            return std::nullopt;
        }
    }
    return version;
}

}  // namespace stakeboard::store
