#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <stop_token>

#include "core/error.h"
#include "core/records.h"

// The status poller: every 450 ms it starts an update of each active peer whose previous update has
// finished and whose back-off has run out; a failed account query makes the peer sit out ten ticks.
// Updates travel over one event-driven transport, so thousands of peers cost a few threads.
namespace stakeboard::peer {

// Runs until `stop` is requested; returns within one tick of it. `ticks`, when given, counts the passes
// over the active peers (for measurements).
void Run(std::stop_token stop, std::atomic<uint64_t>* ticks = nullptr);

}  // namespace stakeboard::peer
