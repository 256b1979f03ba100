#pragma once

#include <chrono>

namespace stakeboard {

// The console's base period: the status poller ticks at 9/10 of it, the screen refreshes at it, the
// housekeeping runs at 30 times it, and removing a peer waits it twice.
inline constexpr std::chrono::milliseconds UpdateDur{500};

}  // namespace stakeboard
