#pragma once

#include <memory>

#include "core/error.h"
#include "core/records.h"

namespace stakeboard {

// Makes `allNetwork` the registry's statistics record and saves; on a failed save the record stays in
// place and the error reads "ServerUpdate Err:" and the save's text.
Status ServerUpdate(std::shared_ptr<AllNetworkData> allNetwork);

}  // namespace stakeboard
