#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.h"

namespace stakeboard::utils {

// Replaces the file at `path` with `bytes` so that, whatever happens midway, the file holds either its old
// or its new content, whole: a new owner-only temporary file beside it (a random name, created exclusively,
// never through a symbolic link) is written, flushed to disk and renamed over it, then the directory is
// flushed. Creates the directory first when it is missing. Once the rename has happened the save has
// succeeded: a directory flush that fails then is written as one line to standard error.
Status SaveFile(const std::string& path, std::string_view bytes);

// Creates `name` for writing, owner-only, only when nothing of that name exists, not even a symbolic link
// (O_CREAT | O_EXCL | O_NOFOLLOW): the descriptor, or -1 with errno set (EEXIST when the name is taken).
int OpenNewFile(const std::string& name);

// Flushes the entries of directory `dir` to disk (a rename in it becomes durable).
Status SyncDirectory(const std::string& dir);

// true or false when the file system answers whether `path` exists; any other failure is an error.
Result<bool> PathExists(const std::string& path);

// Creates `dir` (with `Mkdir`) when it does not exist; failures are left for the next step to meet.
void CheckCreateDir(const std::string& dir);

// Creates `dir` and every missing parent, each read/write/search for the owner alone.
Status Mkdir(const std::string& dir);

// The content of the file at `path`: all of it, or its first `limit` bytes when it is longer (so a caller that
// caps a size asks for one byte more than the cap and never holds more).
Result<std::string> ReadFile(const std::string& path, size_t limit = SIZE_MAX);

// As ReadFile, with the permission bits (st_mode & 07777) of the file that was read: taken from the open
// descriptor, so a name swapped between a check and the read cannot give one file's mode and another's text.
struct FileWithMode {
    std::string content;
    uint32_t mode = 0;
};
Result<FileWithMode> ReadFileWithMode(const std::string& path, size_t limit = SIZE_MAX);

// The operating system's text for `errnum`, as "op path: message".
std::string OsErrorText(std::string_view op, std::string_view path, int errnum);

// Whether the file name ends in ".yaml" or ".yml", in any case: a configuration file to import or export.
bool IsYamlFileName(std::string_view path);

}  // namespace stakeboard::utils
