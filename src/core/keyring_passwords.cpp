/*
 * Moves the peers' RPC passwords between the configuration file and the installed SecretStore, and
 * applies the operator's choice when a peer is added, edited or imported. A non-empty KeyringRef
 * names the store item that holds a peer's password; an empty one means the file holds it. A new
 * item is written and read back before a peer names it, and an old one is removed after the save
 * that stops naming it, so a failure in between does not lose the password. Store calls are made
 * without the registry lock, so peers are checked again once it is taken back.
 */
#include "core/keyring_passwords.h"

#include <algorithm>
#include <atomic>
#include <map>

#include "core/keyring_reference.h"
#include "core/peer_operations.h"
#include "core/registry.h"
#include "core/utils/stored_text.h"

namespace stakeboard {

namespace {

// Not owned here: whoever installs the store keeps it alive while it is in use. Null means there
// is no keyring.
std::atomic<SecretStore*> installed{nullptr};

// The label the keyring's own viewer shows for a peer's item.
std::string labelFor(const std::string& name) {
    return "Stakeboard RPC: " + name;
}

// One password on its way into the keyring.
struct Moving {
    std::shared_ptr<Peer> peer;  // null for an edit's password, whose peer the edit names
    std::string name;
    std::string password;
    std::string label;
    std::string reference;
    // Set once the peer has taken `reference`, so that a failed save knows which peers to put
    // back.
    bool applied = false;
};

void removeAll(SecretStore& store, const std::vector<std::string>& references) {
    for (const std::string& reference : references) {
        (void)store.Remove(reference);  // a leftover item holds a password nobody names: harmless
    }
}

// Writes each password under its reference, then reads them all back in one search: true only when every one
// came back as written. On failure the items written are removed again.
Status storeVerified(SecretStore& store, const std::vector<Moving>& moving) {
    // Lists only the items stored so far: when the third of five fails, the first two are removed.
    std::vector<std::string> written;
    Status outcome;
    for (const Moving& move : moving) {
        if (auto stored = store.Store(move.reference, move.label, move.password); !stored) {
            outcome = std::unexpected(stored.error().error);
            break;
        }
        written.push_back(move.reference);
    }
    // With nothing to move the store is not asked at all and the outcome stays a success.
    if (outcome && !moving.empty()) {
        auto back = store.LookupAll();
        if (!back) {
            outcome = std::unexpected(back.error().error);
        } else {
            for (const Moving& move : moving) {
                const auto found = back->find(move.reference);
                if (found == back->end() || found->second != move.password) {
                    outcome = Fail(QT_TRANSLATE_NOOP("CoreText", "系统钥匙串没有原样保存节点“%1”的密码"),
                                   utils::QuoteForMessage(move.name));
                    break;
                }
            }
        }
    }
    if (!outcome) {
        removeAll(store, written);
        return Fail(QT_TRANSLATE_NOOP("CoreText", "无法把密码存入系统钥匙串：%1"), outcome.error());
    }
    return {};
}

std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& text : texts) {
        out += out.empty() ? "" : ", ";
        out += text;
    }
    return out;
}

// Compares the pointer as well as the index, so another Peer object now under the same index does
// not count. `peer` must not be null.
bool listed(const std::shared_ptr<Peer>& peer) REQUIRES(registryLock) {
    const auto found = nodeManagement.PeerMap.find(peer->Index);
    return found != nodeManagement.PeerMap.end() && found->second == peer;
}

}  // namespace

void InstallSecretStore(SecretStore* store) {
    installed.store(store);
}

SecretStore* InstalledSecretStore() {
    return installed.load();
}

// A choice not yet made counts as off; the optional keeps the two apart, so that a rollback can
// restore "not made".
bool PasswordsInKeyringOn() {
    MutexLock lock(registryLock);
    return nodeManagement.PasswordsInKeyring.value_or(false);
}

