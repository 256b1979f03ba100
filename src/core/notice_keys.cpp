/*
 * Converts the optional notice settings between YAML and their values in memory. The Decode
 * functions treat a key that is not held as success and leave the output alone, and return an
 * error for a value they refuse; the Emit functions write the same keys back. An empty optional
 * means "no key", which keeps it apart from a set 0 or false. The end of a silence passes through
 * ParseUtcTime and FormatUtcTime, which share one fixed shape.
 */
#include "core/notice_keys.h"

#include <chrono>
#include <cstdio>

#include <fmt/format.h>

#include "core/utils/amount.h"
#include "core/utils/stored_text.h"
#include "core/utils/text.h"
#include "core/yaml_reading.h"

namespace stakeboard {

namespace {

using namespace std::chrono;

// The digits of `text` from `at` for `count` characters, or -1 when one is not a digit.
int digits(const std::string& text, size_t at, size_t count) {
    // The caller must have checked that the whole range lies inside `text`. "2027" builds up as 2,
    // 20, 202, 2027; no digits can give -1, so that value is free to mean failure.
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

Status readMinutes(const YAML::Node& root, const char* key, std::optional<int64_t>& out) {
    if (!yaml::Holds(root, key)) {
        return {};
    }
    const YAML::Node node = root[key];
    int64_t minutes = -1;
    // The limits themselves are accepted: 0 and 527040 (366 days) pass, while -1 and 527041 are
    // refused. `out` is written only after this test, so a refused value leaves it as it was.
    if (!node.IsScalar() || !YAML::convert<int64_t>::decode(node, minutes) || minutes < 0 ||
        minutes > MaxReminderMinutes) {
        return std::unexpected(yaml::ShapeError(
            //: %1: the key in the configuration file; %2: the largest number of minutes it takes
            node, Text(QT_TRANSLATE_NOOP("CoreText", "\"%1\" 应为 0 到 %2 之间的整数分钟"), std::string(key),
                       MaxReminderMinutes)));
    }
    out = minutes;
    return {};
}

}  // namespace

std::string FormatUtcTime(int64_t unixSeconds) {
    const sys_seconds at{seconds(unixSeconds)};
    // floor rounds towards the past, also before 1970, so the time of day is never negative: -1
    // falls on 1969-12-31 and leaves 23:59:59.
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss time{at - day};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), time.hours().count(),
                       time.minutes().count(), time.seconds().count());
}

// The length is tested before any position is read; the fixed indexes here and the calls to digits
// rely on it.
std::optional<int64_t> ParseUtcTime(const std::string& text) {
    // YYYY-MM-DDTHH:MM:SSZ
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z') {
        return std::nullopt;
    }
    const int y = digits(text, 0, 4);
    const int mo = digits(text, 5, 2);
    const int d = digits(text, 8, 2);
    const int h = digits(text, 11, 2);
    const int mi = digits(text, 14, 2);
    const int s = digits(text, 17, 2);
    // The time has to be limited here because adding hours to a date would simply carry over: hour
    // 24 would become the next day. A leap second written as :60 is refused too.
    if (y < 0 || mo < 0 || d < 0 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) {
        return std::nullopt;
    }
    const year_month_day date{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
    // Catches what the digit tests let through, such as month 13 or 2027-02-29; 2028-02-29 passes.
    if (!date.ok()) {
        return std::nullopt;
    }
    // Days, hours, minutes and seconds add up to seconds since 1970: 1970-01-02T00:00:10Z gives
    // 86400 + 10 = 86410.
    const sys_seconds at = sys_days(date) + hours(h) + minutes(mi) + seconds(s);
    return at.time_since_epoch().count();
}

