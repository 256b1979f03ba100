// A child process that moves the passwords of a configuration file into the keyring ("in") or back ("out"), as the
// menu's switch does, so that a test can kill it half way. Exit status 0 when the move is done.
#include <cstdio>
#include <string>

#include "core/keyring_passwords.h"
#include "core/registry.h"
#include "core/secret_service.h"

int main(int argc, char** argv) {
    using namespace stakeboard;
    if (argc != 3) {
        std::fprintf(stderr, "usage: keyring_move_tool CONFIG in|out\n");
        return 2;
    }
    PeerRecordFile = argv[1];
    if (Status loaded = LoadNodeManagement(); !loaded) {
        std::fprintf(stderr, "%s\n", loaded.error().message.c_str());
        return 1;
    }
    SecretServiceStore store;
    // A restarted move first reads the passwords an earlier one left in the keyring, as the console does.
    const KeyringResolution found = ResolveKeyringPasswords(store);
    if (!found.waiting.empty()) {
        std::fprintf(stderr, "waiting: %zu\n", found.waiting.size());
        return 1;
    }
    const std::string direction = argv[2];
    Status moved = direction == "in" ? MovePasswordsToKeyring(store) : MovePasswordsToFile(store);
    if (!moved) {
        std::fprintf(stderr, "%s\n", moved.error().message.c_str());
        return 1;
    }
    return 0;
}
