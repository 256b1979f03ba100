/*
 * Gives the window one shared pointer to the history store and wraps the core's registry
 * operations so that a successful change also becomes an event. The wrappers that edit, remove or
 * switch first copy the old values under the registry lock, then call the core operation, then
 * queue an event if the store is set and something really differs. Wallet operations go through a
 * ticket instead: begin, await the row, finish. RegistryChanges does for bulk work what the
 * wrappers do for one peer, by comparing two snapshots. Without a store the registry work still
 * runs and its result is returned unchanged.
 */
#include "ui/models/history_store.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <future>
#include <string_view>

#include "core/group_operations.h"
#include "core/keyring_passwords.h"
#include "core/log_line.h"
#include "core/peer_operations.h"
#include "core/registry.h"
#include "store/store.h"
#include "store/store_texts.h"
#include "ui/models/registry_reads.h"

namespace stakeboard::ui {

namespace {

// Not owned here. Atomic because recording threads load it while the main thread sets it.
std::atomic<store::Store*> current{nullptr};

// The peer under `id` as the events name it, read under the registry lock; nothing when there is none.
std::optional<Peer> peerNamed(const std::string& id) {
    MutexLock lock(registryLock);
    const auto found = nodeManagement.PeerMap.find(id);
    if (found == nodeManagement.PeerMap.end() || !found->second) {
        return std::nullopt;
    }
    const Peer& stored = *found->second;
    // Copied field by field so the old values outlive the lock and the change that follows;
    // PeerData is left null because the events need none of it.
    Peer values;
    values.Index = stored.Index;
    values.Name = stored.Name;
    values.Group = stored.Group;
    values.Endpoint = stored.Endpoint;
    values.RpcUser = stored.RpcUser;
    values.RpcPwd = stored.RpcPwd;
    values.Actived = stored.Actived;
    values.PeerData = nullptr;
    return values;
}

// Tells "no such group" (nothing) from "hidden" (false). With duplicate names the first match
// decides.
std::optional<bool> groupShown(const std::string& name) {
    MutexLock lock(registryLock);
    for (const auto& group : nodeManagement.PeerGroup) {
        if (group && group->Name == name) {
            return group->Show;
        }
    }
    return std::nullopt;
}

}  // namespace

void SetHistoryStore(store::Store* store) {
    current.store(store);
}

store::Store* HistoryStore() {
    return current.load();
}

std::optional<store::StoreState> HistoryState() {
    store::Store* store = HistoryStore();
    if (store == nullptr) {
        return std::nullopt;
    }
    return store->state();
}

// Both tests are needed: an unavailable store may also carry the reason of a real fault.
bool HistoryOpening(const store::StoreState& state) {
    return !state.available && store::IsOpeningText(state.reason);
}

void RecordNotice(const std::string& index, const std::string& name, store::EventKind kind, uint64_t height) {
    if (store::Store* store = HistoryStore()) {
        store->recordNotice(index, name, kind, height);
    }
}

std::optional<store::OperationTicket> BeginJournal(store::OperationStart start) {
    store::Store* store = HistoryStore();
    if (store == nullptr) {
        return std::nullopt;
    }
    return store->beginOperation(std::move(start));
}

void AwaitJournalRow(const std::optional<store::OperationTicket>& ticket) {
    if (!ticket) {
        return;  // no store in this run: nothing to say per operation
    }
    bool written = false;
    // An empty future must not be waited on, so valid() comes first. get() follows only a ready
    // result and so does not block; a row that is ready but holds an error still counts as not
    // written.
    if (ticket->row.valid() && ticket->row.wait_for(JournalWait) == std::future_status::ready) {
        written = ticket->row.get().has_value();
    }
    static std::atomic<bool> said{false};
    // The order matters: exchange runs only after a failure, so successful operations don't use up
    // the one message. When two operations fail together, just one of them sees false and prints.
    if (!written && !said.exchange(true)) {
        const Text text(QT_TRANSLATE_NOOP("CoreText", "历史记录不可用：钱包操作照常发送，但不记入操作记录"));
        const std::string line = FormatLogLine(text.original());
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
}

// A ticket from an earlier begin is not enough: the store is loaded again here, and the outcome is
// dropped if it has gone.
void FinishJournal(const std::optional<store::OperationTicket>& ticket, store::OperationOutcome outcome) {
    if (store::Store* store = HistoryStore(); ticket && store != nullptr) {
        store->finishOperation(*ticket, std::move(outcome));
    }
}

Status AddPeerRecorded(std::shared_ptr<Peer> peer) {
    // Copied before the move below, which leaves `peer` empty.
    const std::string endpoint = peer->Endpoint;
    const std::string name = peer->Name;
    const std::string group = peer->Group;
    Status added = PeerAddFollowingChoice(std::move(peer));
    if (store::Store* store = HistoryStore(); added && store != nullptr) {
        store->recordPeerAdded(endpoint, name, group);
    }
    return added;
}

Status UpdatePeerRecorded(const std::string& id, const Peer& values) {
    // Must be read before the update, which replaces the values the event compares. If no peer has
    // this id, no event is made, whatever the update returns.
    const std::optional<Peer> before = peerNamed(id);
    Status updated = PeerUpdateFollowingChoice(id, values);
    store::Store* store = HistoryStore();
    if (!updated || store == nullptr || !before) {
        return updated;
    }
    store::PeerEdit edit;
    edit.oldEndpoint = before->Endpoint;
    edit.newEndpoint = values.Endpoint;
    edit.oldName = before->Name;
    edit.newName = values.Name;
    edit.oldGroup = before->Group;
    edit.newGroup = values.Group;
    // The credentials are compared here and reduced to a flag, so neither value enters the edit.
    edit.credentialsChanged = before->RpcUser != values.RpcUser || before->RpcPwd != values.RpcPwd;
    const bool changed = edit.oldEndpoint != edit.newEndpoint || edit.oldName != edit.newName ||
                         edit.oldGroup != edit.newGroup || edit.credentialsChanged;
    // Saving a form with nothing altered succeeds but leaves no event.
    if (changed) {
        store->recordPeerEdited(edit);
    }
    return updated;
}

Status RemovePeerRecorded(const std::string& id) {
    // Once removed, the peer can't be looked up, so its endpoint and name are taken first.
    const std::optional<Peer> before = peerNamed(id);
    Status removed = PeerRemove(id);
    if (store::Store* store = HistoryStore(); removed && store != nullptr && before) {
        store->recordPeerRemoved(before->Endpoint, before->Name);
    }
    return removed;
}

void SwitchPeerRecorded(const std::string& index, bool on) {
    const std::optional<Peer> before = peerNamed(index);
    if (on) {
        SetActivedOn(index);
    } else {
        SetActivedOff(index);
    }
    // The switch calls give no result to test, so the earlier state decides: turning on a peer
    // that was already on records nothing.
    if (store::Store* store = HistoryStore(); store != nullptr && before && before->Actived != on) {
        store->recordPeerSwitched(before->Endpoint, before->Name, on);
    }
}

Status AddGroupRecorded(const std::string& name) {
    Status added = PeerGroupAdd(name);
    if (store::Store* store = HistoryStore(); added && store != nullptr) {
        store->recordGroup(store::EventKind::GroupAdded, name);
    }
    return added;
}

Status RenameGroupRecorded(const std::string& current, const std::string& name) {
    Status renamed = PeerGroupUpdate(current, name);
    // `current` here is the parameter, which hides the file's store pointer; the store is reached
    // through HistoryStore(). A rename to the same name makes no event.
    if (store::Store* store = HistoryStore(); renamed && store != nullptr && current != name) {
        store->recordGroup(store::EventKind::GroupRenamed, current, name);
    }
    return renamed;
}

Status DeleteGroupRecorded(const std::string& name) {
    Status deleted = PeerGroupDelete(name);
    if (store::Store* store = HistoryStore(); deleted && store != nullptr) {
        store->recordGroup(store::EventKind::GroupRemoved, name);
    }
    return deleted;
}

void ShowGroupRecorded(const std::string& name, bool show) {
    // Read before the flag is set; afterwards it could no longer show whether the call changed
    // anything.
    const std::optional<bool> before = groupShown(name);
    PeerGroupIsShowSet(name, show);
    if (store::Store* store = HistoryStore(); store != nullptr && before && *before != show) {
        store->recordGroup(store::EventKind::GroupSwitched, name, {}, show);
    }
}

namespace {

// Copies the facts under one hold of the lock, keyed by index, so a peer is matched across
// snapshots even when its name or endpoint changed.
std::unordered_map<std::string, RegistryChanges::PeerFacts> peerFacts() {
    std::unordered_map<std::string, RegistryChanges::PeerFacts> facts;
    MutexLock lock(registryLock);
    for (const auto& peer : nodeManagement.PeerList) {
        facts[peer->Index] = {peer->Endpoint, peer->Name, peer->Group, peer->RpcUser, peer->RpcPwd, peer->Actived};
    }
    return facts;
}

}  // namespace

RegistryChanges::RegistryChanges() : peers_(peerFacts()), groups_(GroupNames()) {}

// The first snapshot is left as it was, so a second call would record the same differences again.
// Groups that disappeared are not reported; new ones are recorded before the peers that may belong
// to them.
void RegistryChanges::record() const {
    store::Store* store = HistoryStore();
    if (store == nullptr) {
        return;
    }
    for (const std::string& name : GroupNames()) {
        if (std::find(groups_.begin(), groups_.end(), name) == groups_.end()) {
            store->recordGroup(store::EventKind::GroupAdded, name);
        }
    }
    const auto after = peerFacts();
    for (const auto& [index, was] : peers_) {
        if (!after.contains(index)) {
            // The old facts are used, since the peer has no entry in the later snapshot.
            store->recordPeerRemoved(was.endpoint, was.name);
        }
    }
    for (const auto& [index, now] : after) {
        const auto found = peers_.find(index);
        if (found == peers_.end()) {
            store->recordPeerAdded(now.endpoint, now.name, now.group);
            // A new peer has no earlier facts to compare, so it gets neither an edit nor a switch
            // event.
            continue;
        }
        const PeerFacts& was = found->second;
        store::PeerEdit edit{was.endpoint,
                             now.endpoint,
                             was.name,
                             now.name,
                             was.group,
                             now.group,
                             was.user != now.user || was.password != now.password};
        if (edit.oldEndpoint != edit.newEndpoint || edit.oldName != edit.newName || edit.oldGroup != edit.newGroup ||
            edit.credentialsChanged) {
            store->recordPeerEdited(edit);
        }
        // Independent of the edit above: a peer moved from group A to B and switched off gets two
        // events, the edit first, and the switch carries its new endpoint and name.
        if (was.on != now.on) {
            store->recordPeerSwitched(now.endpoint, now.name, now.on);
        }
    }
}

}  // namespace stakeboard::ui
