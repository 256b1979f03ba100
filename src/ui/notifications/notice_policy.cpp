#include "ui/notifications/notice_policy.h"

namespace stakeboard::ui::notifications {

namespace {

NoticeKind failureKind(peer::PeerChangeKind kind) {
    return kind == peer::PeerChangeKind::Stalled ? NoticeKind::Stalled : NoticeKind::Offline;
}

}  // namespace

std::vector<Announcement> NoticePolicy::Filter(const std::vector<peer::PeerChange>& changes,
                                               SteadyClock::time_point now) {
    std::vector<Announcement> out;
    endSilences(now, out);
    for (const peer::PeerChange& change : changes) {
        apply(change, now, out);
    }
    // Forget peers with nothing left to remember, so that a removed peer's notes do not stay.
    std::erase_if(peers_, [now](const auto& entry) {
        const PeerNotes& notes = entry.second;
        return !notes.announced && !notes.failing && !notes.silent &&
               (notes.failures.empty() || now - notes.failures.back() >= UnstableWindow);
    });
    return out;
}

void NoticePolicy::endSilences(SteadyClock::time_point now, std::vector<Announcement>& out) {
    for (auto& [index, notes] : peers_) {
        if (!notes.silent || now < notes.silentUntil) {
            continue;
        }
        notes.silent = false;
        notes.failures.clear();
        if (notes.failing) {
            notes.announced = true;
            notes.failures.push_back(now);
            out.push_back(Announcement{notes.name, notes.failure, notes.height, index});
        }
    }
}

void NoticePolicy::apply(const peer::PeerChange& change, SteadyClock::time_point now, std::vector<Announcement>& out) {
    PeerNotes& notes = peers_[change.index];
    notes.name = change.name;
    notes.height = change.height;
    if (change.kind == peer::PeerChangeKind::Recovered) {
        notes.failing = false;
        if (notes.announced && !notes.silent) {
            notes.announced = false;
            out.push_back(Announcement{change.name, NoticeKind::Recovered, change.height, change.index});
        }
        return;
    }
    notes.failing = true;
    notes.failure = failureKind(change.kind);
    if (notes.silent || notes.announced) {
        return;
    }
    while (!notes.failures.empty() && now - notes.failures.front() >= UnstableWindow) {
        notes.failures.pop_front();
    }
    if (static_cast<int>(notes.failures.size()) >= UnstableFailures) {
        notes.silent = true;
        notes.silentUntil = now + UnstableWindow;
        out.push_back(Announcement{change.name, NoticeKind::Unstable, change.height, change.index});
        return;
    }
    notes.announced = true;
    notes.failures.push_back(now);
    out.push_back(Announcement{change.name, notes.failure, change.height, change.index});
}

}  // namespace stakeboard::ui::notifications
