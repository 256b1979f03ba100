#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// A thin owner of SQLite's C API for the store. The C API rather than a C++ wrapper (SQLiteCpp): its errors
// are result codes, which the store needs as they are (SQLITE_FULL, SQLITE_CORRUPT, SQLITE_BUSY, SQLITE_READONLY
// each lead somewhere else) and carries up as values, while SQLiteCpp reports them by throwing; and it costs
// no further package. Not thread-safe: a connection and its statements belong to one thread at a time (the
// store's writer thread, or whoever holds the reader's lock).
namespace stakeboard::store {

// A failed SQLite call: its extended result code and SQLite's own words.
struct SqlError {
    int code = SQLITE_OK;
    std::string message;
    int systemErrno = 0;  // the operating system's error behind it, when there was one

    int primary() const { return code & 0xff; }
    // The file is not a database or is damaged.
    bool corrupt() const { return primary() == SQLITE_CORRUPT || primary() == SQLITE_NOTADB; }
    // The disk or the process's file size limit is full (SQLite reports the latter as an I/O error).
    bool full() const;
};

class Statement;

// One connection. Closing it (the destructor) finalizes nothing: every Statement must be gone first.
class Database {
public:
    Database() = default;
    ~Database();
    Database(Database&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens `path` (read-write, created when missing) with a busy time-out of `busyMs`.
    static std::optional<Database> Open(const std::string& path, int busyMs, SqlError& error);

    bool isOpen() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_; }
    // Whether the file was opened read-only (SQLite falls back to that when it may not write it).
    bool readOnly() const { return db_ != nullptr && sqlite3_db_readonly(db_, "main") == 1; }

    // Runs `sql` (one or more statements without results). Returns false and fills `error` on failure.
    bool exec(std::string_view sql, SqlError& error);
    // The first column of the first row of `sql` as an integer (0 when there is no row).
    std::optional<int64_t> scalar(std::string_view sql, SqlError& error);
    // Prepares `sql` for repeated use (SQLITE_PREPARE_PERSISTENT).
    std::optional<Statement> prepare(std::string_view sql, SqlError& error);
    // The last error of this connection.
    SqlError lastError() const;
    void close();

private:
    sqlite3* db_ = nullptr;
};

// One prepared statement. bind* take 1-based positions; step() returns SQLITE_ROW, SQLITE_DONE or an error
// code; reset() clears the bindings too.
class Statement {
public:
    explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(Statement&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int at, int64_t value) { sqlite3_bind_int64(stmt_, at, value); }
    void bind(int at, double value) { sqlite3_bind_double(stmt_, at, value); }
    void bind(int at, std::string_view text) {
        sqlite3_bind_text(stmt_, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void bindBlob(int at, std::span<const uint8_t> bytes) {
        sqlite3_bind_blob(stmt_, at, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    }
    void bindNull(int at) { sqlite3_bind_null(stmt_, at); }
    void bind(int at, std::optional<int64_t> value) { value ? bind(at, *value) : bindNull(at); }

    int step() { return sqlite3_step(stmt_); }
    void reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

    int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    bool isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::optional<int64_t> optionalInteger(int column) const {
        return isNull(column) ? std::nullopt : std::optional<int64_t>(integer(column));
    }
    std::string text(int column) const;
    std::span<const uint8_t> blob(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Resets a statement at the end of a scope, so that an early return never leaves it holding a read lock.
class ResetOnExit {
public:
    explicit ResetOnExit(Statement& statement) : statement_(statement) {}
    ~ResetOnExit() { statement_.reset(); }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    Statement& statement_;
};

}  // namespace stakeboard::store
