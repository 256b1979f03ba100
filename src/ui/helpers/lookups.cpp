/*
 * Finds a peer's addresses, labels and name records by scanning lists from the front, so the first
 * match wins. A peer's data holds two lists: AddressNameListOut pairs labels with addresses, and
 * Addresses holds the full records; lookups by label or position go through the first to reach the
 * second. Null entries and a peer without data count as no match, and the record lookups then
 * return a placeholder instead of null.
 */
#include "ui/helpers/lookups.h"

#include "ui/models/registry_reads.h"

namespace stakeboard::ui {

std::shared_ptr<AddressInfo> PlaceholderAddress() {
    auto address = std::make_shared<AddressInfo>();
    address->Address = "unkown";
    return address;
}

// Skipped entries shift the rows: with A, B, C and B excluded, C is row 1 here, while
// getAddressInfoByIndex(peer, 1) still means B.
QStringList getAddrTextStrs(const Peer& peer, const std::string& excluded) {
    QStringList labels;
    if (!peer.PeerData) {
        return labels;
    }
    for (const auto& entry : peer.PeerData->AddressNameListOut) {
        if (!entry || (!excluded.empty() && entry->Address == excluded)) {
            continue;
        }
        labels.push_back(QString::fromStdString(entry->Label));
    }
    return labels;
}

std::string getAddressByAddressNameOut(const std::string& label, const Peer& peer) {
    if (peer.PeerData) {
        for (const auto& entry : peer.PeerData->AddressNameListOut) {
            if (entry && entry->Label == label) {
                return entry->Address;
            }
        }
    }
    return label;
}

// A match is the peer's own record, shared with the caller, so a change made through it shows in
// the peer; the placeholder is a new object each time.
std::shared_ptr<AddressInfo> getAddressInfo(const Peer& peer, const std::string& address) {
    if (peer.PeerData) {
        for (const auto& info : peer.PeerData->Addresses) {
            if (info && info->Address == address) {
                return info;
            }
        }
    }
    return PlaceholderAddress();
}

// Negative positions, such as the -1 of a Qt combo box with no selection, are refused before the
// cast to size_t.
std::shared_ptr<AddressInfo> getAddressInfoByIndex(const Peer& peer, int position) {
    if (!peer.PeerData || position < 0 || static_cast<size_t>(position) >= peer.PeerData->AddressNameListOut.size()) {
        return PlaceholderAddress();
    }
    const auto& entry = peer.PeerData->AddressNameListOut[static_cast<size_t>(position)];
    return entry ? getAddressInfo(peer, entry->Address) : PlaceholderAddress();
}

std::shared_ptr<AddressInfo> getAddressInfoByLabel(const Peer& peer, const std::string& label) {
    if (peer.PeerData) {
        for (const auto& entry : peer.PeerData->AddressNameListOut) {
            if (entry && entry->Label == label) {
                return getAddressInfo(peer, entry->Address);
            }
        }
    }
    return PlaceholderAddress();
}

// An entry whose label is empty gives the same result as no entry.
std::string getLabelOfAddress(const Peer& peer, const std::string& address) {
    if (peer.PeerData) {
        for (const auto& entry : peer.PeerData->AddressNameListOut) {
            if (entry && entry->Address == address) {
                return entry->Label;
            }
        }
    }
    return std::string();
}

QStringList getNamesTextStrs(const std::vector<rpc::Nameinfo>& names) {
    QStringList texts;
    for (const rpc::Nameinfo& name : names) {
        texts.push_back(QString::fromStdString(name.Name));
    }
    return texts;
}

rpc::Nameinfo getNameinfoWithName(const std::string& name, const std::vector<rpc::Nameinfo>& names) {
    for (const rpc::Nameinfo& info : names) {
        if (info.Name == name) {
            return info;
        }
    }
    return {};
}

std::map<std::string, int> groupPeelCount() {
    return GroupPeerCounts();
}

}  // namespace stakeboard::ui
