#pragma once

#include <string>
#include <vector>

#include "core/error.h"

// Groups of peers. Each operation takes the registry lock for its whole run and saves at once; a change
// whose save failed stays in memory and the error says so.
namespace stakeboard {

// Appends a shown group. Fails with "分组名重复！" when the name is taken (the default group's included).
Status PeerGroupAdd(const std::string& name);

// Shows or hides every group of this name, saving after each; a failed save is one line on standard output.
void PeerGroupIsShowSet(const std::string& name, bool show);

// Deletes the group at `position`, moving its peers into the default group, which cannot be deleted.
Status PeerGroupDelete(size_t position);

// Renames the group at `position`, carrying its peers along. The default group's name cannot be given,
// nor the name of another group.
Status PeerGroupUpdate(size_t position, const std::string& name);

// The names of all groups, in order.
std::vector<std::string> PeerGroupNames();

// The `Show` flag of the first group with this name; false when there is none.
bool PeerGroupIsShow(const std::string& name);

}  // namespace stakeboard
