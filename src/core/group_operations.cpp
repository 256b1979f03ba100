#include "core/group_operations.h"

#include <cstdio>
#include <mutex>

#include <fmt/format.h>

#include "core/registry.h"

namespace stakeboard {

namespace {

bool groupNameTaken(const std::string& name, size_t except) {
    for (size_t i = 0; i < nodeManagement.PeerGroup.size(); ++i) {
        if (i != except && nodeManagement.PeerGroup[i]->Name == name) {
            return true;
        }
    }
    return false;
}

void moveGroupPeers(const std::string& from, const std::string& to) {
    for (auto& [index, peer] : nodeManagement.PeerMap) {
        if (peer->Group == from) {
            peer->Group = to;
        }
    }
}

}  // namespace

Status PeerGroupAdd(const std::string& name) {
    Result<PendingSave> pending;
    {
        std::lock_guard lock(registryLock);
        if (groupNameTaken(name, nodeManagement.PeerGroup.size())) {
            return Fail("分组名重复！");
        }
        nodeManagement.PeerGroup.push_back(std::make_shared<Group>(Group{name, true}));
        pending = PrepareSave();
    }
    if (Status saved = CommitSave(pending); !saved) {
        return Fail(fmt::format("PeerGroupAdd Err:{}", saved.error().message));
    }
    return {};
}

void PeerGroupIsShowSet(const std::string& name, bool show) {
    std::vector<Result<PendingSave>> pending;  // one save per group of that name, as there can only be one
    {
        std::lock_guard lock(registryLock);
        for (const auto& group : nodeManagement.PeerGroup) {
            if (group->Name == name) {
                group->Show = show;
                pending.push_back(PrepareSave());
            }
        }
    }
    for (const Result<PendingSave>& save : pending) {
        if (Status saved = CommitSave(save); !saved) {
            fmt::print("PeerGroupIsShowSet Err:{}\n", saved.error().message);
            std::fflush(stdout);
        }
    }
}

Status PeerGroupDelete(size_t position) {
    Result<PendingSave> pending;
    {
        std::lock_guard lock(registryLock);
        if (position >= nodeManagement.PeerGroup.size()) {
            return Fail("分组不存在");
        }
        const std::string name = nodeManagement.PeerGroup[position]->Name;
        if (name == DefaultGroupName) {
            return Fail("默认分组无法删除");
        }
        moveGroupPeers(name, std::string(DefaultGroupName));
        nodeManagement.PeerGroup.erase(nodeManagement.PeerGroup.begin() + static_cast<std::ptrdiff_t>(position));
        pending = PrepareSave();
    }
    if (Status saved = CommitSave(pending); !saved) {
        return Fail(fmt::format("PeerGroupDelete Err:{}", saved.error().message));
    }
    return {};
}

Status PeerGroupUpdate(size_t position, const std::string& name) {
    Result<PendingSave> pending;
    {
        std::lock_guard lock(registryLock);
        if (name == DefaultGroupName) {
            return Fail("默认分组无法修改！");
        }
        if (position >= nodeManagement.PeerGroup.size()) {
            return Fail("分组不存在");
        }
        if (groupNameTaken(name, position)) {
            return Fail("分组名重复！");
        }
        Group& group = *nodeManagement.PeerGroup[position];
        moveGroupPeers(group.Name, name);
        group.Name = name;
        pending = PrepareSave();
    }
    if (Status saved = CommitSave(pending); !saved) {
        return Fail(fmt::format("PeerGroupUpdate Err:{}", saved.error().message));
    }
    return {};
}

std::vector<std::string> PeerGroupNames() {
    std::lock_guard lock(registryLock);
    std::vector<std::string> names;
    names.reserve(nodeManagement.PeerGroup.size());
    for (const auto& group : nodeManagement.PeerGroup) {
        names.push_back(group->Name);
    }
    return names;
}

bool PeerGroupIsShow(const std::string& name) {
    std::lock_guard lock(registryLock);
    for (const auto& group : nodeManagement.PeerGroup) {
        if (group->Name == name) {
            return group->Show;
        }
    }
    return false;
}

}  // namespace stakeboard
