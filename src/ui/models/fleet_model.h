#pragma once

#include <QObject>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/records.h"
#include "ui/models/role.h"

namespace stakeboard::ui {

class PeerModel;

// What a peer's card and the fleet summary show, copied from the registry in one step. Plain values only:
// texts and colours are formed from them on the GUI thread, and only for cards that exist.
struct PeerState {
    std::shared_ptr<Peer> peer;  // the record itself, for the handlers of its card; never read unlocked
    std::string index;
    std::string group;
    std::string name;
    std::string endpoint;
    bool actived = false;
    bool online = false;
    bool stalled = false;
    int64_t latencyMs = 0;
    uint64_t height = 0;
    uint64_t highest = 0;
    double totalBalance = 0;         // coins
    RoleCounts roles{};              // addresses that are a witness, a community node, a light node (CountedRoles)
    std::optional<Silence> silence;  // the silence holding the peer at the tick (its own or its group's)
    bool belowFloor = false;         // online with a balance below its group's floor
    Text certificateRefusal;         // PeerData::CertificateRefusal: why the node's certificate was refused, if it was

    // Equal when a card would show the same: the peer record's identity is left out.
    bool sameShownValues(const PeerState& other) const;
};

struct GroupState {
    std::string name;
    bool show = false;
    bool operator==(const GroupState&) const = default;
};

// The fleet as the window shows it. Owned by the main window, fed by its refresh tick, GUI thread only.
//
// Each tick reads the registry once, under one short hold of its lock, into a snapshot of plain values
// (about 1 µs per peer), then tells the pages what changed, once per tick: `peersChanged` with the peers
// whose shown values differ from the last tick, or `listChanged` when peers or groups came, went, moved or
// were renamed (a new list is announced whole, not peer by peer). Detail pages' peer models are fed in the
// same hold of the lock. The tick never waits for the lock: when another thread holds it, the tick reads
// nothing, announces nothing and the next tick tries again.
class FleetModel : public QObject {
    Q_OBJECT
public:
    explicit FleetModel(QObject* parent = nullptr);
    ~FleetModel() override;

    // One refresh: snapshot, then the signals. The first tick after construction announces the list. Takes
    // the registry lock only if it is free at once (skipping the snapshot otherwise); `ticked` either way.
    void tick();
    // Reads the snapshot again and announces what changed, as a tick does, without feeding the detail
    // models or counting a tick. Pages call it after a change of their own (a save, the bulk switch). Waits
    // for the lock: no holder keeps it longer than a copy of the registry's values.
    void reload();

    // Peers in the registry's order, as of the last tick.
    const std::vector<PeerState>& peers() const { return peers_; }
    // The peer stored under `index` as of the last tick, or null.
    const PeerState* find(const std::string& index) const;
    // Groups in the registry's order, as of the last tick.
    const std::vector<GroupState>& groups() const { return groups_; }
    // Whether the first group named `name` is shown (a peer of a group that does not exist is not).
    bool groupShown(const std::string& name) const;
    // Peers switched on, over the whole registry.
    size_t activeCount() const { return active_; }
    // Ticks so far, and how many of them found the registry lock taken and read nothing.
    long ticks() const { return ticks_; }
    long skippedTicks() const { return skipped_; }

    // Switches the polling of `peer` on or off, as it stands now: an edit may have moved it to a new endpoint
    // since a card took it, and a removed peer's index may belong to another peer by now (then nothing
    // happens). Nothing is saved; the next tick shows it.
    void setSwitched(const std::shared_ptr<Peer>& peer, bool on);
    // Switches the peers under `indexes` on or off in one hold of the lock (SetActivedMany; a peer being
    // removed is left alone), then reloads, so that the views follow at once. Nothing is saved.
    void setSwitchedMany(const std::vector<std::string>& indexes, bool on);

    // A detail page's model is fed at every tick while it lives.
    void attach(PeerModel* model);
    void detach(PeerModel* model);

signals:
    // The peers at `positions` (places in peers(), ascending: the registry's order) show other values than
    // at the last tick. Emitted at most once per tick or reload, never with no position, never together
    // with listChanged.
    void peersChanged(const std::vector<size_t>& positions);
    void listChanged();
    // The end of every tick, after the changes were announced (for figures over the whole fleet).
    void ticked();

private:
    // Whether the list moved; empty when `wait` is false and the lock was taken.
    std::optional<bool> snapshot(bool wait);
    void announce(bool listMoved);

    std::vector<PeerState> peers_;
    std::unordered_map<std::string, size_t> positions_;
    std::vector<GroupState> groups_;
    std::unordered_map<std::string, bool> shownGroups_;  // groups_ by name: whether the group is shown
    std::vector<size_t> changed_;                        // positions whose shown values changed at the last snapshot
    std::vector<PeerModel*> attached_;
    size_t active_ = 0;
    long ticks_ = 0;
    long skipped_ = 0;
    bool announced_ = false;
};

}  // namespace stakeboard::ui
