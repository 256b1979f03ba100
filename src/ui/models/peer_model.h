#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

#include "core/records.h"
#include "ui/helpers/formatters.h"
#include "ui/models/role.h"

namespace stakeboard::ui {

class FleetModel;

// One visit of a peer's detail page: the peer's identity, its live values as of the last tick, and the
// address the operator works with. Lives as long as the page (or a test's panel); GUI thread only.
//
// The chosen address is the peer's: the visit starts with the peer's default address (the one the status
// poller made the default, or the one chosen on an earlier visit) and writes every choice back to it, so a
// choice outlives the page. It is held by its address, never by its position: a node that lists its
// accounts in another order keeps the choice. Without any choice, the first tick that sees an address of a
// switched-on peer chooses the first one. A chosen address the node no longer lists gives the lookups'
// placeholder for one tick, and the tick after it chooses the first address again.
class PeerModel : public QObject {
    Q_OBJECT
public:
    // Follows `peer` through `fleet`'s ticks (when given) from now on, starting with its current values.
    PeerModel(FleetModel* fleet, std::shared_ptr<Peer> peer, QObject* parent = nullptr);
    ~PeerModel() override;

    // The registry's record, for node calls and saves: read it under the registry lock only (ReadPeer).
    const std::shared_ptr<Peer>& peer() const { return peer_; }
    // The record's key when the visit began.
    const std::string& index() const { return snapshot_.Index; }

    // Values as of the last tick (or the visit's start). The snapshot's own copy: no lock needed.
    const Peer& snapshot() const { return snapshot_; }
    const PeerData& data() const { return *snapshot_.PeerData; }
    bool actived() const { return snapshot_.Actived; }

    // The chosen address as the node listed it at the last tick; the placeholder when the node no longer
    // lists it; a blank record before the first choice (a peer never polled).
    const AddressInfo& chosen() const { return chosen_; }
    bool hasChoice() const { return !chosen_.Address.empty(); }
    // The chosen address's role (None before the first choice).
    Role role() const { return RoleFromCode(chosen_.PeerType); }
    // The picker labels of every address, in the node's order, and of every address but the chosen one.
    QStringList addressLabels() const;
    QStringList otherAddressLabels() const;
    // The picker label of the chosen address ("" before the first choice).
    QString chosenLabel() const;

    // The operator picked `label` in the address select: its address becomes the choice, and the peer's
    // default address. A label the node no longer lists gives the lookups' placeholder until the next tick
    // chooses the first address again. Emits nothing: the picker's handler follows it itself. Takes the
    // registry lock.
    void chooseLabel(const QString& label);
    // Reads the peer again right now (a test that wrote the registry, a page that just opened).
    void reload();

    // Called by the fleet model with the registry lock held (REQUIRES(registryLock), which the window's build
    // does not check): copies the peer's live values.
    void readLocked();
    // Called by the fleet model after the lock is released: resolves the choice, emits the signals.
    void publish();

signals:
    // The live values changed (any tick that brought new values).
    void changed();
    // The tick chose another address (its role may differ): the first choice, or the first again after the
    // chosen one vanished.
    void chosenChanged();

private:
    void adoptDefault();
    void resolveChoice();
    void storeChoice();

    FleetModel* fleet_;
    std::shared_ptr<Peer> peer_;
    Peer snapshot_;
    AddressInfo chosen_;
    bool fresh_ = false;
    bool lost_ = false;  // the chosen address vanished at the last tick: the next chooses the first again
};

}  // namespace stakeboard::ui
