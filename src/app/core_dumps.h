#pragma once

#include "core/error.h"

namespace stakeboard::app {

// Switches core dumps off for the whole process: a dump of a crashed console would hold every RPC and wallet
// password in the clear. Sets the core size limit to zero (soft and hard, so no child can raise it) and
// marks the process not dumpable (which also keeps other processes of the same user from reading its memory
// through ptrace or /proc/<pid>/mem). Call first thing in main, before any thread exists.
Status DisableCoreDumps();

}  // namespace stakeboard::app
