#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/records.h"

// The headless exporter: the console's pollers and /metrics page without a window or a display, for fleets
// watched by Prometheus (app/headless_options.h for its command line).
namespace stakeboard::app {

// Keeps in `registry` only the peers of `groups` (every peer when it is empty) and only those groups, in
// the file's order, and switches every kept peer on: the exporter's registry is its shard of the fleet, so
// its pages count nothing another shard counts. Refused, naming it: a group the file does not have.
Status SelectShard(NodeManagement& registry, const std::vector<std::string>& groups);

// Runs the exporter on the calling thread until SIGINT or SIGTERM; gives the process's exit status. `args`
// are the arguments after the program's name; `defaultConfig` is the console's configure.yaml. Start-up
// failures are one dated line on standard error and status 1, as the console's; the file is only read.
// The termination signals must already be blocked (BlockTerminationSignals).
int RunHeadless(const std::vector<std::string_view>& args, const std::string& defaultConfig);

}  // namespace stakeboard::app
