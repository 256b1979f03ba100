/*
 * Pulls the thread count and resident memory out of /proc status text and adds the uptime. The
 * reader loads the file, passes its text to the parser and then fills in the uptime itself; a
 * figure that cannot be found stays 0.
 */
#include "app/process_figures.h"

#include <charconv>

#include "core/utils/file.h"

namespace stakeboard::app {

namespace {

// The number after `key` on its line of /proc/self/status ("VmRSS:   1234 kB" gives 1234).
int64_t fieldValue(std::string_view status, std::string_view key) {
    size_t at = 0;
    while (at < status.size()) {
        size_t end = status.find('\n', at);
        if (end == std::string_view::npos) {
            end = status.size();
        }
        std::string_view line = status.substr(at, end - at);
        if (line.starts_with(key)) {
            line.remove_prefix(key.size());
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
                line.remove_prefix(1);
            }
            // from_chars stops at the first non-digit, so the unit is ignored, and it leaves the 0
            // when no number follows.
            int64_t value = 0;
            std::from_chars(line.data(), line.data() + line.size(), value);
            return value;
        }
        at = end + 1;
    }
    return 0;
}

}  // namespace

ProcessFigures ParseProcStatus(std::string_view status) {
    ProcessFigures figures;
    figures.threads = fieldValue(status, "Threads:");
    // The field is in kB: 1234 becomes 1,263,616 bytes.
    figures.residentBytes = fieldValue(status, "VmRSS:") * 1024;
    return figures;
}

ProcessFigures ReadProcessFigures(std::chrono::steady_clock::time_point startedAt) {
    ProcessFigures figures;
    if (Result<std::string> status = utils::ReadFile("/proc/self/status")) {
        figures = ParseProcStatus(*status);
    }
    // Set after the parse, whose result replaces the whole struct.
    figures.uptimeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt).count();
    return figures;
}

}  // namespace stakeboard::app
