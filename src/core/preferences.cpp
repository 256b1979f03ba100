#include "core/preferences.h"

#include <mutex>

#include "core/registry.h"

namespace stakeboard {

bool DesktopNotifyOn() {
    std::lock_guard lock(registryLock);
    return nodeManagement.DesktopNotify.value_or(true);
}

Status SetDesktopNotify(bool on) {
    Result<PendingSave> pending;
    {
        std::lock_guard lock(registryLock);
        nodeManagement.DesktopNotify = on;
        pending = PrepareSave();
    }
    if (Status saved = CommitSave(pending); !saved) {
        return Fail("SetDesktopNotify Err:" + saved.error().message);
    }
    return {};
}

}  // namespace stakeboard
