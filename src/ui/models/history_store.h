#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/error.h"
#include "core/records.h"
#include "store/store_types.h"

namespace stakeboard::store {
class Store;
}

// The window's way to the console's lasting store (store/store.h): the registry changes the operator makes
// become its events, and the reads of the detail page and the events page. The application sets the store
// before the window is built and takes it away after the window and the background pool are gone; without
// one (tests of other parts, the store not made) every record is dropped and every read gives an error.
//
// Threads: the record calls only queue (a short hold of the store's queue lock), from any thread; the
// registry operations below take the registry lock and save, so they run on the save queue or the
// background pool, as the core operations they wrap. Reads touch the disk: background tasks only.
namespace stakeboard::ui {

// Sets the store the window uses (null: none). Called on the main thread while no window exists.
void SetHistoryStore(store::Store* store);
// The store, or null. Any thread; valid while the window lives.
store::Store* HistoryStore();
// The store's state (whether it records, and why not: the window's mark); nothing without a store. Any
// thread; no disk.
std::optional<store::StoreState> HistoryState();
// Whether `state` is the store's own state while its writer still opens the file (Store's constructor sets it;
// the store's API tells it only by its text): not yet a fault.
bool HistoryOpening(const store::StoreState& state);

// A notice the window announced (notifications/notice_policy.h) as an event of the peer under `index`.
void RecordNotice(const std::string& index, const std::string& name, store::EventKind kind, uint64_t height);

// The journal of wallet operations. BeginJournal queues the operation's row (GUI thread, no disk): nothing
// without a store. AwaitJournalRow, in the operation's background task before the request leaves, waits
// until the row is written (at most JournalWait): when it could not be, the request goes all the same and
// standard error says once per run that operations are not being recorded (nothing is said without a store).
// FinishJournal queues the outcome (any thread, no disk).
inline constexpr std::chrono::seconds JournalWait{10};
std::optional<store::OperationTicket> BeginJournal(store::OperationStart start);
void AwaitJournalRow(const std::optional<store::OperationTicket>& ticket);
void FinishJournal(const std::optional<store::OperationTicket>& ticket, store::OperationOutcome outcome);

// The core's registry operations (core/peer_operations.h, core/group_operations.h), each followed by its
// event when it changed the registry. Same threads, locks and results as the operation each wraps; nothing
// of a credential is recorded but that it changed.
Status AddPeerRecorded(std::shared_ptr<Peer> peer);
Status UpdatePeerRecorded(const std::string& id, const Peer& values);
Status RemovePeerRecorded(const std::string& id);
// The polling switch of the peer under `index`; an event only when it changes it. Takes the registry lock.
void SwitchPeerRecorded(const std::string& index, bool on);
Status AddGroupRecorded(const std::string& name);
Status RenameGroupRecorded(const std::string& current, const std::string& name);
Status DeleteGroupRecorded(const std::string& name);
void ShowGroupRecorded(const std::string& name, bool show);

// What an operation over many peers changed (a bulk move or removal, an import), as events: read the
// registry before it (construction) and again after it (record): peers added, removed, edited (name, group,
// that the credentials changed) or switched, and groups added. Takes the registry lock for each read; same
// thread as the operation it brackets (the save queue).
class RegistryChanges {
public:
    RegistryChanges();
    void record() const;

    struct PeerFacts {
        std::string endpoint;
        std::string name;
        std::string group;
        std::string user;
        std::string password;  // compared, never recorded
        bool on = false;
    };

private:
    std::unordered_map<std::string, PeerFacts> peers_;  // by index
    std::vector<std::string> groups_;
};

}  // namespace stakeboard::ui
