#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "poll/peer_changes.h"

// What of the poller's health changes the operator is told, so that a flapping node or a network outage
// does not flood the desktop. Plain C++, no toolkit: the window feeds it once a refresh tick.
namespace stakeboard::ui::notifications {

using SteadyClock = std::chrono::steady_clock;

enum class NoticeKind { Offline, Stalled, Recovered, Unstable };

struct Announcement {
    std::string name;
    NoticeKind kind = NoticeKind::Offline;
    uint64_t height = 0;
    std::string index;  // the peer's key in the registry (its endpoint), for the lasting store's event

    bool operator==(const Announcement&) const = default;
};

// A peer announced as failed this many times within UnstableWindow is announced once as unstable at its next
// failure, then stays silent for UnstableWindow.
inline constexpr int UnstableFailures = 3;
inline constexpr std::chrono::minutes UnstableWindow{10};

// Not thread-safe: the GUI thread owns it.
// - A failure (offline, stalled) is announced once; its end is announced once (Recovered), and only for a
//   failure that was announced. A failure while one is announced says nothing.
// - The failure after UnstableFailures announced within UnstableWindow gives Unstable instead; the peer then
//   says nothing for UnstableWindow. If it is failing when the silence ends, that failure is announced then
//   (so that it, too, gets its recovery).
class NoticePolicy {
public:
    // The announcements for one tick's changes at `now`, in their order; also ends silences that ran out.
    std::vector<Announcement> Filter(const std::vector<peer::PeerChange>& changes, SteadyClock::time_point now);
    // Peers with anything remembered (open failures, recent failures, silences).
    size_t Remembered() const { return peers_.size(); }

private:
    struct PeerNotes {
        std::string name;
        bool announced = false;  // a failure announced and not yet recovered
        bool failing = false;    // failing now, announced or not
        NoticeKind failure = NoticeKind::Offline;
        uint64_t height = 0;
        std::deque<SteadyClock::time_point> failures;  // announced within the window
        SteadyClock::time_point silentUntil{};
        bool silent = false;
    };
    void endSilences(SteadyClock::time_point now, std::vector<Announcement>& out);
    void apply(const peer::PeerChange& change, SteadyClock::time_point now, std::vector<Announcement>& out);

    std::unordered_map<std::string, PeerNotes> peers_;  // by index
};

}  // namespace stakeboard::ui::notifications
