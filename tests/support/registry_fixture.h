#pragma once

#include <memory>
#include <string>

#include "core/records.h"
#include "support/temp_dir.h"

namespace stakeboard::test {

// A fresh process-wide registry whose file lives in `dir`: the default group, no peers.
void ResetRegistry(const TempDir& dir);

// Puts a peer straight into the registry (no save), as if it had been loaded, and returns it.
std::shared_ptr<Peer> InsertPeer(const std::string& name, const std::string& endpoint, bool actived,
                                 const std::string& group = "默认分组");

}  // namespace stakeboard::test
