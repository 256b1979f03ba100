#pragma once

#include <stop_token>

// The statistics poller: fetches the chain-wide figures once a second from the endpoint stored in the
// registry (read afresh at every tick) and writes the five figures into the registry's L1Data in one step.
// A failed fetch leaves the figures as they were and writes "GetBlockBase updata: <text>" to standard
// output. At most one fetch runs at a time.
namespace stakeboard::allnetwork {

// Whether the last fetch failed (false while no server is set, and before the first fetch). Any thread.
bool StatisticsDown();

// Runs until `stop` is requested; returns within about a second of it.
void Run(std::stop_token stop);

}  // namespace stakeboard::allnetwork