Status DecodeSilence(const YAML::Node& entry, std::optional<Silence>& out) {
    if (!yaml::Holds(entry, "silence")) {
        return {};
    }
    const YAML::Node node = entry["silence"];
    if (!node.IsMap()) {
        return std::unexpected(
            yaml::ShapeError(node, Text(QT_TRANSLATE_NOOP("CoreText", "\"%1\" 应为映射"), std::string("silence"))));
    }
    // Filled locally and moved to `out` only at the end, so an error half way leaves `out`
    // unchanged.
    Silence silence;
    std::string until;
    if (Status s = yaml::ReadText(node, "until", until); !s) {
        return s;
    }
    // An end that the file gives must parse. Without one Until stays empty, which means the
    // silence lasts until lifted.
    if (yaml::Holds(node, "until")) {
        silence.Until = ParseUtcTime(until);
        if (!silence.Until) {
            return std::unexpected(yaml::ErrorAt(
                yaml::MarkOf(node, "until"),
                //: %1: the text found in the file
                Text(QT_TRANSLATE_NOOP("CoreText", "静默的结束时间应为 UTC 时间，如 2027-01-04T08:00:00Z：%1"),
                     utils::QuoteForMessage(until))));
        }
    }
    if (Status s = yaml::ReadText(node, "note", silence.Note); !s) {
        return s;
    }
    // Repaired before the check below, so the check sees the very text that is kept.
    silence.Note = utils::RepairText(silence.Note);
    if (utils::HasControlChar(silence.Note)) {
        return std::unexpected(
            yaml::ErrorAt(yaml::MarkOf(node, "note"), Text(QT_TRANSLATE_NOOP("CoreText", "静默的备注含有控制字符"))));
    }
    out = std::move(silence);
    return {};
}

void EmitSilence(YAML::Emitter& out, const std::optional<Silence>& silence) {
    if (!silence) {
        return;
    }
    out << YAML::Key << "silence" << YAML::Value;
    // A silence with neither end nor note is still in force, so it is written as an empty mapping;
    // leaving the key out would lift it at the next load.
    if (!silence->Until && silence->Note.empty()) {
        out << YAML::Flow << YAML::BeginMap << YAML::EndMap;
        return;
    }
    out << YAML::BeginMap;
    if (silence->Until) {
        out << YAML::Key << "until" << YAML::Value << YAML::DoubleQuoted << FormatUtcTime(*silence->Until);
    }
    if (!silence->Note.empty()) {
        // Quoted, so a note such as "true" or one containing ": " stays plain text in YAML.
        out << YAML::Key << "note" << YAML::Value << YAML::DoubleQuoted << silence->Note;
    }
    out << YAML::EndMap;
}

Status DecodeBalanceFloor(const YAML::Node& entry, std::optional<uint64_t>& out) {
    if (!yaml::Holds(entry, "balance_floor")) {
        return {};
    }
    const YAML::Node node = entry["balance_floor"];
    if (!node.IsScalar()) {
        return std::unexpected(yaml::ShapeError(
            node, Text(QT_TRANSLATE_NOOP("CoreText", "\"%1\" 应为文本"), std::string("balance_floor"))));
    }
    // The scalar's own characters go to the amount reader, without passing through a double here
    // that could round the decimals.
    Result<uint64_t> units = utils::ParseAmount(node.Scalar(), QT_TRANSLATE_NOOP("CoreText", "余额下限"));
    if (!units) {
        return std::unexpected(yaml::ShapeError(node, std::move(units.error().text)));
    }
    out = *units;
    return {};
}

void EmitBalanceFloor(YAML::Emitter& out, const std::optional<uint64_t>& floor) {
    // Tests whether a floor is set, not its size: a floor of 0 is written.
    if (floor) {
        out << YAML::Key << "balance_floor" << YAML::Value << utils::FormatUnits(*floor);
    }
}

// Stops at the first bad key. Fields read before it are already stored in `out`, so after an error
// `out` may be partly filled.
Status DecodeRootNoticeKeys(const YAML::Node& root, RootNoticeKeys& out) {
    if (Status s = readMinutes(root, "reminder_first_minutes", out.reminderFirstMinutes); !s) {
        return s;
    }
    if (Status s = readMinutes(root, "reminder_repeat_minutes", out.reminderRepeatMinutes); !s) {
        return s;
    }
    if (yaml::Holds(root, "close_to_tray")) {
        // Read into a local first, so closeToTray stays empty when the key is absent or its value
        // is refused.
        bool on = false;
        if (Status s = yaml::ReadBool(root, "close_to_tray", on); !s) {
            return s;
        }
        out.closeToTray = on;
    }
    return {};
}

void EmitRootNoticeKeys(YAML::Emitter& out, const RootNoticeKeys& keys) {
    // The optional is tested, not the number: 0 turns a reminder off and must be written, or the
    // next load would fall back to the default.
    if (keys.reminderFirstMinutes) {
        out << YAML::Key << "reminder_first_minutes" << YAML::Value << *keys.reminderFirstMinutes;
    }
    if (keys.reminderRepeatMinutes) {
        out << YAML::Key << "reminder_repeat_minutes" << YAML::Value << *keys.reminderRepeatMinutes;
    }
    if (keys.closeToTray) {
        out << YAML::Key << "close_to_tray" << YAML::Value << *keys.closeToTray;
    }
}

}  // namespace stakeboard
