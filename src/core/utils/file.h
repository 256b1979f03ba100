#pragma once

#include <string>
#include <string_view>

#include "core/error.h"

namespace stakeboard::utils {

// Replaces the file at `path` with `bytes` so that, whatever happens midway, the file holds either its old
// or its new content, whole: an owner-only temporary file beside it is written, flushed to disk and
// renamed over it, then the directory is flushed. Creates the directory first when it is missing.
Status SaveFile(const std::string& path, std::string_view bytes);

// true or false when the file system answers whether `path` exists; any other failure is an error.
Result<bool> PathExists(const std::string& path);

// Creates `dir` (with `Mkdir`) when it does not exist; failures are left for the next step to meet.
void CheckCreateDir(const std::string& dir);

// Creates `dir` and every missing parent, read/write/search for everyone less the file-creation mask.
Status Mkdir(const std::string& dir);

// The whole content of the file at `path`.
Result<std::string> ReadFile(const std::string& path);

// The operating system's text for `errnum`, as "op path: message".
std::string OsErrorText(std::string_view op, std::string_view path, int errnum);

}  // namespace stakeboard::utils
