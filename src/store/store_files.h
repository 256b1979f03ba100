#pragma once

#include <cstdint>
#include <string>

#include "core/error.h"

// The store's files: its folder, the lock that keeps a second process away, and a damaged file moved aside.
// Plain system calls; any thread.
namespace stakeboard::store {

// `$XDG_DATA_HOME/network.vorn.stakeboard` when XDG_DATA_HOME is an absolute path, else
// `$HOME/.local/share/network.vorn.stakeboard`.
std::string DefaultDataDirectory();

// Creates `directory` and its missing parents, owner-only (0700); an existing one is left as it is.
Status PrepareDirectory(const std::string& directory);

// Why a lock could not be had.
enum class LockFailure { Taken, Unwritable };

// An exclusive flock on `path` (created owner-only when missing), held until the descriptor is closed — by
// the kernel at the process's end, however it ends (kill -9 too). A flock rather than SQLite's
// locking_mode=EXCLUSIVE: it is taken at start, before the database is touched, so a second console knows at
// once that it runs without the store, while EXCLUSIVE is taken at the first write and would also shut out
// this process's own read connection. flock and SQLite's fcntl locks never interfere on Linux.
class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock; on failure `failure` and `why` (the system's words) say why.
    bool take(const std::string& path, LockFailure& failure, std::string& why);
    void release();

private:
    int fd_ = -1;
};

// Creates the file at `path` owner-only (0600) when it is missing, so SQLite's own files (-wal, -shm),
// which copy its mode, are owner-only too. The system's errno on failure, 0 on success.
int CreateOwnerOnly(const std::string& path);

// Whether a write to the database at `path` fails for want of room: under 4 MiB free on its file system, or
// the file or its -wal within 1 MiB of the process's file size limit (RLIMIT_FSIZE). SQLite reports the
// latter, and sometimes the former, as a plain I/O error, and the errno behind it may be gone by then.
bool NoRoomFor(const std::string& path);

// Moves the database at `path`, with its -wal and -shm, to `path` + ".damaged-YYYYMMDD-HHMMSS" (UTC, and
// "-2", "-3"… when taken): never deleted, still openable with its journal. Returns the new name.
Result<std::string> MoveAside(const std::string& path, int64_t now);

}  // namespace stakeboard::store
