#include "core/all_network.h"

#include <mutex>

#include <fmt/format.h>

#include "core/registry.h"

namespace stakeboard {

Status ServerUpdate(std::shared_ptr<AllNetworkData> allNetwork) {
    if (!allNetwork) {
        allNetwork = std::make_shared<AllNetworkData>();
    }
    if (!allNetwork->L1) {
        allNetwork->L1 = std::make_shared<L1Data>();
    }
    Result<PendingSave> pending;
    {
        std::lock_guard lock(registryLock);
        nodeManagement.AllNetwork = std::move(allNetwork);
        pending = PrepareSave();
    }
    if (Status saved = CommitSave(pending); !saved) {
        return Fail(fmt::format("ServerUpdate Err:{}", saved.error().message));
    }
    return {};
}

}  // namespace stakeboard
