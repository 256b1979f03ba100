#pragma once

#include <memory>

#include "core/error.h"
#include "core/records.h"

namespace stakeboard {

// Makes `allNetwork` the registry's statistics record and saves; on a failed save the record stays in
// place and the error reads "ServerUpdate Err:" and the save's text. A non-empty endpoint that is no address
// (utils::ParseEndpoint) is refused before anything is saved: "统计服务器地址无效：<reason>".
Status ServerUpdate(std::shared_ptr<AllNetworkData> allNetwork);

}  // namespace stakeboard
