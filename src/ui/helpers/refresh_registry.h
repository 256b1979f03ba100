#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/helpers/atomic_value.h"
#include "ui/widgets/select.h"
#include "ui/widgets/text_object.h"

namespace stakeboard::ui {

// The widgets of one peer that the refresh loop keeps current. Every field may be absent; a field whose
// widget has been destroyed reads as absent too.
struct PeerRefreshObjects {
    QPointer<QLabel> PeerList_TotalBalance;
    QPointer<TextObject> PeerList_BlockHeight;
    QPointer<TextObject> PeerList_HighestBlock;
    QPointer<TextObject> PeerList_POSTUsedTime;
    QPointer<TextObject> PeerList_PeerRole;
    QPointer<TextObject> PeerList_Stalled;
    QPointer<Select> PeerInfo_AddressList;
    QPointer<TextObject> PeerInfo_BlockHeight;
    QPointer<TextObject> PeerInfo_HighestBlock;
    QPointer<TextObject> PeerInfo_AddressBalance;
    QPointer<TextObject> PeerInfo_AddressBalanceFrozen;
    QPointer<TextObject> PeerInfo_AddressBalanceLockup;
    QPointer<TextObject> PeerInfo_AddressType;
    QPointer<TextObject> PeerInfo_AddressDepositBalance;
    QPointer<TextObject> PeerInfo_MasterAddr;
    QPointer<SelectEntry> PeerInfo_AddressSelectEntry;
    // The detail page's wallet panels, whose shown thresholds follow the peer on every tick.
    std::vector<QPointer<QWidget>> PeerInfo_Panels;
};

// Peer index → the peer's registered widgets. Safe to use from several threads. Records are immutable once
// stored: a page that adds fields stores a new record (the old one's fields plus its own).
class PeerRefreshObjectRegistry {
public:
    using Record = std::shared_ptr<const PeerRefreshObjects>;

    void Store(const std::string& index, PeerRefreshObjects record);
    // The record under `index`, or null.
    Record Load(const std::string& index) const;
    void Delete(const std::string& index);
    // Stores the current record of `index` (or an empty one) after `change` has added its fields.
    void Extend(const std::string& index, const std::function<void(PeerRefreshObjects&)>& change);
    // Calls `visit` for every entry of a snapshot, in no fixed order, without holding the map's lock.
    void Range(const std::function<void(const std::string&, const Record&)>& visit) const;
    size_t Size() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Record> records_;
};

extern PeerRefreshObjectRegistry PeerRefreshObjectMap;

// The overview page's five value texts.
struct AllNetWorkRefreshObjects {
    QPointer<TextObject> L1_VornBalanceText;
    QPointer<TextObject> L1_WitnessNodeText;
    QPointer<TextObject> L1_CommunityNodeText;
    QPointer<TextObject> L1_LightNodeText;
    QPointer<TextObject> L1_PledgeTotalText;
};

// The overview page's current registration: empty until the page is first built, then replaced whole each
// time it is built.
extern AtomicValue<AllNetWorkRefreshObjects> AllNetWorkRefreshObjectsV;

}  // namespace stakeboard::ui
