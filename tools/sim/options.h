#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "fault.h"

namespace stakeboard::sim {

// Everything the command line sets.
struct SimOptions {
    size_t nodes = 10;
    uint16_t basePort = 21000;     // node i listens on basePort + i
    uint16_t statsPort = 20999;    // GET /v1/GetBlockBase
    uint16_t controlPort = 20998;  // fault switching and status; 0: none
    std::string rpcUser = "vorn";
    std::string rpcPassword = "vorn";
    std::string walletPassword = "123456";
    double blockTimeSeconds = 1.0;
    uint64_t seed = 1;
    size_t minAccounts = 2;
    size_t maxAccounts = 6;
    size_t threads = 2;
    std::vector<FaultSpec> faults;
    std::string profileDir;  // when set, a configure.yaml for the console is written under it
    // When set, every request node `requestLogNode` receives is appended to this file as it came (RequestLogEntry).
    std::string requestLogPath;
    size_t requestLogNode = 0;
    bool help = false;
};

inline constexpr size_t MaxNodes = 30000;

// One entry of the request log: a line naming the entry, the request's bytes as they came (head and body),
// and a newline.
inline constexpr const char* RequestLogMark = "--- request\n";

// Reads `args` (without the program name). Unknown options and bad values are errors.
Result<SimOptions> ParseOptions(const std::vector<std::string>& args);

// The --help text.
std::string HelpText();

}  // namespace stakeboard::sim
