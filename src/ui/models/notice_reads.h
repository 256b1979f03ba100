#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/records.h"
#include "ui/notifications/notice_policy.h"

// The notice settings as the window reads them (core/notice_settings.h changes them): each function holds the
// registry lock for a short copy. GUI thread or any.
namespace stakeboard::ui {

// One group's silence and balance floor, as the group page and its dialogs show them.
struct GroupNotice {
    std::string name;
    std::optional<Silence> silence;
    std::optional<uint64_t> floor;  // base units
};

// The groups in the registry's order. Waits for the lock (a copy of a few values per group).
std::vector<GroupNotice> GroupNotices();
// The group named `name` now, or empty.
std::optional<GroupNotice> GroupNoticeOf(const std::string& name);

// The silences of the peers at `now` (Unix seconds) for the notice policy, by index: the one holding (its own
// or its group's, EffectiveSilence), else one that has ended by itself (so that the policy tells an end from
// a silence lifted by hand, which is gone). Only if the lock is free at once: empty when another thread
// holds it, so that the refresh tick never waits (it keeps the silences it read last). A walk over the peer
// list that reads one field of each when no group is silenced.
std::optional<notifications::SilenceEnds> TryReadSilences(int64_t now);

}  // namespace stakeboard::ui
