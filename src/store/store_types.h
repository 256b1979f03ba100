#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "core/message.h"

// The values the store takes and gives back. Plain data: no lock, copied between threads freely.
namespace stakeboard::store {

using WallClock = std::chrono::system_clock;

// The store's clock: the wall time, as seconds since the epoch are read from it. Injectable so that tests and
// benchmarks can move time on; called from the writer thread and from readers, so it must be thread-safe.
using Clock = std::function<WallClock::time_point()>;

// The system's wall clock.
Clock SystemClock();

// Whole seconds since the epoch of `clock`'s now.
int64_t NowSeconds(const Clock& clock);

// One 10-second sample of one peer, as the in-memory history takes it (poll/peer_history.h: HistorySample).
struct SamplePoint {
    uint32_t at = 0;         // seconds since the epoch, UTC
    uint16_t latencyMs = 0;  // saturates at 65,535
    uint32_t heightGap = 0;  // highest block known to the node minus its own height
    float balance = 0;       // total balance in coins, for drawing only
    bool online = false;

    bool operator==(const SamplePoint&) const = default;
};

// A sample of one switched-on peer in a pass. The peer is named by its endpoint as the registry holds it
// (any spelling: the store normalizes it); `name` is its name now, kept with its key.
struct PeerSample {
    std::string endpoint;
    std::string name;
    SamplePoint point;
};

// How finely a series is kept: every sample for 48 hours, one-minute and ten-minute aggregates for 30 and
// 400 days.
enum class Resolution : uint8_t { Raw = 0, Minute = 1, TenMinutes = 2 };

// One point of a series. For Raw, count is 1 and min = max = mean; for the aggregates, it summarizes the
// samples of the period starting at `at`.
struct SeriesPoint {
    uint32_t at = 0;
    uint16_t count = 0;        // samples in the period
    uint16_t onlineCount = 0;  // of which online: the share online is onlineCount / count
    uint16_t latencyMin = 0;
    uint16_t latencyMax = 0;
    float latencyMean = 0;
    uint32_t gapMin = 0;
    uint32_t gapMax = 0;
    float gapMean = 0;
    float balance = 0;  // the last sample's

    bool operator==(const SeriesPoint&) const = default;
};

// A peer's series over a range, at the resolution the range was read at.
struct Series {
    Resolution resolution = Resolution::Raw;
    std::vector<SeriesPoint> points;  // oldest first
};

// A peer's history key and what it was known as. `retiredAt` is set once the key ends (the peer was removed
// or its endpoint changed); a retired key never takes samples again.
struct PeerKeyRow {
    int64_t key = 0;
    std::string endpoint;  // normalized (utils::Endpoint::Canonical), or as written when it does not parse
    std::string name;
    int64_t createdAt = 0;
    std::optional<int64_t> retiredAt;
};

// What an event row records: a notice of a peer, the console's start or stop, or an operator's change.
enum class EventKind : uint8_t {
    Offline,
    Stalled,
    Recovered,
    Unstable,
    ConsoleStarted,
    ConsoleStopped,
    PeerAdded,
    PeerEdited,
    PeerRemoved,
    PeerSwitched,
    GroupAdded,
    GroupRenamed,
    GroupRemoved,
    GroupSwitched,
};

// The kind's name as stored ("offline", "peer_added", …); and back (nothing for a name no version wrote).
const char* EventKindName(EventKind kind);
std::optional<EventKind> EventKindFromName(std::string_view name);

// One event as stored; `id` grows with time of writing.
struct EventRow {
    int64_t id = 0;
    int64_t at = 0;              // seconds since the epoch
    std::optional<int64_t> key;  // the peer's history key; none for the console's and groups' events
    EventKind kind = EventKind::Offline;
    std::string text;  // in Chinese, as standard error says it
};

// Newest first. Empty lists and text filter nothing out; `text` is a plain substring (case-sensitive).
struct EventQuery {
    std::vector<EventKind> kinds;
    std::vector<int64_t> keys;
    std::string text;
    size_t limit = 100;
    size_t offset = 0;
};

// A change the operator made to a peer, as the event rows need it: names, endpoints and groups only. There is
// no field for a credential: whether the user name or password changed is a flag.
struct PeerEdit {
    std::string oldEndpoint;
    std::string newEndpoint;
    std::string oldName;
    std::string newName;
    std::string oldGroup;
    std::string newGroup;
    bool credentialsChanged = false;
};

// A wallet operation as a panel sends it. `payload` carries what is neither an address nor an amount (a
// name to register, a vote's target); never a password — the caller leaves the wallet password out.
struct OperationStart {
    std::string endpoint;
    std::string name;
    std::string operation;  // the panel's operation, e.g. "transfer"
    std::string from;
    std::string to;
    std::string payload;
    uint64_t amount = 0;  // base units
    uint64_t fee = 0;     // base units
    std::optional<uint64_t> frozenHeight;
};

// Pending until the outcome is written; Unknown when the reply never came (or the console ended first).
enum class OperationState : uint8_t { Pending, Succeeded, Failed, Unknown };
// The state's name as stored ("pending", "succeeded", "failed", "unknown"); and back (Unknown for a name no
// version wrote).
const char* OperationStateName(OperationState state);
OperationState OperationStateFromName(std::string_view name);

// How an operation ended: the node's answer (a hash or result), its error, or no reply at all.
struct OperationOutcome {
    OperationState state = OperationState::Unknown;
    std::string text;

    static OperationOutcome Succeeded(std::string result) { return {OperationState::Succeeded, std::move(result)}; }
    static OperationOutcome Failed(std::string error) { return {OperationState::Failed, std::move(error)}; }
    static OperationOutcome Unknown() { return {OperationState::Unknown, {}}; }
};

// One operation as stored: what was sent and, once known, how it ended.
struct OperationRow {
    int64_t id = 0;
    int64_t startedAt = 0;
    std::optional<int64_t> finishedAt;
    std::optional<int64_t> key;
    std::string operation;
    std::string from;
    std::string to;
    std::string payload;
    uint64_t amount = 0;
    uint64_t fee = 0;
    std::optional<uint64_t> frozenHeight;
    OperationState state = OperationState::Pending;
    std::string result;  // the node's answer when it succeeded
    std::string error;   // the node's or the transport's error when it failed
};

// Newest first; an empty key list filters nothing out.
struct OperationQuery {
    std::vector<int64_t> keys;
    size_t limit = 100;
    size_t offset = 0;
};

// An operation queued for its row: `ticket` names it to finishOperation; `row` becomes the row's id once the
// row is committed, or nothing when it could not be written (the store is unavailable: the request goes all the
// same). A panel's background task waits on `row` before the request leaves.
struct OperationTicket {
    uint64_t ticket = 0;
    std::shared_future<std::optional<int64_t>> row;
};

// Whether the store records. When unavailable, `reason` says why in the console's words (its original() is
// the line written to standard error).
struct StoreState {
    bool available = false;
    Text reason;
};

}  // namespace stakeboard::store
