#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <stop_token>

#include "core/error.h"
#include "core/records.h"
#include "poll/stall_watch.h"

// The status poller: every 450 ms it starts an update of each active peer whose previous update has
// finished and whose back-off has run out; a failed account query makes the peer sit out ten ticks. Then it
// looks for stalled peers. A tick's starts are spread over its first 300 ms in waves 2 ms apart, each peer in
// the same wave at every tick, so that a large fleet's requests do not reach the nodes in one burst.
// Updates travel over one event-driven transport, so thousands of peers cost a few threads. When the
// switched-on peers need more open files than the process may have, one line says so on standard error,
// once (core/open_files.h), and the peers are polled in turns.
namespace stakeboard::peer {

// Runs until `stop` is requested; returns within one tick of it. `ticks`, when given, counts the passes
// over the active peers (for measurements). Every tick ends with a pass of the stall watch
// (poll/stall_watch.h) at `clock`'s time (the steady clock when empty), its lines printed by PrintLine; then
// the health changes are posted for the window (poll/peer_changes.h) and FleetHistory samples when due
// (poll/peer_history.h).
void Run(std::stop_token stop, std::atomic<uint64_t>* ticks = nullptr, StallClock clock = {});

}  // namespace stakeboard::peer
