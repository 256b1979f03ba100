#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "poll/peer_changes.h"

// What of the poller's health changes the operator is told, so that a flapping node, a node under
// maintenance or an outage of our own network does not flood the desktop, and a failure that lasts is not
// forgotten. Plain C++, no toolkit: the window feeds it once a refresh tick. The one rule set of notices: the
// event store can record the same announcements.
namespace stakeboard::ui::notifications {

using SteadyClock = std::chrono::steady_clock;
using WallClock = std::chrono::system_clock;

// The time of one tick on both clocks: the steady one for intervals, the wall one for silences, which end
// at a wall time (an absolute UTC time in the file).
struct NoticeTime {
    SteadyClock::time_point steady;
    WallClock::time_point wall;
};

enum class NoticeKind {
    Offline,
    Stalled,
    Recovered,
    Unstable,
    SilenceEnded,     // a silence (the operator's or the tray's pause) ended by itself while the peer fails
    Reminder,         // a failure that lasts, announced again
    Outage,           // one of the peers failing together in an outage of our own network
    OutageRecovered,  // one of them coming back together
    StatisticsDown,   // the statistics server failing with them (announced only with an outage)
    BalanceLow,       // the peer's balance fell below its group's floor
};

struct Announcement {
    std::string name;
    NoticeKind kind = NoticeKind::Offline;
    uint64_t height = 0;
    NoticeKind failure = NoticeKind::Offline;  // SilenceEnded, Reminder: the failure going on (Offline, Stalled)
    double balance = 0;                        // BalanceLow: coins
    uint64_t floor = 0;                        // BalanceLow: base units
    std::string index{};                       // the peer's key in the registry (its endpoint); "" for none

    bool operator==(const Announcement&) const = default;
};

// One tick's input: the poller's changes since the last tick, its latest counts of the fleet, and whether the
// statistics server's last fetch failed.
struct NoticeInput {
    std::vector<peer::PeerChange> changes;
    peer::FleetCounts counts;
    bool statisticsDown = false;
};

// The silences in force, by peer index (a group's silence given to each of its peers): the end, or none
// for a silence until lifted. An end in the past is a silence that ended by itself.
using SilenceEnds = std::unordered_map<std::string, std::optional<WallClock::time_point>>;

// A peer announced as failed this many times within UnstableWindow is announced once as unstable at its next
// failure, then stays silent for UnstableWindow.
inline constexpr int UnstableFailures = 3;
inline constexpr std::chrono::minutes UnstableWindow{10};
// An outage of our own: at least this share of the switched-on, unsilenced peers, and at least OutageMinimum
// of them, going offline in one tick.
inline constexpr double OutageShare = 0.8;
inline constexpr size_t OutageMinimum = 5;

// Not thread-safe: the GUI thread owns it.
// - A failure (offline, stalled) is announced once; its end is announced once (Recovered), and only for a
//   failure that was announced. A failure while one is announced says nothing.
// - The failure after UnstableFailures announced within UnstableWindow gives Unstable instead; the peer then
//   says nothing for UnstableWindow. If it is failing when that quiet ends, that failure is announced then
//   (so that it, too, gets its recovery).
// - A silenced peer (SetSilences) and every peer while paused (Pause) announce nothing: no failure, no
//   recovery, no reminder, no low balance. When a silence or the pause ends by itself and the peer is still
//   failing and its failure was not announced, that is announced once (SilenceEnded), and a low balance held
//   back is announced then. One lifted by hand says nothing: the failure counts as announced (so its recovery
//   and its reminders come), and a held-back low balance is dropped (the card shows it).
// - An announced failure that lasts is announced again (Reminder) `first` after it was announced, then
//   every `repeat`, until it recovers or is silenced; zero turns that reminder off.
// - At least OutageShare of the switched-on peers that are not silenced, and at least OutageMinimum of them,
//   going offline in one tick are an outage of our own: each gives Outage (composed into one notification)
//   and counts for no unstable; their recoveries in a tick give OutageRecovered when at least OutageMinimum
//   come back together, Recovered otherwise. The statistics server failing then gives StatisticsDown.
// - A BalanceLow change is announced as it comes (the change watch gives one per crossing).
class NoticePolicy {
public:
    // The announcements for one tick's input at `now`, in their order: silences that ended, the tick's
    // changes, then the reminders due.
    std::vector<Announcement> Filter(const NoticeInput& input, NoticeTime now);
    // Replaces the silences in force (read from the registry each tick).
    void SetSilences(SilenceEnds silences) { silences_ = std::move(silences); }
    // The reminder intervals (core's ReminderIntervals).
    void SetReminders(std::chrono::minutes first, std::chrono::minutes repeat);
    // Every notification paused until `until`, or the pause lifted by hand (Resume).
    void Pause(SteadyClock::time_point until) { pausedUntil_ = until; }
    void Resume();
    std::optional<SteadyClock::time_point> PausedUntil() const { return pausedUntil_; }
    // Peers with anything remembered (open failures, recent failures, quiet periods, held-back balances).
    size_t Remembered() const { return peers_.size(); }

private:
    struct PeerNotes {
        std::string index;  // the key it is stored under
        std::string name;
        bool announced = false;  // a failure announced and not yet recovered
        bool failing = false;    // failing now, announced or not
        bool outage = false;     // its failure was announced as part of an outage
        NoticeKind failure = NoticeKind::Offline;
        uint64_t height = 0;
        std::deque<SteadyClock::time_point> failures;  // announced within the window
        SteadyClock::time_point silentUntil{};
        bool silent = false;  // unstable: quiet until silentUntil
        std::optional<SteadyClock::time_point> nextReminder;
        std::optional<peer::PeerChange> heldLow;  // a low balance not announced while quiet
    };
    bool silenced(const std::string& index, NoticeTime now) const;
    bool quiet(const std::string& index, NoticeTime now) const;
    void endQuiet(NoticeTime now, std::vector<Announcement>& out);
    void endQuietOf(PeerNotes& notes, bool byItself, NoticeTime now, std::vector<Announcement>& out);
    void endUnstable(NoticeTime now, std::vector<Announcement>& out);
    bool takeOutage(const NoticeInput& input, NoticeTime now, std::vector<Announcement>& out);
    void apply(const peer::PeerChange& change, NoticeTime now, std::vector<Announcement>& out);
    void markAnnounced(PeerNotes& notes, NoticeTime now);
    void remind(NoticeTime now, std::vector<Announcement>& out);

    std::unordered_map<std::string, PeerNotes> peers_;  // by index
    SilenceEnds silences_;
    std::unordered_set<std::string> quietLastTick_;  // indexes silenced at the last tick
    std::optional<SteadyClock::time_point> pausedUntil_;
    bool resumed_ = false;  // the pause was lifted by hand since the last tick
    std::chrono::minutes first_{60};
    std::chrono::minutes repeat_{240};
};

}  // namespace stakeboard::ui::notifications
