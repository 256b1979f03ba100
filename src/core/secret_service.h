#pragma once

#include <map>
#include <string>

#include "core/secret_store.h"

// The desktop's keyring over D-Bus: the freedesktop Secret Service (gnome-keyring, KeePassXC, KWallet's bridge)
// through libsecret's synchronous API, which needs neither Qt nor a main loop, so the window's background pool
// and the headless exporter use the same code. A target of its own (stakeboard_secret_service), so that the core
// and whatever does not keep passwords in a keyring link no GLib.
namespace stakeboard {

// Items carry the attributes application = KeyringApplication and ref = <reference>, in the service's default
// collection ("login" on a GNOME desktop). Each call opens its own connection to the service, so a service that
// restarts (the operator logs out and in, a test replaces the daemon) is found again by the next call. Never
// asks the operator to unlock: a locked collection is reported as Failure::Locked. Thread-safe; every call blocks
// on the session bus (D-Bus's own time-out, 25 s, at worst): never on the GUI thread.
class SecretServiceStore final : public SecretStore {
public:
    std::expected<void, Refusal> Store(const std::string& reference, const std::string& label,
                                       const std::string& password) override;
    std::expected<std::string, Refusal> Lookup(const std::string& reference) override;
    std::expected<void, Refusal> Remove(const std::string& reference) override;
    // A locked item among them fails the search as Failure::Locked.
    std::expected<std::map<std::string, std::string>, Refusal> LookupAll() override;
};

}  // namespace stakeboard