// Works in three steps: copy the passwords under the lock, store them without it, then take the
// lock again to set the references and save.
Status MovePasswordsToKeyring(SecretStore& store) {
    std::vector<Moving> moving;
    {
        MutexLock lock(registryLock);
        for (const auto& peer : nodeManagement.PeerList) {
            // Peers that already name an item are passed over, so a repeated call moves just the
            // rest.
            if (peer && peer->KeyringRef.empty()) {
                moving.push_back({peer, peer->Name, peer->RpcPwd, labelFor(peer->Name), NewKeyringReference()});
            }
        }
    }
    // No peer has been changed yet and storeVerified has removed its own items, so there is
    // nothing to undo.
    if (Status stored = storeVerified(store, moving); !stored) {
        return stored;
    }
    std::optional<bool> before;
    Result<PendingSave> pending;
    std::vector<std::string> unused;
    {
        MutexLock lock(registryLock);
        for (Moving& move : moving) {
            // A peer edited or removed meanwhile keeps what the edit gave it; its new item is not needed.
            move.applied = listed(move.peer) && move.peer->KeyringRef.empty() && move.peer->RpcPwd == move.password;
            if (move.applied) {
                move.peer->KeyringRef = move.reference;
            } else {
                unused.push_back(move.reference);
            }
        }
        before = nodeManagement.PasswordsInKeyring;
        nodeManagement.PasswordsInKeyring = true;
        pending = PrepareSave();
    }
    if (Status saved = CommitSave(pending); !saved) {
        MutexLock lock(registryLock);
        for (const Moving& move : moving) {
            // A peer given another reference since then keeps it.
            if (move.applied && move.peer->KeyringRef == move.reference) {
                move.peer->KeyringRef.clear();
            }
            unused.push_back(move.reference);
        }
        nodeManagement.PasswordsInKeyring = before;
        // Released early so that the store is not called under the lock.
        lock.unlock();
        removeAll(store, unused);
        return Fail("MovePasswordsToKeyring Err:%1", saved.error());
    }
    // After a good save these are just the items of peers that changed meanwhile: with five stored
    // and one peer edited, four stay and one goes.
    removeAll(store, unused);
    return {};
}

Status MovePasswordsToFile(SecretStore& store) {
    std::vector<std::pair<std::shared_ptr<Peer>, std::string>> moved;
    std::optional<bool> before;
    Result<PendingSave> pending;
    {
        MutexLock lock(registryLock);
        std::vector<std::string> waiting;
        for (const auto& peer : nodeManagement.PeerList) {
            // Such a peer's password has not been read from the keyring yet. Clearing its
            // reference would lose the way to it, so a single waiting peer refuses the whole move
            // before anything changes.
            if (peer && peer->PasswordAwaitsKeyring) {
                waiting.push_back(utils::QuoteForMessage(peer->Name));
            }
        }
        if (!waiting.empty()) {
            return Fail(QT_TRANSLATE_NOOP("CoreText", "系统钥匙串尚未给出这些节点的密码，无法移回配置文件：%1"),
                        joined(waiting));
        }
        for (const auto& peer : nodeManagement.PeerList) {
            if (peer && !peer->KeyringRef.empty()) {
                // The reference is kept before it is cleared: a failed save puts it back, a good
                // one uses it to remove the item.
                moved.emplace_back(peer, peer->KeyringRef);
                peer->KeyringRef.clear();
            }
        }
        before = nodeManagement.PasswordsInKeyring;
        nodeManagement.PasswordsInKeyring = false;
        pending = PrepareSave();
    }
    // The items are still in the store at this point, so after a failure the restored references
    // lead to them again.
    if (Status saved = CommitSave(pending); !saved) {
        MutexLock lock(registryLock);
        for (const auto& [peer, reference] : moved) {
            if (peer->KeyringRef.empty()) {
                peer->KeyringRef = reference;
            }
        }
        nodeManagement.PasswordsInKeyring = before;
        return Fail("MovePasswordsToFile Err:%1", saved.error());
    }
    // The file holds every password now: the items are no longer needed.
    std::vector<std::string> references;
    for (const auto& [peer, reference] : moved) {
        references.push_back(reference);
    }
    removeAll(store, references);
    return {};
}

Status SetPasswordsInKeyring(bool on) {
    SecretStore* store = InstalledSecretStore();
    // Without a store both directions are refused, switching off included.
    if (store == nullptr) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "没有可用的系统钥匙串"));
    }
    return on ? MovePasswordsToKeyring(*store) : MovePasswordsToFile(*store);
}

// Fills in passwords in memory and saves nothing. With three peers waiting and two items found,
// `resolved` is 2, `waiting` holds one name and the refusal is Missing.
KeyringResolution ResolveKeyringPasswords(SecretStore& store) {
    KeyringResolution resolution;
    // Spares the store a search when no peer waits. PeersAwaitingKeyring takes the lock itself, so
    // it is called before the lock below.
    if (PeersAwaitingKeyring().empty()) {
        return resolution;
    }
    auto found = store.LookupAll();
    MutexLock lock(registryLock);
    for (const auto& peer : nodeManagement.PeerList) {
        if (!peer || !peer->PasswordAwaitsKeyring) {
            continue;
        }
        // The empty iterator only gives both branches one type; `found` is tested before it is
        // compared.
        const auto item = found ? found->find(peer->KeyringRef) : std::map<std::string, std::string>::iterator{};
        if (found && item != found->end()) {
            peer->RpcPwd = item->second;
            peer->PasswordAwaitsKeyring = false;
            ++resolution.resolved;
        } else {
            resolution.waiting.push_back(peer->Name);
        }
    }
    // When the search itself failed, the store's own refusal is reported and all waiting peers
    // stay waiting.
    if (!found) {
        resolution.refusal = found.error();
    } else if (!resolution.waiting.empty()) {
        resolution.refusal = SecretStore::Refusal{SecretStore::Failure::Missing,
                                                  Text(QT_TRANSLATE_NOOP("CoreText", "系统钥匙串中没有该密码"))};
    }
    return resolution;
}

