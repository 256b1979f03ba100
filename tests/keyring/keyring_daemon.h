#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace stakeboard::test {

// A real gnome-keyring-daemon (Secret Service only) on the test's session bus, which must be a private one
// (the suite runs under dbus-run-session): its keyrings live in a temporary directory, their password known to
// the test. One at a time per bus; the test's own thread only.
class KeyringDaemon {
public:
    KeyringDaemon();
    ~KeyringDaemon();  // ends the daemon it started last (by its process id)
    KeyringDaemon(const KeyringDaemon&) = delete;
    KeyringDaemon& operator=(const KeyringDaemon&) = delete;

    // Starts a daemon in place of the bus's current one: with the "login" keyring unlocked by its password (made
    // with it on the first start), or left locked. True once the new daemon owns the Secret Service's name.
    bool StartUnlocked();
    bool StartLocked();

    // The password under `reference`, read with libsecret-tools (secret-tool), apart from the console's own code;
    // empty when there is none or the keyring is locked.
    std::optional<std::string> Read(const std::string& reference) const;
    // How many items of the console the keyring holds (secret-tool search --all).
    int CountItems() const;

    // The environment a child process needs to reach this bus and no display.
    std::map<std::string, std::string> ChildEnvironment(const std::string& home) const;

private:
    bool start(bool unlock);

    TempDir dir_;
    pid_t pid_ = -1;
};

}  // namespace stakeboard::test
