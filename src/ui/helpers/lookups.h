#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/records.h"
#include "rpc/records.h"

// Lookups over a peer's addresses and over name lists. Callers hold the registry lock while they call the
// peer lookups.
namespace stakeboard::ui {

// The address the lookups give when they find none: "unkown", every other field zero or empty.
std::shared_ptr<AddressInfo> PlaceholderAddress();

// The address-picker labels of `peer`, in order, leaving out every entry for `excluded` ("" leaves none out).
QStringList getAddrTextStrs(const Peer& peer, const std::string& excluded);
// The address behind the first picker label equal to `label`; the label itself when none is.
std::string getAddressByAddressNameOut(const std::string& label, const Peer& peer);
// The first of the peer's addresses equal to `address`; the placeholder when none is.
std::shared_ptr<AddressInfo> getAddressInfo(const Peer& peer, const std::string& address);
// getAddressInfo of the picker entry at `position`; the placeholder outside the list.
std::shared_ptr<AddressInfo> getAddressInfoByIndex(const Peer& peer, int position);
// getAddressInfo of the first picker entry labelled `label`; the placeholder when no entry is.
std::shared_ptr<AddressInfo> getAddressInfoByLabel(const Peer& peer, const std::string& label);
// The picker label of `address` (the first entry for it); "" when the peer lists no such address.
std::string getLabelOfAddress(const Peer& peer, const std::string& address);
// The names of `names`, in order.
QStringList getNamesTextStrs(const std::vector<rpc::Nameinfo>& names);
// The first entry named `name`; an empty record when none is.
rpc::Nameinfo getNameinfoWithName(const std::string& name, const std::vector<rpc::Nameinfo>& names);

// Group name → number of peers in that group, counted over the registry's peer list (GroupPeerCounts of
// ui/models, which takes the registry lock).
std::map<std::string, int> groupPeelCount();

}  // namespace stakeboard::ui
