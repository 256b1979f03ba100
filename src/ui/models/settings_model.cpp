/*
 * Reads and changes the statistics server's address and the chain figures in the registry's shared
 * record. A change takes effect in memory under the lock first, and the save is started after the
 * lock is released.
 */
#include "ui/models/settings_model.h"

#include <QCoreApplication>

#include <memory>

#include "core/all_network.h"
#include "core/registry.h"
#include "ui/helpers/background.h"

namespace stakeboard::ui {

std::string SettingsModel::statisticsEndpoint() const {
    MutexLock lock(registryLock);
    // Either pointer may be null until an address is first set, so both are tested before use.
    if (!nodeManagement.AllNetwork || !nodeManagement.AllNetwork->L1) {
        return {};
    }
    return nodeManagement.AllNetwork->L1->Endpoint;
}

L1Data SettingsModel::chainFigures() const {
    MutexLock lock(registryLock);
    if (nodeManagement.AllNetwork && nodeManagement.AllNetwork->L1) {
        return *nodeManagement.AllNetwork->L1;
    }
    return L1Data{};
}

void SettingsModel::setStatisticsEndpoint(const std::string& endpoint, std::function<void(const Status&)> done) const {
    // Holding a share of the record keeps it alive for the save, even if the registry drops its
    // own.
    std::shared_ptr<AllNetworkData> allNetwork;
    {
        MutexLock lock(registryLock);
        if (!nodeManagement.AllNetwork) {
            nodeManagement.AllNetwork = std::make_shared<AllNetworkData>();
        }
        if (!nodeManagement.AllNetwork->L1) {
            nodeManagement.AllNetwork->L1 = std::make_shared<L1Data>();
        }
        nodeManagement.AllNetwork->L1->Endpoint = endpoint;
        allNetwork = nodeManagement.AllNetwork;
    }
    SaveThen(
        QCoreApplication::instance(), [allNetwork] { return ServerUpdate(allNetwork); }, std::move(done));
}

}  // namespace stakeboard::ui