std::vector<std::string> PeersAwaitingKeyring() {
    MutexLock lock(registryLock);
    std::vector<std::string> names;
    for (const auto& peer : nodeManagement.PeerList) {
        if (peer && peer->PasswordAwaitsKeyring) {
            names.push_back(peer->Name);
        }
    }
    return names;
}

Status PeerAddFollowingChoice(std::shared_ptr<Peer> peer) {
    SecretStore* store = InstalledSecretStore();
    if (store == nullptr || !PasswordsInKeyringOn()) {
        return PeerAdd(std::move(peer));
    }
    // Keeps the reference apart from `peer`, which is moved into PeerAdd before a failure may need
    // it.
    const Moving move{peer, peer->Name, peer->RpcPwd, labelFor(peer->Name), NewKeyringReference()};
    if (Status stored = storeVerified(*store, {move}); !stored) {
        return stored;
    }
    peer->KeyringRef = move.reference;
    peer->PasswordAwaitsKeyring = false;
    Status added = PeerAdd(std::move(peer));
    if (!added) {
        (void)store->Remove(move.reference);
    }
    return added;
}

Status PeerUpdateFollowingChoice(const std::string& id, Peer values) {
    std::string oldReference;
    std::string oldPassword;
    bool waiting = false;
    {
        MutexLock lock(registryLock);
        const auto found = nodeManagement.PeerMap.find(id);
        // For an unknown id the old values stay empty, and PeerUpdate below gives the verdict.
        if (found != nodeManagement.PeerMap.end()) {
            oldReference = found->second->KeyringRef;
            oldPassword = found->second->RpcPwd;
            waiting = found->second->PasswordAwaitsKeyring;
        }
    }
    SecretStore* store = InstalledSecretStore();
    std::string fresh;
    // While the password is still awaited, an empty field cannot be told from "unchanged", so it
    // does not erase anything.
    if (waiting && values.RpcPwd.empty()) {
        values.KeyringRef = oldReference;  // nothing typed: the keyring's password stays the peer's
    } else if (store != nullptr && PasswordsInKeyringOn()) {
        // An unchanged password keeps its item, and the store is not written.
        if (!oldReference.empty() && values.RpcPwd == oldPassword) {
            values.KeyringRef = oldReference;
        } else {
            // A new item under a new reference: the file names the old one until the save, so a crash keeps it.
            const Moving move{nullptr, values.Name, values.RpcPwd, labelFor(values.Name), NewKeyringReference()};
            if (Status stored = storeVerified(*store, {move}); !stored) {
                return stored;
            }
            // Stays empty unless a new item was made, which tells the cleanup below whether there
            // is one to take back.
            fresh = move.reference;
            values.KeyringRef = fresh;
        }
    } else {
        values.KeyringRef.clear();  // the password goes into the file
    }
    Status updated = PeerUpdate(id, values);
    if (store != nullptr) {
        // The item that lost is removed. With old item A and new item B, a failed update removes B
        // and a good one removes A; if A was kept, neither goes.
        if (!updated && !fresh.empty()) {
            (void)store->Remove(fresh);
        } else if (updated && !oldReference.empty() && oldReference != values.KeyringRef) {
            (void)store->Remove(oldReference);
        }
    }
    return updated;
}

Status FollowChoiceAfterImport(SecretStore* store) {
    if (store == nullptr || !PasswordsInKeyringOn()) {
        return {};
    }
    {
        MutexLock lock(registryLock);
        // Null entries count as kept, and so does an empty list. The block ends before
        // MovePasswordsToKeyring, which takes the lock itself.
        const bool allKept = std::all_of(nodeManagement.PeerList.begin(), nodeManagement.PeerList.end(),
                                         [](const auto& peer) { return !peer || !peer->KeyringRef.empty(); });
        if (allKept) {
            return {};
        }
    }
    return MovePasswordsToKeyring(*store);
}

}  // namespace stakeboard
