#pragma once

#include <string>
#include <vector>

#include "core/error.h"

// Groups of peers. Each operation takes the registry lock for its whole run and saves at once; a change
// whose save failed stays in memory and the error says so.
namespace stakeboard {

// Appends a shown group. Fails with "分组名重复！" when the name is taken (the default group's included), and
// with "分组名不能包含控制字符" for a name holding a control character (utils::HasControlChar).
Status PeerGroupAdd(const std::string& name);

// Shows or hides every group of this name, saving after each; a failed save is one line on standard output.
void PeerGroupIsShowSet(const std::string& name, bool show);

// Deletes the group at `position`, moving its peers into the default group, which cannot be deleted.
// "分组不存在" for a position past the end.
Status PeerGroupDelete(size_t position);

// Deletes the group named `name`, wherever it stands when the operation runs. The dialogs call this one:
// they run on the save queue after the operations asked for before them, which may have moved or removed
// groups since the operator clicked. "分组不存在" when no group has that name any more: nothing changes.
Status PeerGroupDelete(const std::string& name);

// Renames the group at `position`, carrying its peers along. The default group can be neither renamed nor
// given as the new name, nor can the name of another group, nor a name with a control character
// ("分组名不能包含控制字符").
Status PeerGroupUpdate(size_t position, const std::string& name);

// Renames the group named `current` (looked up when the operation runs, as for PeerGroupDelete by name);
// "分组不存在" when no group has that name any more.
Status PeerGroupUpdate(const std::string& current, const std::string& name);

// The names of all groups, in order.
std::vector<std::string> PeerGroupNames();

// The `Show` flag of the first group with this name; false when there is none.
bool PeerGroupIsShow(const std::string& name);

}  // namespace stakeboard
