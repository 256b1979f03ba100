#pragma once

#include <map>
#include <string>

#include "core/error.h"

// Where passwords rest outside the configuration file: the desktop's keyring behind a narrow interface, so that
// the core stays free of D-Bus. The console's one is core/secret_service.h (the freedesktop Secret Service).
namespace stakeboard {

// A store of passwords by reference (core/keyring_reference.h). Every call may wait on another process (seconds
// at worst): never call one on the GUI thread nor with the registry lock held. Implementations are thread-safe.
class SecretStore {
public:
    // Why a call failed: the store is there but locked, or not there at all, or the item is missing.
    enum class Failure { Locked, Absent, Missing, Other };
    struct Refusal {
        Failure failure = Failure::Other;
        Error error;
    };

    virtual ~SecretStore() = default;

    // Keeps `password` under `reference` (replacing what it held), labelled `label` for the keyring's own viewer.
    virtual std::expected<void, Refusal> Store(const std::string& reference, const std::string& label,
                                               const std::string& password) = 0;
    // The password under `reference`; never prompts the operator to unlock.
    virtual std::expected<std::string, Refusal> Lookup(const std::string& reference) = 0;
    // Every password of the console's items by reference, in one search; never prompts either.
    virtual std::expected<std::map<std::string, std::string>, Refusal> LookupAll() = 0;
    // Removes the item under `reference`; success also when there was none.
    virtual std::expected<void, Refusal> Remove(const std::string& reference) = 0;
};

}  // namespace stakeboard
