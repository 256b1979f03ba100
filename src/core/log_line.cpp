/*
 * Builds a timestamped, escaped log line and writes it to standard error.
 */
#include "core/log_line.h"

#include <unistd.h>

#include <ctime>

#include "core/utils/utf8.h"

namespace stakeboard {

std::string LogTimePrefix() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    const size_t n = std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S ", &local);
    return std::string(buffer, n);
}

std::string FormatLogLine(std::string_view text) {
    std::string line = LogTimePrefix();
    // Escaped before the line end is added, so a line break inside `text` cannot start a second
    // line.
    line += utils::EscapeControls(text);
    line += '\n';
    return line;
}

void WriteLogLine(std::string_view text) {
    const std::string line = FormatLogLine(text);
    // A failed or short write is ignored, with no retry.
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace stakeboard
