#pragma once

#include <yaml-cpp/yaml.h>

#include <cstdint>
#include <optional>
#include <string>

#include "core/error.h"
#include "core/records.h"

// The configuration file's optional keys of notices: a peer's or a group's "silence", a group's
// "balance_floor", and at the top the reminder intervals and "close_to_tray". A file that never uses them is
// read and written byte for byte as before: each key is written only when it holds a value. Pure functions
// over a yaml-cpp tree or emitter that the caller owns; any thread.
//
//   silence:                          (under a peer or a group)
//     until: "2027-01-04T00:00:00Z"   (UTC; absent: until lifted)
//     note: "升级中"                   (absent: no note)
//   balance_floor: 12.5               (under a group; coins, at most 8 decimals)
//   reminder_first_minutes: 60        (top level; whole minutes, 0 turns the reminder off)
//   reminder_repeat_minutes: 240
//   close_to_tray: true
namespace stakeboard {

// Unix seconds as "YYYY-MM-DDTHH:MM:SSZ" (UTC), and back. Parsing takes exactly that shape (a real date, a
// time up to 23:59:59) and nothing else.
std::string FormatUtcTime(int64_t unixSeconds);
std::optional<int64_t> ParseUtcTime(const std::string& text);

// Reads `entry`'s "silence" into `out` (left empty when the key is missing or null). Refused: not a mapping,
// an "until" that is not a UTC time of the shape above, a note with a control character.
Status DecodeSilence(const YAML::Node& entry, std::optional<Silence>& out);
// Writes "silence" with its value, when `silence` holds one.
void EmitSilence(YAML::Emitter& out, const std::optional<Silence>& silence);

// Reads a group's "balance_floor" (coins, as the amount reader takes them) into base units.
Status DecodeBalanceFloor(const YAML::Node& entry, std::optional<uint64_t>& out);
void EmitBalanceFloor(YAML::Emitter& out, const std::optional<uint64_t>& floor);

// The top-level keys, read into `registry`'s fields and written from the same values.
struct RootNoticeKeys {
    std::optional<int64_t> reminderFirstMinutes;
    std::optional<int64_t> reminderRepeatMinutes;
    std::optional<bool> closeToTray;
};
Status DecodeRootNoticeKeys(const YAML::Node& root, RootNoticeKeys& out);
void EmitRootNoticeKeys(YAML::Emitter& out, const RootNoticeKeys& keys);

// The longest reminder interval a file may give: a year.
inline constexpr int64_t MaxReminderMinutes = 366 * 24 * 60;

}  // namespace stakeboard
