/*
 * Wraps an SQLite connection and its prepared statements in move-only owners and turns failures
 * into SqlError values. Open() yields a connection, prepare() a statement on it, and column values
 * are read after a step() that returned a row. An error must be fetched before the next call on
 * the connection replaces it.
 */
#include "store/sqlite.h"

#include <cerrno>

namespace stakeboard::store {

bool SqlError::full() const {
    // A write past a size limit or quota can surface as a general I/O error, so the system's errno
    // is consulted as well.
    return primary() == SQLITE_FULL || systemErrno == ENOSPC || systemErrno == EFBIG || systemErrno == EDQUOT;
}

Database::~Database() {
    close();
}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        close();
        db_ = other.db_;
        other.db_ = nullptr;
    }
    return *this;
}

std::optional<Database> Database::Open(const std::string& path, int busyMs, SqlError& error) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int code = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    Database database;
    // SQLite usually hands back a handle even when opening fails. Owning it before the check lets
    // the early return close it.
    database.db_ = db;
    if (code != SQLITE_OK) {
        error = database.lastError();
        if (error.code == SQLITE_OK) {
            error = {code, sqlite3_errstr(code), 0};
        }
        return std::nullopt;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busyMs);
    return database;
}

bool Database::exec(std::string_view sql, SqlError& error) {
    // sqlite3_exec needs a terminating zero, which a string_view does not promise.
    const std::string text(sql);
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = lastError();
        return false;
    }
    return true;
}

std::optional<int64_t> Database::scalar(std::string_view sql, SqlError& error) {
    std::optional<Statement> statement = prepare(sql, error);
    if (!statement) {
        return std::nullopt;
    }
    const int code = statement->step();
    if (code == SQLITE_ROW) {
        // A NULL column also reads as 0 here.
        return statement->integer(0);
    }
    if (code == SQLITE_DONE) {
        return 0;
    }
    error = lastError();
    return std::nullopt;
}

std::optional<Statement> Database::prepare(std::string_view sql, SqlError& error) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
        SQLITE_OK) {
        error = lastError();
        return std::nullopt;
    }
    return Statement(stmt);
}

SqlError Database::lastError() const {
    if (db_ == nullptr) {
        return {SQLITE_CANTOPEN, "no connection", 0};
    }
    // Copies the message, as SQLite's own buffer lasts only until a later call.
    return {sqlite3_extended_errcode(db_), sqlite3_errmsg(db_), sqlite3_system_errno(db_)};
}

void Database::close() {
    if (db_ != nullptr) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        stmt_ = other.stmt_;
        other.stmt_ = nullptr;
    }
    return *this;
}

std::string Statement::text(int column) const {
    // Fetched before the size: this call may convert the value to UTF-8, and the byte count must
    // be that of the converted text.
    const auto* bytes = sqlite3_column_text(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    return bytes == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(bytes), size);
}

std::span<const uint8_t> Statement::blob(int column) const {
    // The span points into SQLite's memory and ends with the next step, reset or finalize; copy
    // the bytes to keep them longer.
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    return bytes == nullptr ? std::span<const uint8_t>() : std::span<const uint8_t>(bytes, size);
}

}  // namespace stakeboard::store
