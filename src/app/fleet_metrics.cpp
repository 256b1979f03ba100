/*
 * Turns the registry into Prometheus text in two steps: the figures are copied under the registry
 * lock, then formatted from the copy with the lock released. Totals are written first, then the
 * families with one sample per peer. Those families share one list of label sets, built once and
 * matched to the peers by index, so neither list may be reordered between them. Group and peer
 * names reach the text only through the escaping function.
 */
#include "app/fleet_metrics.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>

#include "core/notice_settings.h"
#include "core/registry.h"
#include "core/utils/amount.h"
#include "core/utils/text.h"

namespace stakeboard::app {

namespace {

// Must be called once per family, just before its samples. The text format wants the lines of a
// family together, which is why the peers are walked once for each family instead of writing all
// figures of one peer at a time.
void family(std::string& body, std::string_view name, std::string_view help) {
    fmt::format_to(std::back_inserter(body), "# HELP {0} {1}\n# TYPE {0} gauge\n", name, help);
}

// Writes a family with a single sample and no labels. The value may be a number or text already
// formatted, as the balance is.
template <typename Value>
void total(std::string& body, std::string_view name, std::string_view help, Value value) {
    family(body, name, help);
    fmt::format_to(std::back_inserter(body), "{} {}\n", name, value);
}

// The label set of every peer, written once and reused by each family.
std::vector<std::string> peerLabels(const std::vector<PeerFigures>& peers) {
    std::unordered_map<std::string, size_t> seen;  // group NUL name; a NUL inside a name only raises an ordinal
    seen.reserve(peers.size());
    std::vector<std::string> labels;
    labels.reserve(peers.size());
    for (const PeerFigures& peer : peers) {
        // The NUL keeps the two parts apart: without it group "a" with peer "bc" and group "ab"
        // with peer "c" would share a key.
        std::string key = peer.group;
        key += '\0';
        key += peer.name;
        // A new key starts at 0 and the old value is taken before the increment, so two peers
        // "node" in group "eu" get ordinals 0 and 1. Without the ordinal they would be the same
        // series twice on one page.
        const size_t ordinal = seen[std::move(key)]++;
        labels.push_back(fmt::format("{{group=\"{}\",peer=\"{}\",ordinal=\"{}\"}}", EscapeLabelValue(peer.group),
                                     EscapeLabelValue(peer.name), ordinal));
    }
    return labels;
}

// `labels[i]` belongs to `peers[i]`, so both must have the same length and order. `get` may return
// a number or formatted text.
template <typename Get>
void perPeer(std::string& body, const std::vector<PeerFigures>& peers, const std::vector<std::string>& labels,
             std::string_view name, std::string_view help, Get get) {
    family(body, name, help);
    for (size_t i = 0; i < peers.size(); ++i) {
        fmt::format_to(std::back_inserter(body), "{}{} {}\n", name, labels[i], get(peers[i]));
    }
}

// Sample values must be numbers, and fmt would write a bool as "true" or "false".
int flag(bool value) {
    return value ? 1 : 0;
}

// The length of the well-formed UTF-8 sequence `text` starts with, or 0 when it starts with a bad byte
// (a stray continuation, an overlong form, a surrogate, a code point past U+10FFFF, a cut-off sequence).
size_t utf8Length(std::string_view text) {
    // char may be signed, and then bytes from 0x80 up would compare as negative. `text` must not
    // be empty, since byte 0 is read at once.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    size_t length = 0;
    unsigned char low = 0x80;  // the range the second byte must fall in
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After 0xE0 a second byte below 0xA0 would be an overlong form; after 0xED one above 0x9F
        // would be a surrogate, as in ED A0 80 for U+D800.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // After 0xF0 a second byte below 0x90 would be overlong; after 0xF4 one above 0x8F would
        // pass the last code point, as F4 90 80 80 would give U+110000.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size is tested first so that byte 1 is not read past the end. E2 82, cut off before its
    // third byte, gives 0 here.
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    // Only the second byte has a range that depends on the lead; later ones take any continuation
    // byte.
    for (size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

}  // namespace

// Uses one `now` for all peers, so a silence that ends during the pass cannot count for some peers
// of a group and not for others.
FleetFigures ReadFleetFigures(int64_t now) {
    FleetFigures fleet;
    MutexLock lock(registryLock);
    fleet.groups = nodeManagement.PeerGroup.size();
    // The groups with a silence or a floor, by name: a fleet may give each peer a group of its own.
    std::unordered_map<std::string_view, const Group*> noted;
    // The map's keys and pointers refer to the registry's own groups, so it may be used only while
    // the lock is held. If two noted groups share a name, try_emplace keeps the first.
    for (const auto& group : nodeManagement.PeerGroup) {
        if (group && (group->Silenced || group->BalanceFloor)) {
            noted.try_emplace(group->Name, group.get());
        }
    }
    fleet.peers.reserve(nodeManagement.PeerList.size());
    for (const auto& peer : nodeManagement.PeerList) {
        const PeerData& data = *peer->PeerData;
        // A peer whose group is not in the map gets a null group, which below means no group
        // silence and no floor. With no noted groups at all the lookup is skipped.
        const auto found = noted.empty() ? noted.end() : noted.find(peer->Group);
        const Group* group = found == noted.end() ? nullptr : found->second;
        const bool silenced = (peer->Silenced && SilenceHolds(*peer->Silenced, now)) ||
                              (group != nullptr && group->Silenced && SilenceHolds(*group->Silenced, now));
        // The values are matched to PeerFigures by position. Swapping two neighbours of the same
        // type, such as online and stalled, would compile and report wrong figures.
        fleet.peers.push_back(PeerFigures{peer->Group, peer->Name, peer->Actived, data.Online, data.Stalled,
                                          data.BlockHeight, data.HighestBlock, peer->POSTUsedTime, data.TotalBalance,
                                          data.UpdatedAt, silenced,
                                          group != nullptr ? group->BalanceFloor : std::nullopt});
    }
    return fleet;
}

FleetFigures ReadFleetFigures() {
    return ReadFleetFigures(NowUnixSeconds());
}

// Walks the text by whole characters, so multi-byte sequences are copied intact and only the three
// special characters and bad bytes change. A name such as a"b comes out as a\"b.
std::string EscapeLabelValue(std::string_view value) {
    std::string escaped;
    escaped.reserve(value.size());
    size_t i = 0;
    while (i < value.size()) {
        const char c = value[i];
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '"':
            escaped += "\\\"";
            break;
        case '\n':
            escaped += "\\n";
            break;
        default: {
            const size_t length = utf8Length(value.substr(i));
            if (length == 0) {
                escaped += "\uFFFD";  // a scraper refuses the whole page over one bad byte
                ++i;
                // Moves on by one byte only, so good characters after a bad byte survive: FF
                // followed by "ab" gives U+FFFD and "ab". This `continue` goes to the outer loop
                // and skips the shared step at its end.
                continue;
            }
            escaped.append(value.substr(i, length));
            i += length;
            continue;
        }
        }
        // Reached only after the three escapes, each of which used up one byte.
        ++i;
    }
    return escaped;
}

void AppendFleetMetrics(const FleetFigures& fleet, std::string& body) {
    const std::vector<PeerFigures>& peers = fleet.peers;
    size_t switchedOn = 0;
    size_t online = 0;
    size_t stalled = 0;
    size_t silenced = 0;
    size_t floored = 0;
    double balance = 0;
    for (const PeerFigures& peer : peers) {
        silenced += peer.silenced ? 1 : 0;
        // This tests whether a floor is set, not its amount, so a floor of 0 counts. The loop that
        // writes the floors uses the same test.
        floored += peer.balanceFloor ? 1 : 0;
        switchedOn += peer.switchedOn ? 1 : 0;
        online += peer.online ? 1 : 0;
        stalled += peer.stalled ? 1 : 0;
        balance += peer.balance;
    }
    total(body, "stakeboard_groups", "Groups in the registry.", fleet.groups);
    total(body, "stakeboard_peers", "Peers in the registry.", peers.size());
    total(body, "stakeboard_active_peers", "Peers switched on (being polled).", switchedOn);
    total(body, "stakeboard_online_peers", "Peers online at their last update.", online);
    total(body, "stakeboard_stalled_peers", "Peers switched on and online whose height stands still.", stalled);
    total(body, "stakeboard_silenced_peers", "Peers whose desktop notices are silenced (their own or their group's).",
          silenced);
    total(body, "stakeboard_balance_coins", "Sum of the peers' wallet balances, in coins.",
          utils::FormatFloat(balance));

    // Nine samples of about 90 bytes per peer, a tenth for those with a floor.
    body.reserve(body.size() + (peers.size() * 9 + floored) * 96);
    const std::vector<std::string> labels = peerLabels(peers);
    perPeer(body, peers, labels, "stakeboard_peer_switched_on", "1 when the peer is switched on (polled).",
            [](const PeerFigures& p) { return flag(p.switchedOn); });
    perPeer(body, peers, labels, "stakeboard_peer_online", "1 when the peer was online at its last update.",
            [](const PeerFigures& p) { return flag(p.online); });
    perPeer(body, peers, labels, "stakeboard_peer_stalled",
            "1 when the peer's height has not grown for 20 block times (at least 60 s).",
            [](const PeerFigures& p) { return flag(p.stalled); });
    perPeer(body, peers, labels, "stakeboard_peer_height", "Block height the peer last reported.",
            [](const PeerFigures& p) { return p.height; });
    perPeer(body, peers, labels, "stakeboard_peer_highest_block", "Highest block the peer last knew of.",
            [](const PeerFigures& p) { return p.highestBlock; });
    // Prometheus wants base units: the update's whole milliseconds as seconds (37 ms is 0.037).
    perPeer(body, peers, labels, "stakeboard_peer_latency_seconds", "Duration of the peer's last status update.",
            [](const PeerFigures& p) { return utils::FormatFloat(static_cast<double>(p.latencyMs) / 1000); });
    perPeer(body, peers, labels, "stakeboard_peer_balance_coins", "Balance of the peer's wallet, in coins.",
            [](const PeerFigures& p) { return utils::FormatFloat(p.balance); });
    // Milliseconds written as seconds without a float's rounding: 1765000000123 is 1765000000.123.
    perPeer(body, peers, labels, "stakeboard_peer_last_update_timestamp_seconds",
            "Unix time at which the peer's last status update finished with its chain state (0: not yet).",
            [](const PeerFigures& p) {
                // A negative time is raised to 0, because its quotient and remainder would both
                // carry a minus sign: -1500 would print as "-1.-500".
                const int64_t ms = std::max<int64_t>(0, p.updatedAtMs);
                // The padding keeps the place of the digits: 7 ms past the second is ".007", where
                // an unpadded 7 would read as 700 ms.
                return fmt::format("{}.{:03}", ms / 1000, ms % 1000);
            });
    perPeer(body, peers, labels, "stakeboard_peer_silenced",
            "1 while a silence of the peer or of its group holds (maintenance: inhibit its alerts).",
            [](const PeerFigures& p) { return flag(p.silenced); });
    // Only the peers of groups with a floor: no series is no floor.
    family(body, "stakeboard_peer_balance_floor_coins", "Balance floor of the peer's group, in coins.");
    // The HELP and TYPE lines are written even when no group has a floor; only the walk over the
    // peers is skipped.
    if (floored > 0) {
        for (size_t i = 0; i < peers.size(); ++i) {
            if (peers[i].balanceFloor) {
                // The floor is a whole number of base units, unlike the balance, which is a double
                // in coins; hence FormatUnits here and FormatFloat there.
                fmt::format_to(std::back_inserter(body), "stakeboard_peer_balance_floor_coins{} {}\n", labels[i],
                               utils::FormatUnits(*peers[i].balanceFloor));
            }
        }
    }
}

}  // namespace stakeboard::app
