/*
 * Turns one tick's peer changes into the announcements to show, with notes per peer that live from
 * tick to tick in `peers_`. Filter runs its steps in a fixed order: it ends silences and the
 * pause, then unstable periods, looks for an outage, applies the other changes and last adds the
 * reminders due. The steps share the notes and the output vector, so a later one sees what an
 * earlier one announced. SetSilences has to come before Filter in a tick, since the end of a
 * silence is found by comparing its list with the last tick's.
 */
#include "ui/notifications/notice_policy.h"

#include <algorithm>

namespace stakeboard::ui::notifications {

namespace {

NoticeKind failureKind(peer::PeerChangeKind kind) {
    return kind == peer::PeerChangeKind::Stalled ? NoticeKind::Stalled : NoticeKind::Offline;
}

// `announcement` named by the peer's index too (the lasting store's events are keyed by it).
Announcement indexed(const std::string& index, Announcement announcement) {
    announcement.index = index;
    return announcement;
}

Announcement lowBalance(const peer::PeerChange& change) {
    return indexed(change.index, Announcement{change.name, NoticeKind::BalanceLow, change.height, NoticeKind::Offline,
                                              change.balance, change.floor});
}

}  // namespace

void NoticePolicy::SetReminders(std::chrono::minutes first, std::chrono::minutes repeat) {
    // A negative interval becomes zero, which markAnnounced and remind read as off. Reminder times
    // already set in the notes stay as they are.
    first_ = std::max(first, std::chrono::minutes(0));
    repeat_ = std::max(repeat, std::chrono::minutes(0));
}

void NoticePolicy::Resume() {
    if (pausedUntil_) {
        pausedUntil_.reset();
        // Kept for the next endQuiet: pausedUntil_ is empty by then, so without this flag a pause
        // lifted by hand would look like no pause at all.
        resumed_ = true;
    }
}

std::vector<Announcement> NoticePolicy::Filter(const NoticeInput& input, NoticeTime now) {
    std::vector<Announcement> out;
    // Runs before the changes are applied: a failure it marks as announced can still get its
    // recovery in this same tick.
    endQuiet(now, out);
    endUnstable(now, out);
    const bool outage = takeOutage(input, now, out);
    for (const peer::PeerChange& change : input.changes) {
        if (outage && change.kind == peer::PeerChangeKind::Offline) {
            const auto notes = peers_.find(change.index);
            // takeOutage leaves out silenced peers, so their Offline must still reach apply or the
            // failure would not be noted.
            if (notes != peers_.end() && notes->second.outage && notes->second.failing) {
                continue;  // taken by the outage
            }
        }
        apply(change, now, out);
    }
    // A few peers coming back are a few recoveries, not the end of an outage.
    const auto back = std::count_if(out.begin(), out.end(),
                                    [](const Announcement& a) { return a.kind == NoticeKind::OutageRecovered; });
    // Four coming back in one tick become Recovered; five stay OutageRecovered.
    if (back > 0 && static_cast<size_t>(back) < OutageMinimum) {
        for (Announcement& announcement : out) {
            if (announcement.kind == NoticeKind::OutageRecovered) {
                announcement.kind = NoticeKind::Recovered;
            }
        }
    }
    remind(now, out);
    // Forget peers with nothing left to remember, so that a removed peer's notes do not stay.
    std::erase_if(peers_, [now](const auto& entry) {
        // Announced failures count toward Unstable after a recovery too: one 9 minutes old keeps
        // the notes, and at 10 minutes they may go.
        const PeerNotes& notes = entry.second;
        return !notes.announced && !notes.failing && !notes.silent && !notes.heldLow &&
               (notes.failures.empty() || now.steady - notes.failures.back() >= UnstableWindow);
    });
    return out;
}

bool NoticePolicy::silenced(const std::string& index, NoticeTime now) const {
    const auto found = silences_.find(index);
    // An entry without an end holds for as long as it is listed; one with an end stops holding at
    // that very moment, listed or not.
    return found != silences_.end() && (!found->second || now.wall < *found->second);
}

// The pause is measured on the steady clock and a silence on the wall clock, so a change of the
// system time moves only silences. The unstable period is not part of this test; callers look at
// `silent` themselves.
bool NoticePolicy::quiet(const std::string& index, NoticeTime now) const {
    return (pausedUntil_ && now.steady < *pausedUntil_) || silenced(index, now);
}

// Opens the state that lets a recovery be told and starts the reminders. With `first_` at zero no
// time is set, so remind passes the peer over, whatever `repeat_` is.
void NoticePolicy::markAnnounced(PeerNotes& notes, NoticeTime now) {
    notes.announced = true;
    notes.nextReminder.reset();
    if (first_.count() > 0) {
        notes.nextReminder = now.steady + first_;
    }
}

void NoticePolicy::endQuietOf(PeerNotes& notes, bool byItself, NoticeTime now, std::vector<Announcement>& out) {
    // An unstable peer is left to endUnstable, which deals with its failure when that period is
    // over.
    if (notes.failing && !notes.silent) {
        if (byItself) {
            out.push_back(
                indexed(notes.index, Announcement{notes.name, NoticeKind::SilenceEnded, notes.height, notes.failure}));
        }
        markAnnounced(notes, now);
    }
    if (notes.heldLow) {
        if (byItself) {
            out.push_back(lowBalance(*notes.heldLow));
        }
        // Cleared whether told or not, or the same balance would come up again at the end of the
        // next quiet period.
        notes.heldLow.reset();
    }
}

void NoticePolicy::endQuiet(NoticeTime now, std::vector<Announcement>& out) {
    const bool pauseEnded = pausedUntil_ && now.steady >= *pausedUntil_;
    const bool pausing = pausedUntil_ && !pauseEnded;
    // The operator's silences that no longer hold: ended by themselves (still listed, their end passed) or
    // lifted (gone from the list). During a pause their end waits for the pause's.
    std::unordered_set<std::string> ended;
    for (const std::string& index : quietLastTick_) {
        if (silenced(index, now) || pausing) {
            continue;
        }
        // Remembered so that the pause's loop below does not handle the same peer a second time in
        // this tick.
        ended.insert(index);
        if (const auto notes = peers_.find(index); notes != peers_.end()) {
            endQuietOf(notes->second, silences_.contains(index), now, out);
        }
    }
    if (pauseEnded || resumed_) {
        for (auto& [index, notes] : peers_) {
            // A peer still under its own silence stays quiet after the pause; the end of that
            // silence handles it later.
            if (!ended.contains(index) && !silenced(index, now)) {
                endQuietOf(notes, pauseEnded, now, out);
            }
        }
        pausedUntil_.reset();
        resumed_ = false;
    }
    std::unordered_set<std::string> quietNow;
    for (const auto& [index, end] : silences_) {
        // A silence that runs out during the pause stays in the set while it is listed, so that
        // the first tick after the pause still finds its end.
        if (silenced(index, now) || (pausing && quietLastTick_.contains(index))) {
            quietNow.insert(index);
        }
    }
    quietLastTick_ = std::move(quietNow);
}

void NoticePolicy::endUnstable(NoticeTime now, std::vector<Announcement>& out) {
    for (auto& [index, notes] : peers_) {
        if (!notes.silent || now.steady < notes.silentUntil) {
            continue;
        }
        notes.silent = false;
        notes.failures.clear();
        // If a silence or the pause still holds, nothing is told now. As `silent` is already off,
        // endQuietOf takes the peer up when that quiet ends.
        if (notes.failing && !quiet(index, now)) {
            markAnnounced(notes, now);
            // Counts toward the next Unstable, like a failure announced by apply.
            notes.failures.push_back(now.steady);
            out.push_back(indexed(notes.index, Announcement{notes.name, notes.failure, notes.height}));
        }
    }
}

bool NoticePolicy::takeOutage(const NoticeInput& input, NoticeTime now, std::vector<Announcement>& out) {
    std::vector<const peer::PeerChange*> failed;
    for (const peer::PeerChange& change : input.changes) {
        // Only silences are tested, not the pause, so an outage during a pause is still recognised
        // and noted.
        if (change.kind == peer::PeerChangeKind::Offline && !silenced(change.index, now)) {
            failed.push_back(&change);
        }
    }
    // The min keeps the difference from going below zero when more peers are silenced than
    // switched on. With 20 switched on and 4 silenced, 16 count; 0.8 of them is 12.8, so 13 must
    // fail. With 5 counting, the share asks for 4 and OutageMinimum decides.
    const size_t eligible = input.counts.switchedOn - std::min(input.counts.silenced, input.counts.switchedOn);
    if (failed.size() < OutageMinimum ||
        static_cast<double>(failed.size()) < OutageShare * static_cast<double>(eligible)) {
        return false;
    }
    const bool paused = pausedUntil_ && now.steady < *pausedUntil_;
    for (const peer::PeerChange* change : failed) {
        PeerNotes& notes = peers_[change->index];
        notes.index = change->index;
        notes.name = change->name;
        notes.height = change->height;
        notes.failing = true;
        notes.failure = NoticeKind::Offline;
        // Set also on a peer not announced below: Filter needs it to keep the change from apply,
        // and the recovery to choose its kind.
        notes.outage = true;
        if (paused || notes.announced || notes.silent) {
            continue;  // held back by the pause, or a failure already told
        }
        // Unlike in apply, `failures` gets no entry, which keeps an outage out of the unstable
        // count.
        markAnnounced(notes, now);
        out.push_back(indexed(change->index, Announcement{change->name, NoticeKind::Outage, change->height}));
    }
    if (input.statisticsDown && !paused) {
        out.push_back(Announcement{std::string(), NoticeKind::StatisticsDown});
    }
    return true;
}

void NoticePolicy::apply(const peer::PeerChange& change, NoticeTime now, std::vector<Announcement>& out) {
    // The notes are updated even while the peer is quiet, because the end of the quiet reports
    // from them.
    PeerNotes& notes = peers_[change.index];
    notes.index = change.index;
    notes.name = change.name;
    notes.height = change.height;
    const bool held = quiet(change.index, now);
    switch (change.kind) {
    case peer::PeerChangeKind::BalanceLow:
        if (held) {
            // Only the latest low balance is held; a newer one replaces it.
            notes.heldLow = change;
        } else {
            out.push_back(lowBalance(change));
        }
        return;
    case peer::PeerChangeKind::Recovered: {
        notes.failing = false;
        notes.nextReminder.reset();
        // Read before the flags are cleared below. A recovery while quiet clears them without a
        // word, so nothing is left to tell when the quiet ends.
        const bool told = notes.announced && !notes.silent;
        const bool outage = notes.outage;
        notes.announced = false;
        notes.outage = false;
        if (told && !held) {
            out.push_back(indexed(
                change.index, Announcement{change.name, outage ? NoticeKind::OutageRecovered : NoticeKind::Recovered,
                                           change.height}));
        }
        return;
    }
    case peer::PeerChangeKind::Offline:
    case peer::PeerChangeKind::Stalled:
        break;
    }
    // Noted before the return below, so that a failure held back can be told later with the kind
    // it then has. For one already announced this changes only what its reminders say.
    notes.failing = true;
    notes.failure = failureKind(change.kind);
    if (held || notes.silent || notes.announced) {
        return;
    }
    while (!notes.failures.empty() && now.steady - notes.failures.front() >= UnstableWindow) {
        notes.failures.pop_front();
    }
    // With failures announced at 0, 3 and 6 minutes, one at 9 gives Unstable. One at 10 does not,
    // as the first has just left the window.
    if (static_cast<int>(notes.failures.size()) >= UnstableFailures) {
        // `announced` stays false, so this failure gets no reminder and its recovery is not told.
        notes.silent = true;
        notes.silentUntil = now.steady + UnstableWindow;
        out.push_back(indexed(change.index, Announcement{change.name, NoticeKind::Unstable, change.height}));
        return;
    }
    markAnnounced(notes, now);
    notes.failures.push_back(now.steady);
    out.push_back(indexed(change.index, Announcement{change.name, notes.failure, change.height}));
}

void NoticePolicy::remind(NoticeTime now, std::vector<Announcement>& out) {
    // Only what is added from here on is sorted; the earlier announcements keep their order.
    const size_t before = out.size();
    for (auto& [index, notes] : peers_) {
        if (!notes.announced || !notes.failing || notes.silent || !notes.nextReminder ||
            now.steady < *notes.nextReminder || quiet(index, now)) {
            continue;
        }
        // The next time is counted from this tick, not from the time that was due, so a long gap
        // between ticks gives one reminder and not several. With 60 and 240 minutes they come at
        // about 60, 300 and 540.
        notes.nextReminder.reset();
        if (repeat_.count() > 0) {
            notes.nextReminder = now.steady + repeat_;
        }
        out.push_back(
            indexed(notes.index, Announcement{notes.name, NoticeKind::Reminder, notes.height, notes.failure}));
    }
    // In a stable order, whatever the map's.
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(before), out.end(),
              [](const Announcement& a, const Announcement& b) { return a.name < b.name; });
}

}  // namespace stakeboard::ui::notifications
