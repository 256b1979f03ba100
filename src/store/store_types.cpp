/*
 * Converts between enum values and their stored names through two tables indexed by enum value,
 * and reads the wall clock in seconds. Name to value is a linear search of the same tables, so
 * both directions agree.
 */
#include "store/store_types.h"

#include <array>
#include <string_view>

namespace stakeboard::store {
namespace {

// The order must match EventKind: PeerAdded has the value 6 and finds "peer_added" at index 6.
// Stored rows hold these names, so changing one makes older rows unreadable as that kind.
constexpr std::array<const char*, 14> KindNames = {
    "offline",         "stalled",       "recovered",     "unstable",       "console_started",
    "console_stopped", "peer_added",    "peer_edited",   "peer_removed",   "peer_switched",
    "group_added",     "group_renamed", "group_removed", "group_switched",
};

constexpr std::array<const char*, 4> StateNames = {"pending", "succeeded", "failed", "unknown"};

}  // namespace

Clock SystemClock() {
    return [] { return WallClock::now(); };
}

int64_t NowSeconds(const Clock& clock) {
    // The cast drops the fraction: 10.9 s after the epoch gives 10.
    return std::chrono::duration_cast<std::chrono::seconds>(clock().time_since_epoch()).count();
}

const char* EventKindName(EventKind kind) {
    return KindNames[static_cast<size_t>(kind)];
}

std::optional<EventKind> EventKindFromName(std::string_view name) {
    for (size_t i = 0; i < KindNames.size(); ++i) {
        if (name == KindNames[i]) {
            return static_cast<EventKind>(i);
        }
    }
    return std::nullopt;
}

const char* OperationStateName(OperationState state) {
    return StateNames[static_cast<size_t>(state)];
}

OperationState OperationStateFromName(std::string_view name) {
    for (size_t i = 0; i < StateNames.size(); ++i) {
        if (name == StateNames[i]) {
            return static_cast<OperationState>(i);
        }
    }
    return OperationState::Unknown;
}

}  // namespace stakeboard::store
