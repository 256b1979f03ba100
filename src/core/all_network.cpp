#include "core/all_network.h"

#include <mutex>

#include <fmt/format.h>

#include "core/registry.h"
#include "core/utils/endpoint.h"

namespace stakeboard {

Status ServerUpdate(std::shared_ptr<AllNetworkData> allNetwork) {
    if (!allNetwork) {
        allNetwork = std::make_shared<AllNetworkData>();
    }
    if (!allNetwork->L1) {
        allNetwork->L1 = std::make_shared<L1Data>();
    }
    // The file must load again at the next start, and loading refuses an endpoint that is no address.
    const std::string& endpoint = allNetwork->L1->Endpoint;
    if (Result<utils::Endpoint> parsed = utils::ParseEndpoint(endpoint); !endpoint.empty() && !parsed) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "统计服务器地址无效：%1"), parsed.error());
    }
    Result<PendingSave> pending;
    {
        MutexLock lock(registryLock);
        nodeManagement.AllNetwork = std::move(allNetwork);
        pending = PrepareSave();
    }
    if (Status saved = CommitSave(pending); !saved) {
        return Fail("ServerUpdate Err:%1", saved.error());
    }
    return {};
}

}  // namespace stakeboard
