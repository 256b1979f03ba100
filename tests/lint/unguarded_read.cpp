// Must not compile under clang's thread-safety analysis (scripts/test.sh checks that it does not): each
// function breaks one lock rule of core/registry.h. Never part of a build.
#include "core/registry.h"

namespace stakeboard {

// Reads the registry without its lock.
size_t unguardedRead() {
    return nodeManagement.PeerList.size();
}

// Prepares a save without the lock.
Result<PendingSave> unguardedSave() {
    return PrepareSave();
}

}  // namespace stakeboard
