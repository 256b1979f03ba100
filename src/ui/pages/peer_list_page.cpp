#include "ui/pages/peer_list_page.h"

#include <QVBoxLayout>
#include <QWidget>

#include <mutex>

#include "core/registry.h"
#include "ui/helpers/formatters.h"
#include "ui/helpers/lookups.h"
#include "ui/pages/page_container.h"

namespace stakeboard::ui::peerui {

void PeelListPage(std::stop_token, QWidget*, PageContainer* container) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("peerListPage"));
    new QVBoxLayout(page);
    container->SetPage(page);
}

namespace {

void apply(const QPointer<TextObject>& widget, const ColouredText& value) {
    if (widget) {
        widget->setText(value.text);
        widget->setColour(value.colour);
    }
}

void apply(const QPointer<TextObject>& widget, const QString& text) {
    if (widget) {
        widget->setText(text);
    }
}

// What one refresh shows, copied under the registry lock.
struct PeerView {
    bool actived = false;
    ColouredText latency;
    ColouredText blockHeight;
    ColouredText highestBlock;
    QString totalBalance;
    QString roles;
    QStringList addressLabels;
};

struct AddressView {
    QString balance;
    QString frozen;
    QString lockup;
    QString type;
    QString deposit;
    QString master;
    QStringList otherLabels;
};

AddressView addressView(const Peer& peer) {
    AddressView view;
    view.balance = getBalanceTextStr(peer);
    view.frozen = getBalanceFrozenTextStr(peer);
    view.lockup = getBalanceLockupTextStr(peer);
    const auto& address = peer.PeerData->DefaultAddress;
    view.type = peerTypeStr(address ? address->PeerType : 0);
    view.deposit = getBalanceDepositTextStr(peer);
    view.master = getMasterAddrStr(peer);
    view.otherLabels = getAddrTextStrs(peer, address ? address->Address : std::string());
    return view;
}

}  // namespace

void RefreshUI(const std::string& index, const PeerRefreshObjectRegistry::Record& record) {
    if (!record) {
        return;
    }
    std::shared_ptr<Peer> peer;
    PeerView view;
    {
        std::lock_guard lock(registryLock);
        const auto found = nodeManagement.PeerMap.find(index);
        if (found == nodeManagement.PeerMap.end() || !found->second || !found->second->PeerData) {
            return;
        }
        peer = found->second;
        view.actived = peer->Actived;
        view.latency = NetworkTextStr(peer->POSTUsedTime, peer->Actived, peer->PeerData->Online);
        view.blockHeight = getBlockHeightTextStr(*peer);
        view.highestBlock = getHighestBlockTextStr(*peer);
        view.totalBalance = AmountText(peer->PeerData->TotalBalance);
        view.roles = roleText(peer->PeerData->Addresses);
        view.addressLabels = getAddrTextStrs(*peer, std::string());
    }

    apply(record->PeerList_POSTUsedTime, view.latency);
    apply(record->PeerList_BlockHeight, view.blockHeight);
    apply(record->PeerInfo_BlockHeight, view.blockHeight);
    apply(record->PeerList_HighestBlock, view.highestBlock);
    apply(record->PeerInfo_HighestBlock, view.highestBlock);
    if (!view.actived) {
        return;
    }
    if (record->PeerList_TotalBalance && record->PeerList_TotalBalance->text() != view.totalBalance) {
        record->PeerList_TotalBalance->setText(view.totalBalance);
    }
    apply(record->PeerList_PeerRole, view.roles);

    if (const QPointer<Select>& select = record->PeerInfo_AddressList) {
        const int position = select->selectedIndex();
        if (position < 0) {
            select->setOptions(view.addressLabels);
            if (!view.addressLabels.isEmpty()) {
                // Runs the select's change handler, which takes the registry lock itself.
                select->setSelected(view.addressLabels.front());
            }
        } else {
            {
                std::lock_guard lock(registryLock);
                peer->PeerData->DefaultAddress = getAddressInfoByIndex(*peer, position);
            }
            select->setOptions(view.addressLabels);
        }
    }

    const bool detailShown = record->PeerInfo_AddressBalance || record->PeerInfo_AddressBalanceFrozen ||
                             record->PeerInfo_AddressBalanceLockup || record->PeerInfo_AddressType ||
                             record->PeerInfo_AddressDepositBalance || record->PeerInfo_MasterAddr ||
                             record->PeerInfo_AddressSelectEntry;
    if (!detailShown) {
        return;
    }
    AddressView address;
    {
        std::lock_guard lock(registryLock);
        if (!peer->PeerData) {
            return;
        }
        address = addressView(*peer);
    }
    apply(record->PeerInfo_AddressBalance, address.balance);
    apply(record->PeerInfo_AddressBalanceFrozen, address.frozen);
    apply(record->PeerInfo_AddressBalanceLockup, address.lockup);
    apply(record->PeerInfo_AddressType, address.type);
    apply(record->PeerInfo_AddressDepositBalance, address.deposit);
    apply(record->PeerInfo_MasterAddr, address.master);
    if (record->PeerInfo_AddressSelectEntry) {
        record->PeerInfo_AddressSelectEntry->setOptions(address.otherLabels);
    }
}

}  // namespace stakeboard::ui::peerui
