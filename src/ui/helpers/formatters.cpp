#include "ui/helpers/formatters.h"

#include <QDateTime>

#include <array>

#include "core/utils/text.h"
#include "ui/custom_theme.h"

namespace stakeboard::ui {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

const AddressInfo& defaultAddress(const Peer& peer) {
    static const AddressInfo blank;
    if (!peer.PeerData || !peer.PeerData->DefaultAddress) {
        return blank;
    }
    return *peer.PeerData->DefaultAddress;
}

const PeerData& peerData(const Peer& peer) {
    static const PeerData blank;
    return peer.PeerData ? *peer.PeerData : blank;
}

}  // namespace

QString AmountText(double coins) {
    return qs(utils::FormatFloat(coins));
}

QString peerTypeStr(int64_t peerType) {
    switch (peerType) {
    case 1:
        return QStringLiteral("见证人");
    case 2:
        return QStringLiteral("社区节点");
    case 3:
        return QStringLiteral("轻节点");
    default:
        return QStringLiteral("普通地址");
    }
}

ColouredText getBlockHeightTextStr(const Peer& peer) {
    const PeerData& data = peerData(peer);
    const QString text = QString::number(data.BlockHeight);
    if (!peer.Actived) {
        return {text, ForegroundColor()};
    }
    return {text, HeightInStep(data) ? colours::Blue : colours::Red};
}

bool HeightInStep(const PeerData& data) {
    const uint64_t height = data.BlockHeight;
    const uint64_t highest = data.HighestBlock;
    // height + 10 cannot wrap in practice, but compare without adding to stay exact at the top of the range.
    return height != 0 && height <= highest && highest - height <= 10;
}

ColouredText getHighestBlockTextStr(const Peer& peer) {
    const PeerData& data = peerData(peer);
    const QString text = QString::number(data.HighestBlock);
    if (!peer.Actived) {
        return {text, ForegroundColor()};
    }
    return {text, data.HighestBlock != 0 ? colours::Green : colours::Crimson};
}

ColouredText NetworkTextStr(int64_t usedMs, bool actived, bool online) {
    if (!actived) {
        return {QString(), colours::Gray};
    }
    if (!online) {
        return {QStringLiteral("连接中..."), colours::Red};
    }
    if (usedMs == 0) {
        return {QString(), colours::Gray};
    }
    const QString text = QStringLiteral("%1ms").arg(usedMs, 5);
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
    std::array<int, 4> counts{};
    for (const auto& address : addresses) {
        if (address && address->PeerType >= 1 && address->PeerType <= 3) {
            ++counts[static_cast<size_t>(address->PeerType)];
        }
    }
    QString text;
    for (int code = 1; code <= 3; ++code) {
        const int count = counts[static_cast<size_t>(code)];
        if (count == 1) {
            text += QStringLiteral(" %1").arg(peerTypeStr(code));
        } else if (count > 1) {
            text += QStringLiteral(" %1(%2)").arg(peerTypeStr(code), QString::number(count));
        }
    }
    return text;
}

QString getBalanceTextStr(const Peer& peer) {
    return QStringLiteral("可用余额: ") + AmountText(defaultAddress(peer).Balance);
}

// The frozen balance is shown as the lock-up amount and the lock-up balance as the frozen amount, as the
// node's wallet names them.
QString getBalanceFrozenTextStr(const Peer& peer) {
    return QStringLiteral("锁仓金额: ") + AmountText(defaultAddress(peer).BalanceFrozen);
}

QString getBalanceLockupTextStr(const Peer& peer) {
    return QStringLiteral("冻结金额: ") + AmountText(defaultAddress(peer).BalanceLockup);
}

QString getBalanceDepositTextStr(const Peer& peer) {
    const PeerData& data = peerData(peer);
    switch (defaultAddress(peer).PeerType) {
    case 1:
        return QStringLiteral("质押金额: ") + AmountText(data.WitnessPeerMiningDeposit);
    case 2:
        return QStringLiteral("质押金额: ") + AmountText(data.CommunityPeerMiningDeposit);
    case 3:
        return QStringLiteral("质押金额: ") + AmountText(data.LightPeerMiningDeposit);
    default:
        return QStringLiteral("质押金额: 0");
    }
}

QString getMasterAddrStr(const Peer& peer) {
    return QStringLiteral("所属主地址: ") + qs(defaultAddress(peer).MainAddrCoin);
}

QString getSelectedPeerTextStr(const Peer& peer) {
    return QStringLiteral("节点: ") + qs(peer.Name);
}

QString getSelectedPeerGroupTextStr(const Peer& peer) {
    return QStringLiteral("分组: ") + qs(peer.Group);
}

QString getSelectedPeerAddrTextStr(const Peer& peer) {
    return QStringLiteral("地址: ") + qs(peer.Endpoint);
}

DomainExpiration calculateDomainExpirationTime(uint64_t highestBlock, uint64_t validity, uint64_t nameHeight,
                                               uint64_t blockTimeNs) {
    return calculateDomainExpirationTime(highestBlock, validity, nameHeight, blockTimeNs,
                                         std::chrono::system_clock::now());
}

DomainExpiration calculateDomainExpirationTime(uint64_t highestBlock, uint64_t validity, uint64_t nameHeight,
                                               uint64_t blockTimeNs, std::chrono::system_clock::time_point now) {
    constexpr uint64_t nanosPerSecond = 1'000'000'000;
    const uint64_t seconds = blockTimeNs / nanosPerSecond;
    // Signed 64-bit nanoseconds with two's-complement wrap-around, so a height below the highest block
    // moves the expiry back.
    const uint64_t secondNanos = seconds * nanosPerSecond;
    const uint64_t offset = (nameHeight - highestBlock) * secondNanos + validity * secondNanos;
    const auto shift = std::chrono::nanoseconds(static_cast<int64_t>(offset));
    const auto expiry = now + std::chrono::duration_cast<std::chrono::system_clock::duration>(shift);
    return {expiry, expiry < now};
}

QString FormatExpirationTime(std::chrono::system_clock::time_point when) {
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(millis).toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

}  // namespace stakeboard::ui
