#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/message.h"

// The process's open-file limit, and whether the switched-on fleet fits in it. Each active peer keeps one
// connection open between polls; the rest of the console (the configuration file and its saves, the
// statistics fetch, the diagnostics listener's connections, the toolkit's own files) fits in a reserve.
namespace stakeboard {

struct OpenFileLimits {
    uint64_t soft = 0;
    uint64_t hard = 0;
};

// Descriptors kept for everything but the peers' connections.
inline constexpr uint64_t OpenFileReserve = 256;

// Raises the soft limit to the hard one (a desktop login gives 1,024, far too few for a large fleet) and
// gives the limits in force afterwards. Called once at start, before any thread is started; a refusal
// leaves the limits as they were.
OpenFileLimits RaiseOpenFileLimit();

// The limits in force now. Any thread.
OpenFileLimits CurrentOpenFileLimits();

// Grows the process's table of descriptors at once to hold `count` of them (at most the soft limit), so that
// opening them one by one later does not grow it step by step: in a process with several threads each step
// waits for the kernel's RCU grace period, several milliseconds on the thread that opened the descriptor,
// which for a fleet switched on at once was the transport's. The table never shrinks; a smaller `count`
// than before does nothing. Any thread.
void ReserveDescriptorTable(uint64_t count);

// Descriptors the console needs with `activePeers` peers switched on.
uint64_t OpenFilesNeeded(size_t activePeers);

// What the operator is told when `activePeers` need more descriptors than `limit` allows (the peers are then
// still polled, taking turns on the connections there are room for), or empty outside text when they fit.
Text OpenFilesShortText(size_t activePeers, uint64_t limit);

}  // namespace stakeboard
