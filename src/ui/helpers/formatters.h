#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <chrono>
#include <optional>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/records.h"
#include "ui/models/role.h"

// Display texts and colours of a peer's live data. Callers hold the registry lock while they call these
// and release it before touching widgets.
namespace stakeboard::ui {

namespace colours {
inline const QColor Green{139, 195, 74};
inline const QColor Yellow{255, 235, 59};
inline const QColor Orange{255, 152, 0};
inline const QColor Red{244, 67, 54};
inline const QColor Gray{158, 158, 158};
inline const QColor Blue{41, 111, 246};
inline const QColor Crimson{244, 21, 73};
inline const QColor Brown{150, 74, 39};
}  // namespace colours

struct ColouredText {
    QString text;
    QColor colour;
    bool operator==(const ColouredText&) const = default;
};

// An amount in coins as the shortest plain decimal ("2.5", "0", "100").
QString AmountText(double coins);
// An amount in base units as the exact shortest decimal of coins ("2.5", "0.00000001").
QString UnitsText(uint64_t units);

// A group's name as the window shows it: the console's own default group in the window's language, any other
// name as typed.
QString GroupNameText(const std::string& name);

// Role code → "见证人", "社区节点", "轻节点", or "普通地址" for 4 and every unknown code.
QString peerTypeStr(int64_t peerType);
// The same for a role decided already: "普通地址" for Ordinary and None.
QString RoleText(Role role);

// Height ≠ 0 and height ≤ highest ≤ height + 10: the blue state of the height of a switched-on peer.
bool HeightInStep(const PeerData& data);
bool HeightInStep(uint64_t height, uint64_t highest);

// Block height, blue while in step with the highest block (height ≠ 0 and height ≤ highest ≤ height + 10),
// red otherwise; the foreground colour for an inactive peer.
ColouredText getBlockHeightTextStr(const Peer& peer);
// Highest block, green when known, crimson when 0; the foreground colour for an inactive peer.
ColouredText getHighestBlockTextStr(const Peer& peer);
// Round-trip time "%5dms" coloured by range; "连接中..." in red for an active peer that is offline; the empty
// text in gray for an inactive peer or a time of 0.
ColouredText NetworkTextStr(int64_t usedMs, bool actived, bool online);
// The roles held among `addresses`: " 见证人", " 社区节点(2)", … in the order witness, community, light.
QString roleText(const std::vector<std::shared_ptr<AddressInfo>>& addresses);
// The same from the counts of witness, community node and light node addresses.
QString roleCountText(const RoleCounts& counts);
// Block height and highest block of a peer as plain values (see the two above).
ColouredText BlockHeightText(uint64_t height, uint64_t highest, bool actived);
ColouredText HighestBlockText(uint64_t highest, bool actived);

// The figures of the address the detail page works with (`chosen`); the stake by its role, from the
// thresholds the node reports (`data`).
QString getBalanceTextStr(const AddressInfo& chosen);
QString getBalanceFrozenTextStr(const AddressInfo& chosen);
QString getBalanceLockupTextStr(const AddressInfo& chosen);
QString getBalanceDepositTextStr(const PeerData& data, const AddressInfo& chosen);
QString getMasterAddrStr(const AddressInfo& chosen);
QString getSelectedPeerTextStr(const Peer& peer);
QString getSelectedPeerGroupTextStr(const Peer& peer);
QString getSelectedPeerAddrTextStr(const Peer& peer);

struct DomainExpiration {
    // None when the expiry lies past what the clock can show (beyond about ±292 years from 1970).
    std::optional<std::chrono::system_clock::time_point> expiry;
    bool expired = false;
};

// When a name registered at `nameHeight` for `validity` blocks runs out, seen from `highestBlock` with blocks
// `blockTimeNs` apart (counted in whole seconds). Worked out without overflow: any heights and validity
// give the true expiry, or none when no date can show it.
DomainExpiration calculateDomainExpirationTime(uint64_t highestBlock, uint64_t validity, uint64_t nameHeight,
                                               uint64_t blockTimeNs);
DomainExpiration calculateDomainExpirationTime(uint64_t highestBlock, uint64_t validity, uint64_t nameHeight,
                                               uint64_t blockTimeNs, std::chrono::system_clock::time_point now);
// Local time as "2025/01/09 09:43:19"; "—" for an expiry no date can show.
QString FormatExpirationTime(std::optional<std::chrono::system_clock::time_point> when);

}  // namespace stakeboard::ui
