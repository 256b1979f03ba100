#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "core/error.h"
#include "core/records.h"
#include "core/thread_safety.h"

// The settings of notices kept in the configuration file: silences of peers and groups, groups' balance
// floors, the reminder intervals and the tray's close choice (core/notice_keys.h has their keys). The
// setters change the registry and save at once, as the group operations do (the save queue's kind of work:
// never on the GUI thread); a change whose save failed stays in memory and the error says so.
namespace stakeboard {

// Wall-clock Unix seconds now.
int64_t NowUnixSeconds();

// Whether `silence` still holds at `now` (Unix seconds): one until lifted always does, one with an end until
// that second. Pure.
bool SilenceHolds(const Silence& silence, int64_t now);

// The silence that keeps a peer quiet at `now`: its own or its group's, whichever holds and ends later (one
// until lifted outlasts any other; on a tie the peer's own). Empty when neither holds. Pure.
std::optional<Silence> EffectiveSilence(const std::optional<Silence>& own, const std::optional<Silence>& group,
                                        int64_t now);

// Removes every silence of `registry` that has ended at `now` (LoadNodeManagement calls it on the file it
// read, so an ended silence is not carried on). The caller owns `registry` or holds its lock.
void DropEndedSilences(NodeManagement& registry, int64_t now);

// The reminder intervals in force: the file's, else 60 and 240 minutes; zero means that reminder is off.
struct ReminderIntervals {
    std::chrono::minutes first{60};
    std::chrono::minutes repeat{240};
};
inline constexpr ReminderIntervals DefaultReminders{};
// Takes the registry lock itself.
ReminderIntervals ReminderSettings();

// Silences the peer stored under `index` (empty: lifts its silence) and saves. "节点不存在" when the index
// names no peer any more. Takes the registry lock itself.
Status SetPeerSilence(const std::string& index, const std::optional<Silence>& silence);

// Silences the group named `name` (empty: lifts it) and saves: every peer of the group is quiet while it
// holds. "分组不存在" when no group has that name any more. Takes the registry lock itself.
Status SetGroupSilence(const std::string& name, const std::optional<Silence>& silence);

// Sets the balance floor of the group named `name`, in base units (empty: none) and saves. "分组不存在" as
// above. Takes the registry lock itself.
Status SetGroupBalanceFloor(const std::string& name, const std::optional<uint64_t>& floor);

// Whether closing the window keeps the console in the tray (false unless the file says so), and setting it
// with a save. Take the registry lock themselves.
bool CloseToTrayOn();
Status SetCloseToTray(bool on);

}  // namespace stakeboard
