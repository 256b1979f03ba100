#include "ui/models/peer_model.h"

#include <algorithm>

#include "core/registry.h"
#include "ui/helpers/lookups.h"
#include "ui/models/fleet_model.h"

namespace stakeboard::ui {

PeerModel::PeerModel(FleetModel* fleet, std::shared_ptr<Peer> peer, QObject* parent)
    : QObject(parent), fleet_(fleet), peer_(std::move(peer)) {
    snapshot_.PeerData = std::make_shared<PeerData>();
    reload();
    adoptDefault();
    if (fleet_ != nullptr) {
        fleet_->attach(this);
    }
}

PeerModel::~PeerModel() {
    if (fleet_ != nullptr) {
        fleet_->detach(this);
    }
}

void PeerModel::readLocked() {
    if (!peer_) {
        return;
    }
    // Everything but the live data is copied as it is; the live data gets a copy of its own, so that the
    // poller's later writes cannot reach the snapshot.
    std::shared_ptr<PeerData> data = snapshot_.PeerData;
    snapshot_ = *peer_;
    *data = peer_->PeerData ? *peer_->PeerData : PeerData{};
    snapshot_.PeerData = std::move(data);
    fresh_ = true;
}

void PeerModel::reload() {
    {
        MutexLock lock(registryLock);
        readLocked();
    }
    // The choice keeps its address; its figures follow the node's newest list.
    if (hasChoice()) {
        chosen_ = *getAddressInfo(snapshot_, chosen_.Address);
    }
}

// The visit starts where the peer's default address stands: the address itself, with the figures the node
// lists for it now, or the placeholder when the node lists it no more (the next tick then chooses afresh).
void PeerModel::adoptDefault() {
    const std::shared_ptr<AddressInfo>& stored = data().DefaultAddress;
    if (!stored || stored->Address.empty()) {
        return;
    }
    const auto& addresses = data().Addresses;
    const auto listed = std::find_if(addresses.begin(), addresses.end(), [&stored](const auto& address) {
        return address && address->Address == stored->Address;
    });
    if (listed != addresses.end()) {
        chosen_ = **listed;
        return;
    }
    chosen_ = *PlaceholderAddress();
    lost_ = true;
}

void PeerModel::publish() {
    if (!fresh_) {
        return;
    }
    fresh_ = false;
    const std::string before = chosen_.Address;
    resolveChoice();
    storeChoice();
    // The choice first: a page rebuilds what depends on it before it shows the new figures.
    if (chosen_.Address != before) {
        emit chosenChanged();
    }
    emit changed();
}

void PeerModel::resolveChoice() {
    const auto& addresses = data().Addresses;
    if (hasChoice()) {
        const auto listed = std::find_if(addresses.begin(), addresses.end(), [this](const auto& address) {
            return address && address->Address == chosen_.Address;
        });
        if (listed != addresses.end()) {
            chosen_ = **listed;  // the same address with the node's newest figures, wherever it now stands
            return;
        }
        if (!lost_) {
            // The chosen address is gone: no other takes its place by position. For one tick the choice is
            // the lookups' placeholder, and the page shows no address.
            chosen_ = *PlaceholderAddress();
            lost_ = true;
            return;
        }
    }
    // No choice yet, or the one lost a tick ago: the first address the node lists, once the peer is on.
    if (snapshot_.Actived && !addresses.empty() && addresses.front()) {
        chosen_ = *addresses.front();
        lost_ = false;
    }
}

// The peer's default address follows the choice (the node's own record when it lists the address), so the
// next visit starts from it. Nothing is written before a choice: the poller's first choice stays.
void PeerModel::storeChoice() {
    if (!peer_ || !hasChoice()) {
        return;
    }
    const auto& addresses = data().Addresses;
    const auto listed = std::find_if(addresses.begin(), addresses.end(), [this](const auto& address) {
        return address && address->Address == chosen_.Address;
    });
    std::shared_ptr<AddressInfo> record = listed != addresses.end() ? *listed : std::make_shared<AddressInfo>(chosen_);
    MutexLock lock(registryLock);
    if (peer_->PeerData) {
        peer_->PeerData->DefaultAddress = std::move(record);
    }
}

void PeerModel::chooseLabel(const QString& label) {
    // The label is looked up in the peer's list as it stands now, not as of the last tick.
    reload();
    chosen_ = *getAddressInfoByLabel(snapshot_, label.toStdString());
    lost_ = false;
    storeChoice();
}

QStringList PeerModel::addressLabels() const {
    return getAddrTextStrs(snapshot_, std::string());
}

QStringList PeerModel::otherAddressLabels() const {
    return getAddrTextStrs(snapshot_, chosen_.Address);
}

QString PeerModel::chosenLabel() const {
    return QString::fromStdString(getLabelOfAddress(snapshot_, chosen_.Address));
}

}  // namespace stakeboard::ui
