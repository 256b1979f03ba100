#pragma once

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/secret_store.h"

// Reading the passwords the file keeps in the desktop's keyring, at start and until the keyring gives them.
namespace stakeboard::app {

// How often a keyring that was locked or absent is asked again.
inline constexpr std::chrono::seconds KeyringRetry{3};

// The start-up error of the headless exporter when the file holds references and no keyring gives their passwords:
// the peers by name and the keyring's reason. Empty when none waits.
std::string KeyringStartError(const std::vector<std::string>& waiting, const SecretStore::Refusal& refusal);

// Asks `store` for the passwords of the peers waiting on it (core/keyring_passwords.h), now and then every `retry`
// while one still waits, until `stop`. The first time the keyring gives nothing it says so once on standard error
// (one dated line naming the peers and the reason), and once more when it has given them. Blocks its caller: run it
// on a thread of its own. `changed` (may be empty) is called on that thread after each look that changed something.
void WatchKeyring(std::stop_token stop, SecretStore& store, std::chrono::milliseconds retry,
                  const std::function<void()>& changed = {});

}  // namespace stakeboard::app
