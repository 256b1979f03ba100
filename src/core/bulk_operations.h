#pragma once

#include <string>
#include <vector>

#include "core/error.h"

// Work on many peers at once, for a selection in the node page's table: each is one hold of the registry lock
// for the change and at most one save, and a failed save puts every peer back as the file still has it.
// Indexes of peers that are gone by then are passed over.
namespace stakeboard {

// Switches the polling of the peers under `indexes` on or off in one hold of the lock; nothing is saved (every
// peer starts switched off). Switched off, a peer also reads offline at once, as SetActivedOff does. The
// number of peers switched.
size_t SetActivedMany(const std::vector<std::string>& indexes, bool on);

// Moves the peers under `indexes` into the group `group` and saves once. "分组不存在" when no group has that
// name. When the save fails every peer gets its group back and the save's error is returned.
Status PeersMove(const std::vector<std::string>& indexes, const std::string& group);

// Removes the peers under `indexes` as PeerRemove removes one, all together: switched off, a wait for the
// poller to let go of them (twice UpdateDur, about a second, without the lock), then out of the list and one
// save. When the save fails every peer goes back to its place, switched as before, not being deleted. Blocks
// its caller: never call it on the GUI thread. The number of peers removed.
Result<size_t> PeersRemove(const std::vector<std::string>& indexes);

}  // namespace stakeboard
