#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/error.h"

// The registry's records. Everything here is guarded by the registry lock (core/registry.h); records
// are shared so that pages and in-flight status updates may keep one alive after the registry let go.
namespace stakeboard {

// The group every registry has; it cannot be deleted.
inline constexpr std::string_view DefaultGroupName = "默认分组";

// One wallet address of a peer, as its node lists it.
struct AddressInfo {
    int64_t Index = 0;
    std::string Name;
    std::string MainAddrCoin;
    std::string Address;
    double Balance = 0;
    double BalanceFrozen = 0;
    double BalanceLockup = 0;
    int64_t PeerType = 0;
};

// One entry of an address picker: the shown label and the address it stands for. (The label field cannot
// carry the record's own name in C++, hence `Label`.)
struct AddressNameOut {
    std::string Label;
    std::string Address;
};

// Live status of one peer, filled by the status poller; never stored.
struct PeerData {
    bool Online = false;
    int64_t UpdatedAt = 0;
    double TotalBalance = 0;
    uint64_t BlockHeight = 0;
    uint64_t SnapshotHeight = 0;
    uint64_t HighestBlock = 0;
    // The address the detail page works with; never null, an empty record until one is chosen. The status
    // poller makes the first address it while its `Address` is empty; the detail page's choice replaces it
    // and outlives the page.
    std::shared_ptr<AddressInfo> DefaultAddress = std::make_shared<AddressInfo>();
    std::vector<std::shared_ptr<AddressInfo>> Addresses;
    std::vector<std::shared_ptr<::stakeboard::AddressNameOut>> AddressNameListOut;
    // Deposit thresholds as the node reports them, in base units: a deposit sends them back unchanged.
    uint64_t LightPeerMiningDeposit = 0;
    uint64_t CommunityPeerMiningDeposit = 0;
    uint64_t WitnessPeerMiningDeposit = 0;
    uint64_t NameDepositMin = 0;
    uint64_t BlockTime = 0;  // nanoseconds
    // The stall watch (poll/stall_watch.h): written by the status poller's scheduler only.
    bool Stalled = false;        // switched on and online, and the height has not grown for too long
    bool HeightWatched = false;  // the watch has seen a height since the peer was last on and online
    uint64_t WatchedHeight = 0;  // the height the watch compares against: the last one seen to grow
    std::chrono::steady_clock::time_point HeightAdvancedAt{};  // when it was seen, on the watch's clock
};

// A silence of a peer's or a whole group's desktop notifications ("silence" in the file): the peer keeps being
// polled and drawn, but tells the desktop nothing until the silence ends.
struct Silence {
    std::optional<int64_t> Until;  // the end, Unix seconds (UTC); empty: until the operator lifts it
    std::string Note;              // the operator's note ("升级中"), as typed; may be empty

    bool operator==(const Silence&) const = default;
};

struct Group {
    std::string Name;
    bool Show = false;
    // Optional keys, absent in older files and written only once set ("silence", "balance_floor").
    std::optional<::stakeboard::Silence> Silenced{};
    std::optional<uint64_t> BalanceFloor{};  // base units: a switched-on peer of the group below it is announced
};

// One monitored node. `Index` is its key in the peer map and always equals `Endpoint`.
struct Peer {
    std::string Index;
    std::string Group;
    std::string Name;
    std::string Endpoint;
    std::string RpcUser;
    std::string RpcPwd;
    bool Actived = false;
    bool IsDeleting = false;
    std::optional<::stakeboard::Silence> Silenced{};  // "silence" in the file; absent in older files
    std::string Error;
    int64_t POSTUsedTime = 0;  // milliseconds
    std::shared_ptr<::stakeboard::PeerData> PeerData = std::make_shared<::stakeboard::PeerData>();
};

// The statistics service's endpoint and the chain-wide figures it reports.
struct L1Data {
    std::string Endpoint;
    double Balance = 0;
    int64_t WitnessNode = 0;
    int64_t CommunityNode = 0;
    int64_t LightNode = 0;
    double PledgeTotal = 0;
};

struct AllNetworkData {
    std::shared_ptr<L1Data> L1 = std::make_shared<L1Data>();
};

// The root record: the whole persistent state of the console.
struct NodeManagement {
    std::vector<std::shared_ptr<Group>> PeerGroup;
    std::vector<std::shared_ptr<Peer>> PeerList;
    std::unordered_map<std::string, std::shared_ptr<Peer>> PeerMap;
    std::shared_ptr<AllNetworkData> AllNetwork = std::make_shared<AllNetworkData>();
    // The menu's desktop notification switch ("desktop_notify" in the file). Older files lack the key: empty
    // means on, and a save writes the key only once the operator has set it, so such a file keeps its text.
    std::optional<bool> DesktopNotify;
    // The menu's language choice ("language" in the file: "zh_CN" or "en"). Older files lack the key: empty
    // means the window follows the system's preferred languages, and a save writes the key only once set.
    // A value this version does not know is kept as it was read (and followed like an absent key).
    std::optional<std::string> Language;
    // Reminders of a failure that lasts ("reminder_first_minutes", "reminder_repeat_minutes"): the first after
    // this many minutes, then one every so many. Empty means 60 and 240, and a save writes a key only once set;
    // 0 turns that reminder off.
    std::optional<int64_t> ReminderFirstMinutes;
    std::optional<int64_t> ReminderRepeatMinutes;
    // Whether closing the window keeps the console in the system tray ("close_to_tray"); empty means no.
    std::optional<bool> CloseToTray;
    // The node page's view ("node_view" in the file: "cards" or "table") and the window's place and size
    // ("window_geometry": Qt's saved geometry in base64). Older files lack the keys: empty means the cards
    // and the window's first size, and a save writes a key only once it is set.
    std::optional<std::string> NodeView;
    std::optional<std::string> WindowGeometry;

    // Writes the whole registry to `PeerRecordFile` at once. The process-wide registry saves through
    // PrepareSave and CommitSave instead (registry.h), so that its lock is not held while the disk works.
    Status Save() const;
};

}  // namespace stakeboard
