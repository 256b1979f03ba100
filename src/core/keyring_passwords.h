#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/records.h"
#include "core/secret_store.h"
#include "core/thread_safety.h"

// RPC passwords in the desktop's keyring: the menu's choice "密码保存在系统钥匙串", moving every peer's password into
// the keyring and back, reading them after load, and new and edited peers following the choice.
//
// A move never loses a password, however it ends (kill -9 included): moving in writes every password to the keyring
// and reads them all back before the file, written by the crash-safe replace, names references instead; moving out
// writes the file with the passwords first and only then removes the keyring items. At any moment each password is
// in the file or in the keyring (in both for a while, which is harmless: a later move writes a fresh item).
//
// Every function here that takes a SecretStore calls it without the registry lock and blocks on it: call it on the
// save queue or another background thread, never on the GUI thread. All take the registry lock themselves.
namespace stakeboard {

// The store the console's operations use; installed once by start-up before any thread that uses it exists, and
// left null where there is none (the choice then cannot be switched on).
void InstallSecretStore(SecretStore* store);
SecretStore* InstalledSecretStore();

// The menu's choice: whether new and edited peers keep their password in the keyring ("passwords_in_keyring").
bool PasswordsInKeyringOn();

// Moves every password the file holds into `store` and switches the choice on; saves. Fails, with nothing changed
// in the file and the items it wrote removed again, when the store refuses a password or gives back another.
Status MovePasswordsToKeyring(SecretStore& store);
// Moves every password back into the file and switches the choice off; saves, then removes the items. Fails with
// nothing changed while a peer's password has not been read from the keyring yet (it would become blank).
Status MovePasswordsToFile(SecretStore& store);
// The menu's switch: MovePasswordsToKeyring or MovePasswordsToFile with the installed store.
Status SetPasswordsInKeyring(bool on);

// What ResolveKeyringPasswords found.
struct KeyringResolution {
    size_t resolved = 0;                            // peers whose password was read just now
    std::vector<std::string> waiting;               // names of the peers still waiting, in the list's order
    std::optional<SecretStore::Refusal> refusal{};  // why the keyring gave nothing, when it did not
};
// Reads the password of every peer waiting on the keyring (Peer::PasswordAwaitsKeyring) in one search of `store`;
// those it finds are polled from then on. Nothing is saved. Cheap when none waits (no call to the store).
KeyringResolution ResolveKeyringPasswords(SecretStore& store);

// Names of the peers whose password the keyring has not given yet, in the list's order.
std::vector<std::string> PeersAwaitingKeyring();

// PeerAdd and PeerUpdate (core/peer_operations.h) following the choice: when it is on, the password goes into the
// installed store first (a fresh reference, read back), and the file keeps the reference; an item the edit no
// longer needs is removed after the save. With the choice off (or no store), a password lands in the file, as
// PeerAdd and PeerUpdate always did. Fails with the keyring's refusal before anything is changed.
Status PeerAddFollowingChoice(std::shared_ptr<Peer> peer);
Status PeerUpdateFollowingChoice(const std::string& id, Peer values);

// After an import, whose peers come in with their passwords in the file (core/peer_import.h): with the choice on
// and a store given, moves those passwords into it as MovePasswordsToKeyring does. Nothing to do (success) with the
// choice off, without a store, or when the keyring holds every password already. A failure leaves the passwords in
// the file, where the import put them.
Status FollowChoiceAfterImport(SecretStore* store);

}  // namespace stakeboard
