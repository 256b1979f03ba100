/*
 * Turns peer records, roles, heights, round-trip times, amounts and expiry dates into the strings
 * and colours the window shows. The height functions that take a Peer pull plain numbers out of
 * its data and pass them to overloads that pick text and colour, so both routes agree. Roles pass
 * from code to Role to translated name, and the role summary and the deposit line build on the
 * same mapping. Expiry takes two calls: one computes a time point, the other prints it in local
 * time. No results are kept between calls.
 */
#include "ui/helpers/formatters.h"

#include <QCoreApplication>
#include <QDateTime>

#include <array>

#include "core/records.h"
#include "core/utils/amount.h"
#include "core/utils/text.h"
#include "ui/custom_theme.h"
#include "ui/helpers/outside_text.h"

namespace stakeboard::ui {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// The result is a reference into the peer's own data or to one blank record that lives as long as
// the program, so callers need no null check but must not keep it after the peer's data is
// replaced.
const PeerData& peerData(const Peer& peer) {
    static const PeerData blank;
    return peer.PeerData ? *peer.PeerData : blank;
}

}  // namespace

QString AmountText(double coins) {
    return qs(utils::FormatFloat(coins));
}

QString UnitsText(uint64_t units) {
    return qs(utils::FormatUnits(units));
}

QString GroupNameText(const std::string& name) {
    if (name == DefaultGroupName) {
        return QCoreApplication::translate("Formatters", "默认分组");
    }
    return qs(name);
}

QString peerTypeStr(int64_t peerType) {
    return RoleText(RoleFromCode(peerType));
}

QString RoleText(Role role) {
    switch (role) {
    case Role::Witness:
        return QCoreApplication::translate("Formatters", "见证人");
    case Role::Community:
        return QCoreApplication::translate("Formatters", "社区节点");
    case Role::Light:
        return QCoreApplication::translate("Formatters", "轻节点");
    // With no default label, the compiler can point out a new Role that has no case here. Values
    // that match no case still reach the ordinary text below.
    case Role::Ordinary:
    case Role::None:
        break;
    }
    return QCoreApplication::translate("Formatters", "普通地址");
}

ColouredText getBlockHeightTextStr(const Peer& peer) {
    const PeerData& data = peerData(peer);
    return BlockHeightText(data.BlockHeight, data.HighestBlock, peer.Actived);
}

ColouredText BlockHeightText(uint64_t height, uint64_t highest, bool actived) {
    const QString text = QString::number(height);
    if (!actived) {
        return {text, ForegroundColor()};
    }
    return {text, HeightInStep(height, highest) ? colours::Blue : colours::Red};
}

bool HeightInStep(const PeerData& data) {
    return HeightInStep(data.BlockHeight, data.HighestBlock);
}

// The order of the tests matters: height <= highest comes first so that the unsigned subtraction
// cannot wrap. With highest 100, heights 90 to 100 are in step, while 89 (11 behind) and 101
// (ahead) are not.
bool HeightInStep(uint64_t height, uint64_t highest) {
    // height + 10 cannot wrap in practice, but compare without adding to stay exact at the top of the range.
    return height != 0 && height <= highest && highest - height <= 10;
}

ColouredText getHighestBlockTextStr(const Peer& peer) {
    return HighestBlockText(peerData(peer).HighestBlock, peer.Actived);
}

ColouredText HighestBlockText(uint64_t highest, bool actived) {
    const QString text = QString::number(highest);
    if (!actived) {
        return {text, ForegroundColor()};
    }
    return {text, highest != 0 ? colours::Green : colours::Crimson};
}

// The states are tested from strongest to weakest: an inactive peer shows nothing even when
// online, and an offline one shows the connecting text whatever its last time was. Only then does
// the time count: 50 is green, 51 and 200 yellow, 201 and 1000 orange, 1001 red.
ColouredText NetworkTextStr(int64_t usedMs, bool actived, bool online) {
    if (!actived) {
        return {QString(), colours::Gray};
    }
    if (!online) {
        return {QCoreApplication::translate("Formatters", "连接中..."), colours::Red};
    }
    if (usedMs == 0) {
        return {QString(), colours::Gray};
    }
    // The number is padded on the left to five characters, so 42 gives three spaces and "42ms";
    // longer numbers are not cut.
    const QString text = QStringLiteral("%1ms").arg(usedMs, 5);
    // Negative times must be caught here, before the <= 50 test, or -1 would come out green.
    if (usedMs < 0 || usedMs > 1000) {
        return {text, colours::Red};
    }
    if (usedMs <= 50) {
        return {text, colours::Green};
    }
    if (usedMs <= 200) {
        return {text, colours::Yellow};
    }
    return {text, colours::Orange};
}

QString roleText(const std::vector<std::shared_ptr<AddressInfo>>& addresses) {
    return roleCountText(CountRoles(addresses));
}

