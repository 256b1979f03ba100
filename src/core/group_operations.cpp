/*
 * Adds, deletes, renames and shows or hides groups in the registry. A change is checked and made
 * under the registry lock, where PrepareSave fills `pending`; CommitSave runs after the lock is
 * released, so other threads can use the registry meanwhile. Peers belong to a group by its name,
 * not by a pointer, so a rename or deletion has to rewrite its peers in the same hold of the lock.
 */
#include "core/group_operations.h"

#include <cstdio>
#include <mutex>

#include <fmt/format.h>

#include "core/registry.h"
#include "core/utils/text.h"

namespace stakeboard {

namespace {

// QT_TRANSLATE_NOOP leaves the literal as it is and marks it for translation; two functions share
// each of these texts.
constexpr const char* MissingGroup = QT_TRANSLATE_NOOP("CoreText", "分组不存在");
constexpr const char* ControlCharRefusal = QT_TRANSLATE_NOOP("CoreText", "分组名不能包含控制字符");

// `except` is the position left out of the comparison: a rename passes its own, so a group does
// not clash with itself, and an addition passes the size, which leaves none out (with three
// groups, 3 matches no index from 0 to 2).
bool groupNameTaken(const std::string& name, size_t except) REQUIRES(registryLock) {
    for (size_t i = 0; i < nodeManagement.PeerGroup.size(); ++i) {
        if (i != except && nodeManagement.PeerGroup[i]->Name == name) {
            return true;
        }
    }
    return false;
}

// A peer left with the old name would point at a group that no longer exists, so a rename and a
// deletion both call this before they touch the group.
void moveGroupPeers(const std::string& from, const std::string& to) REQUIRES(registryLock) {
    for (auto& [index, peer] : nodeManagement.PeerMap) {
        if (peer->Group == from) {
            peer->Group = to;
        }
    }
}

// Where the group of this name stands now; past the end when there is none.
size_t positionOf(const std::string& name) REQUIRES(registryLock) {
    for (size_t i = 0; i < nodeManagement.PeerGroup.size(); ++i) {
        if (nodeManagement.PeerGroup[i]->Name == name) {
            return i;
        }
    }
    // The size fails the bounds check in deleteAt and renameAt, which turns an unknown name into
    // "分组不存在".
    return nodeManagement.PeerGroup.size();
}

// The checks and the change of a deletion, and the save to write in `pending`. A
// refusal changes nothing.
Status deleteAt(size_t position, Result<PendingSave>& pending) REQUIRES(registryLock) {
    if (position >= nodeManagement.PeerGroup.size()) {
        return Fail(MissingGroup);
    }
    const std::string name = nodeManagement.PeerGroup[position]->Name;
    if (name == DefaultGroupName) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "默认分组无法删除"));
    }
    moveGroupPeers(name, std::string(DefaultGroupName));
    nodeManagement.PeerGroup.erase(nodeManagement.PeerGroup.begin() + static_cast<std::ptrdiff_t>(position));
    pending = PrepareSave();
    return {};
}

// The checks and the change of a rename, and the save to write in `pending`. A
// refusal changes nothing.
Status renameAt(size_t position, const std::string& name, Result<PendingSave>& pending) REQUIRES(registryLock) {
    if (utils::HasControlChar(name)) {
        return Fail(ControlCharRefusal);
    }
    // Tested before the position, so the default name is refused this way even when the group to
    // rename is already gone.
    if (name == DefaultGroupName) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "默认分组无法修改！"));
    }
    if (position >= nodeManagement.PeerGroup.size()) {
        return Fail(MissingGroup);
    }
    if (groupNameTaken(name, position)) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "分组名重复！"));
    }
    if (nodeManagement.PeerGroup[position]->Name == DefaultGroupName) {
        return Fail(
            QT_TRANSLATE_NOOP("CoreText", "默认分组无法修改！"));  // the page never offers it; whoever calls, it stays
    }
    Group& group = *nodeManagement.PeerGroup[position];
    // The order matters: `from` refers to group.Name itself, which must still hold the old name
    // while peers are compared. Changed first, it would equal `to` and the peers would stay behind
    // under the old name.
    moveGroupPeers(group.Name, name);
    group.Name = name;
    pending = PrepareSave();
    return {};
}

