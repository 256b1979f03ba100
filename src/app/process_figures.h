#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

namespace stakeboard::app {

// A few figures about this process, read from /proc.
struct ProcessFigures {
    double uptimeSeconds = 0;
    int64_t threads = 0;
    int64_t residentBytes = 0;
};

ProcessFigures ReadProcessFigures(std::chrono::steady_clock::time_point startedAt);

// Reads "Threads:" and "VmRSS:" out of the text of /proc/<pid>/status.
ProcessFigures ParseProcStatus(std::string_view status);

}  // namespace stakeboard::app