// The index ties the two arrays together: counts[place] belongs to CountedRoles[place], so their
// orders must change together. Each part brings its own leading space, so counts of 1, 0, 2 give "
// 见证人 轻节点(2)" and all zeros give an empty text.
QString roleCountText(const RoleCounts& counts) {
    QString text;
    for (size_t place = 0; place < CountedRoles.size(); ++place) {
        const int count = counts[place];
        if (count == 1) {
            text += QStringLiteral(" %1").arg(RoleText(CountedRoles[place]));
        } else if (count > 1) {
            // Both arguments go in with one arg() call, so a percent sign in a translated role
            // name is not taken for a placeholder.
            text += QStringLiteral(" %1(%2)").arg(RoleText(CountedRoles[place]), QString::number(count));
        }
    }
    return text;
}

QString getBalanceTextStr(const AddressInfo& chosen) {
    return QCoreApplication::translate("Formatters", "可用余额: %1").arg(AmountText(chosen.Balance));
}

// The frozen balance is shown as the lock-up amount and the lock-up balance as the frozen amount, as the
// node's wallet names them.
QString getBalanceFrozenTextStr(const AddressInfo& chosen) {
    return QCoreApplication::translate("Formatters", "锁仓金额: %1").arg(AmountText(chosen.BalanceFrozen));
}

QString getBalanceLockupTextStr(const AddressInfo& chosen) {
    return QCoreApplication::translate("Formatters", "冻结金额: %1").arg(AmountText(chosen.BalanceLockup));
}

// The address supplies only the role; the figure is the deposit the peer's data gives for that
// role, in base units, hence UnitsText rather than the AmountText used for balances. An address
// without a counted role shows 0.
QString getBalanceDepositTextStr(const PeerData& data, const AddressInfo& chosen) {
    QString amount = QStringLiteral("0");
    switch (RoleFromCode(chosen.PeerType)) {
    case Role::Witness:
        amount = UnitsText(data.WitnessPeerMiningDeposit);
        break;
    case Role::Community:
        amount = UnitsText(data.CommunityPeerMiningDeposit);
        break;
    case Role::Light:
        amount = UnitsText(data.LightPeerMiningDeposit);
        break;
    case Role::Ordinary:
    case Role::None:
        break;
    }
    return QCoreApplication::translate("Formatters", "质押金额: %1").arg(amount);
}

QString getMasterAddrStr(const AddressInfo& chosen) {
    return QCoreApplication::translate("Formatters", "所属主地址: %1").arg(NodeLabelText(chosen.MainAddrCoin));
}

QString getSelectedPeerTextStr(const Peer& peer) {
    return QCoreApplication::translate("Formatters", "节点: %1").arg(qs(peer.Name));
}

QString getSelectedPeerGroupTextStr(const Peer& peer) {
    return QCoreApplication::translate("Formatters", "分组: %1").arg(GroupNameText(peer.Group));
}

QString getSelectedPeerAddrTextStr(const Peer& peer) {
    return QCoreApplication::translate("Formatters", "地址: %1").arg(qs(peer.Endpoint));
}

DomainExpiration calculateDomainExpirationTime(uint64_t highestBlock, uint64_t validity, uint64_t nameHeight,
                                               uint64_t blockTimeNs) {
    return calculateDomainExpirationTime(highestBlock, validity, nameHeight, blockTimeNs,
                                         std::chrono::system_clock::now());
}

DomainExpiration calculateDomainExpirationTime(uint64_t highestBlock, uint64_t validity, uint64_t nameHeight,
                                               uint64_t blockTimeNs, std::chrono::system_clock::time_point now) {
    __extension__ typedef __int128 Wide;  // 64-bit heights times whole seconds times 10^9 fit with room to spare
    constexpr Wide nanosPerSecond = 1'000'000'000;
    // The division drops fractions of a second before widening: 3'900'000'000 ns counts as 3 s per
    // block.
    const Wide seconds = static_cast<Wide>(blockTimeNs / 1'000'000'000);
    // A registration height below the highest block moves the expiry back.
    const Wide blocks = static_cast<Wide>(nameHeight) - static_cast<Wide>(highestBlock) + static_cast<Wide>(validity);
    // The heights were widened before subtracting, so the result can go negative. Name height
    // 1000, validity 500 and 10 s blocks give 300 blocks or +3000 s at highest block 1200, but
    // -100 blocks or -1000 s at 1600.
    const Wide offset = blocks * seconds * nanosPerSecond;
    const Wide nowNanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    const Wide expiry = nowNanos + offset;
    DomainExpiration result;
    // Taken from the offset, not from the date, so the flag is set even when no expiry can be
    // given. An offset of exactly 0 is not yet expired.
    result.expired = offset < 0;
    using Clock = std::chrono::system_clock;
    const Wide least =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::time_point::min().time_since_epoch()).count();
    const Wide most =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::time_point::max().time_since_epoch()).count();
    // The range check has to come before the cast to int64_t, which would otherwise cut a far date
    // down to a wrong one.
    if (expiry >= least && expiry <= most) {
        result.expiry = Clock::time_point(
            std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(static_cast<int64_t>(expiry))));
    }
    return result;
}

QString FormatExpirationTime(std::optional<std::chrono::system_clock::time_point> when) {
    if (!when) {
        return QStringLiteral("—");
    }
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(when->time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(millis).toLocalTime();
    return local.isValid() ? local.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) : QStringLiteral("—");
}

}  // namespace stakeboard::ui