// Writes what a deletion or rename prepared, unless it was refused; without the lock.
Status commitDelete(const Status& checked, Result<PendingSave>& pending) EXCLUDES(registryLock) {
    // After a refusal `pending` still holds its default value, so nothing is committed and the
    // refusal is passed on.
    if (!checked) {
        return checked;
    }
    if (Status saved = CommitSave(pending); !saved) {
        return Fail("PeerGroupDelete Err:%1", saved.error());
    }
    return {};
}

Status commitRename(const Status& checked, Result<PendingSave>& pending) EXCLUDES(registryLock) {
    if (!checked) {
        return checked;
    }
    if (Status saved = CommitSave(pending); !saved) {
        return Fail("PeerGroupUpdate Err:%1", saved.error());
    }
    return {};
}

}  // namespace

Status PeerGroupAdd(const std::string& name) {
    if (utils::HasControlChar(name)) {
        return Fail(ControlCharRefusal);
    }
    Result<PendingSave> pending;
    {
        MutexLock lock(registryLock);
        if (groupNameTaken(name, nodeManagement.PeerGroup.size())) {
            return Fail(QT_TRANSLATE_NOOP("CoreText", "分组名重复！"));
        }
        nodeManagement.PeerGroup.push_back(std::make_shared<Group>(Group{name, true}));
        pending = PrepareSave();
    }
    // A failed save does not take the new group out of the list again.
    if (Status saved = CommitSave(pending); !saved) {
        return Fail("PeerGroupAdd Err:%1", saved.error());
    }
    return {};
}

// The flag is set and saved even when it already had that value; a name without a group saves
// nothing.
void PeerGroupIsShowSet(const std::string& name, bool show) {
    std::vector<Result<PendingSave>> pending;  // one save per group of that name, as there can only be one
    {
        MutexLock lock(registryLock);
        for (const auto& group : nodeManagement.PeerGroup) {
            if (group->Name == name) {
                group->Show = show;
                pending.push_back(PrepareSave());
            }
        }
    }
    for (Result<PendingSave>& save : pending) {
        if (Status saved = CommitSave(save); !saved) {
            fmt::print("PeerGroupIsShowSet Err:{}\n", saved.error().message);
            std::fflush(stdout);
        }
    }
}

Status PeerGroupDelete(size_t position) {
    Result<PendingSave> pending;
    Status checked;
    {
        MutexLock lock(registryLock);
        checked = deleteAt(position, pending);
    }
    return commitDelete(checked, pending);
}

Status PeerGroupDelete(const std::string& name) {
    Result<PendingSave> pending;
    Status checked;
    {
        MutexLock lock(registryLock);
        // Lookup and deletion share one hold of the lock, so the position cannot go stale between
        // them.
        checked = deleteAt(positionOf(name), pending);
    }
    return commitDelete(checked, pending);
}

Status PeerGroupUpdate(size_t position, const std::string& name) {
    Result<PendingSave> pending;
    Status checked;
    {
        MutexLock lock(registryLock);
        checked = renameAt(position, name, pending);
    }
    return commitRename(checked, pending);
}

Status PeerGroupUpdate(const std::string& current, const std::string& name) {
    Result<PendingSave> pending;
    Status checked;
    {
        MutexLock lock(registryLock);
        checked = renameAt(positionOf(current), name, pending);
    }
    return commitRename(checked, pending);
}

// Returns copies, usable after the lock is released, though the groups may have changed by then.
std::vector<std::string> PeerGroupNames() {
    MutexLock lock(registryLock);
    std::vector<std::string> names;
    names.reserve(nodeManagement.PeerGroup.size());
    for (const auto& group : nodeManagement.PeerGroup) {
        names.push_back(group->Name);
    }
    return names;
}

bool PeerGroupIsShow(const std::string& name) {
    MutexLock lock(registryLock);
    for (const auto& group : nodeManagement.PeerGroup) {
        if (group->Name == name) {
            return group->Show;
        }
    }
    return false;
}

}  // namespace stakeboard
