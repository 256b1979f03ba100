/*
 * Maps each endpoint to the one unretired row of `peers` that carries its history key. Calls are
 * answered from two in-memory maps, and the table is written only when a key is made, renamed or
 * retired. `load` must come first, since it fills the maps and sets the database the writing
 * methods use. Rows are written before the maps change, so a failed statement leaves its key as it
 * was in memory.
 */
#include "store/peer_keys.h"

#include <unordered_set>

#include "core/utils/endpoint.h"

namespace stakeboard::store {

// A parse error is dropped here on purpose: the raw text then serves as the key.
std::string NormalizedEndpoint(std::string_view endpoint) {
    Result<utils::Endpoint> parsed = utils::ParseEndpoint(endpoint);
    return parsed ? parsed->Canonical() : std::string(endpoint);
}

bool PeerKeys::load(Database& db, SqlError& error) {
    current_.clear();
    spelled_.clear();
    db_ = &db;
    std::optional<Statement> rows = db.prepare("SELECT key, endpoint FROM peers WHERE retired_at IS NULL", error);
    if (!rows) {
        return false;
    }
    int code = SQLITE_ROW;
    while ((code = rows->step()) == SQLITE_ROW) {
        // Nothing is overwritten here: the partial unique index peers_current allows one unretired
        // row per endpoint.
        current_[rows->text(1)] = rows->integer(0);
    }
    if (code != SQLITE_DONE) {
        error = db.lastError();
        // Drops the rows read so far, as a partial map would make keyFor treat known endpoints as
        // new.
        current_.clear();
        return false;
    }
    return true;
}

std::optional<int64_t> PeerKeys::current(std::string_view endpoint) const {
    // A remembered spelling can be trusted without a look at current_, because retire empties
    // spelled_.
    if (auto spelled = spelled_.find(std::string(endpoint)); spelled != spelled_.end()) {
        return spelled->second;
    }
    auto found = current_.find(NormalizedEndpoint(endpoint));
    return found == current_.end() ? std::nullopt : std::optional<int64_t>(found->second);
}

// `name` is used only when a row is inserted; an existing key keeps its name until rename.
std::optional<int64_t> PeerKeys::keyFor(std::string_view endpoint, std::string_view name, int64_t now,
                                        SqlError& error) {
    if (auto spelled = spelled_.find(std::string(endpoint)); spelled != spelled_.end()) {
        return spelled->second;
    }
    std::string normalized = NormalizedEndpoint(endpoint);
    if (auto found = current_.find(normalized); found != current_.end()) {
        spelled_.emplace(endpoint, found->second);
        return found->second;
    }
    std::optional<Statement> insert =
        db_->prepare("INSERT INTO peers(endpoint, name, created_at) VALUES(?, ?, ?)", error);
    if (!insert) {
        return std::nullopt;
    }
    insert->bind(1, std::string_view(normalized));
    insert->bind(2, name);
    insert->bind(3, now);
    if (insert->step() != SQLITE_DONE) {
        error = db_->lastError();
        return std::nullopt;
    }
    // `key` is an INTEGER PRIMARY KEY and so the rowid itself. It must be read before any other
    // insert on this connection.
    const int64_t key = sqlite3_last_insert_rowid(db_->handle());
    current_.emplace(std::move(normalized), key);
    spelled_.emplace(endpoint, key);
    return key;
}

bool PeerKeys::retire(std::string_view endpoint, int64_t now, SqlError& error) {
    auto found = current_.find(NormalizedEndpoint(endpoint));
    if (found == current_.end()) {
        // No current key counts as success, so retiring twice is harmless.
        return true;
    }
    std::optional<Statement> update = db_->prepare("UPDATE peers SET retired_at = ? WHERE key = ?", error);
    if (!update) {
        return false;
    }
    update->bind(1, now);
    update->bind(2, found->second);
    if (update->step() != SQLITE_DONE) {
        error = db_->lastError();
        return false;
    }
    current_.erase(found);
    spelled_.clear();  // spellings of the retired key; the others are found again at their next use
    return true;
}

bool PeerKeys::rename(std::string_view endpoint, std::string_view name, SqlError& error) {
    auto found = current_.find(NormalizedEndpoint(endpoint));
    if (found == current_.end()) {
        return true;
    }
    std::optional<Statement> update = db_->prepare("UPDATE peers SET name = ? WHERE key = ?", error);
    if (!update) {
        return false;
    }
    update->bind(1, name);
    update->bind(2, found->second);
    if (update->step() != SQLITE_DONE) {
        error = db_->lastError();
        return false;
    }
    // Neither map holds names, so only the row changes.
    return true;
}

// An empty `endpoints` retires every current key. A failure stops at once, and the keys retired
// before it stay retired in memory.
bool PeerKeys::reconcile(const std::vector<std::string>& endpoints, int64_t now, SqlError& error) {
    std::unordered_set<std::string> kept;
    for (const std::string& endpoint : endpoints) {
        kept.insert(NormalizedEndpoint(endpoint));
    }
    // Collected first because retire erases from current_, which would invalidate the iterator of
    // a loop over it. The copied strings also keep retire's argument alive through that erase.
    std::vector<std::string> gone;
    for (const auto& [endpoint, key] : current_) {
        if (!kept.contains(endpoint)) {
            gone.push_back(endpoint);
        }
    }
    for (const std::string& endpoint : gone) {
        // retire normalizes its argument again, so a normalized endpoint must normalize to itself
        // or its key would not be found.
        if (!retire(endpoint, now, error)) {
            return false;
        }
    }
    return true;
}

}  // namespace stakeboard::store
