#pragma once

#include <string>

#include "core/error.h"
#include "core/records.h"
#include "options.h"

namespace stakeboard::sim {

// The console's registry for the simulated network: every node as a peer named after its index, spread over
// a few groups, with the simulator's RPC credentials, and the statistics server's endpoint.
NodeManagement ProfileRegistry(const SimOptions& options);

// Where the console started with XDG_CONFIG_HOME=`profileDir` reads its configuration file.
std::string ProfilePath(const std::string& profileDir);

// Writes the registry of ProfileRegistry as the console's configuration file under `options.profileDir`;
// returns the file's path.
Result<std::string> WriteProfile(const SimOptions& options);

}  // namespace stakeboard::sim
