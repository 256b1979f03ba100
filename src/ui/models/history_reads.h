#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "poll/peer_history.h"
#include "store/store_types.h"

// What the window reads back from the lasting store (ui/models/history_store.h): a peer's chart over a range
// with its events and operations, and the fleet's log of events and operations for the events page. Every
// function here reads the disk: call it from a background task (RunThen) and apply the result on the GUI
// thread. Without a store, or while it is unavailable, each gives the store's reason as its error.
namespace stakeboard::ui {

// The chart's ranges, shortest first; the first is the in-memory ring's (poll/peer_history.h).
struct ChartRange {
    const char* text;  // marked for translation in the context "HistoryRanges"
    std::chrono::seconds span;
};
const std::vector<ChartRange>& ChartRanges();

// Points a chart gets at most: longer series are folded, each point the mean of its stretch (offline when
// most of the stretch was).
inline constexpr size_t MaxChartPoints = 1500;

// One entry of the fleet's log: an event, or a wallet operation with its outcome.
struct LogEntry {
    int64_t at = 0;
    std::string peer;  // the peer's last name; "" for the console's and groups' events
    bool operation = false;
    store::EventKind kind = store::EventKind::Offline;  // an event's
    std::string text;                                   // an event's text
    store::OperationRow row;                            // an operation's
};

// One peer's past over [now - span, now] and its newest events and operations together (at most `limit`).
struct PeerPast {
    std::vector<peer::HistorySample> samples;  // oldest first, folded to MaxChartPoints
    store::Resolution resolution = store::Resolution::Raw;
    std::vector<LogEntry> log;  // newest first; the entries' peer is left empty (the page's own)
};
Result<PeerPast> ReadPeerPast(const std::string& endpoint, std::chrono::seconds span, int64_t now, size_t limit = 50);

// The events page's kinds of entry.
enum class LogKind { All, Offline, Stalled, Recovered, Unstable, Console, Peers, Groups, Operations, Unknown };

// What the events page shows: newest first, at most `limit` entries.
struct LogFilter {
    LogKind kind = LogKind::All;
    std::string group;  // the group's peers as the registry has them now; "" for every peer and the rest
    std::string text;   // a plain substring of the entry's peer name or text; "" for any
    size_t limit = 500;
};

Result<std::vector<LogEntry>> ReadFleetLog(const LogFilter& filter);

// Whether `entry` is of `kind`.
bool LogEntryIs(const LogEntry& entry, LogKind kind);

}  // namespace stakeboard::ui
