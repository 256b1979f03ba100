#include "core/peer_operations.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "core/registry.h"
#include "core/update_dur.h"
#include "core/utils/endpoint.h"
#include "core/utils/stored_text.h"

namespace stakeboard {

namespace {

std::shared_ptr<Peer> findPeer(const std::string& index) {
    const auto found = nodeManagement.PeerMap.find(index);
    return found == nodeManagement.PeerMap.end() ? nullptr : found->second;
}

// Whether a peer other than `self` is at the address `endpoint` reaches, however its text is written
// ("127.0.0.1:80" and "127.000.000.001:80" are one node). With registryLock held.
bool addressTaken(const utils::Endpoint& endpoint, const Peer* self) {
    const std::string canonical = endpoint.Canonical();
    for (const auto& [index, peer] : nodeManagement.PeerMap) {
        if (peer.get() == self) {
            continue;
        }
        const Result<utils::Endpoint> other = utils::ParseEndpoint(index);
        if (other && other->Canonical() == canonical) {
            return true;
        }
    }
    return false;
}

// What the configuration file could not take back at the next start: a control character in a text, a
// credential it would not keep byte for byte.
Status checkStoredTexts(const Peer& peer) {
    for (const std::string* text : {&peer.Name, &peer.Group, &peer.RpcUser, &peer.RpcPwd}) {
        if (utils::HasControlCharacter(*text)) {
            return Fail("节点信息含有控制字符");
        }
    }
    if (!utils::IsStorableText(peer.RpcUser) || !utils::IsStorableText(peer.RpcPwd)) {
        return Fail("RPC用户名或密码含有无效字符");
    }
    return {};
}

}  // namespace

Status PeerAdd(std::shared_ptr<Peer> peer) {
    Result<PendingSave> pending;
    {
        std::lock_guard lock(registryLock);
        if (nodeManagement.PeerMap.contains(peer->Index)) {
            return Fail("节点已存在");
        }
        const Result<utils::Endpoint> endpoint = utils::ParseEndpoint(peer->Index);
        if (!endpoint) {
            return Fail("节点地址无效：" + endpoint.error().message);
        }
        if (addressTaken(*endpoint, nullptr)) {
            return Fail("节点已存在");
        }
        for (const auto& [index, existing] : nodeManagement.PeerMap) {
            if (existing->Name == peer->Name) {
                return Fail("节点名称已存在");
            }
        }
        if (Status storable = checkStoredTexts(*peer); !storable) {
            return storable;
        }
        if (!peer->PeerData) {
            peer->PeerData = std::make_shared<PeerData>();
        }
        nodeManagement.PeerList.push_back(peer);
        nodeManagement.PeerMap[peer->Index] = peer;
        pending = PrepareSave();
    }
    if (Status saved = CommitSave(pending); !saved) {
        return Fail("PeerAddErr:" + saved.error().message);
    }
    return {};
}

Status PeerUpdate(const std::string& id, const Peer& values) {
    Result<PendingSave> pending;
    {
        std::lock_guard lock(registryLock);
        std::shared_ptr<Peer> existing = findPeer(id);
        if (!existing) {
            return Fail("节点不存在1！");
        }
        for (const auto& [index, other] : nodeManagement.PeerMap) {
            if (other->Name == values.Name && index != id) {
                return Fail("节点名称已存在");
            }
        }
        if (Status storable = checkStoredTexts(values); !storable) {
            return storable;
        }
        if (values.Index != existing->Index) {
            if (nodeManagement.PeerMap.contains(values.Index)) {
                return Fail("节点不能重复！");
            }
            const Result<utils::Endpoint> endpoint = utils::ParseEndpoint(values.Index);
            if (!endpoint) {
                return Fail("节点地址无效：" + endpoint.error().message);
            }
            if (addressTaken(*endpoint, existing.get())) {
                return Fail("节点不能重复！");
            }
            nodeManagement.PeerMap[values.Index] = existing;
            nodeManagement.PeerMap.erase(id);
            existing->Index = values.Index;
            existing->PeerData = values.PeerData ? values.PeerData : std::make_shared<PeerData>();
            existing->Endpoint = values.Endpoint;
        }
        existing->Name = values.Name;
        existing->Group = values.Group;
        existing->RpcUser = values.RpcUser;
        existing->RpcPwd = values.RpcPwd;
        pending = PrepareSave();
    }
    if (Status saved = CommitSave(pending); !saved) {
        return Fail("PeerUpdate Err:" + saved.error().message);
    }
    return {};
}

Status PeerRemove(const std::string& id) {
    std::unique_lock lock(registryLock);
    std::shared_ptr<Peer> peer = findPeer(id);
    if (!peer) {
        return Fail("节点不存在！");
    }
    peer->Actived = false;  // the poller starts nothing new for it from here
    lock.unlock();
    std::this_thread::sleep_for(UpdateDur);

    lock.lock();
    peer->IsDeleting = true;
    lock.unlock();
    std::this_thread::sleep_for(UpdateDur);

    lock.lock();
    auto& list = nodeManagement.PeerList;
    const auto first = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p->Index == id; });
    if (first != list.end()) {
        list.erase(first);
    }
    const Result<PendingSave> pending = PrepareSave();
    lock.unlock();
    if (Status saved = CommitSave(pending); !saved) {
        return Fail(fmt::format("PeerRemove Err :{}", saved.error().message));
    }
    lock.lock();
    // Nobody can have taken the index meanwhile: adding or re-keying onto an index in the map is refused.
    nodeManagement.PeerMap.erase(id);
    return {};
}

std::vector<std::shared_ptr<Peer>> ListActived() {
    std::lock_guard lock(registryLock);
    std::vector<std::shared_ptr<Peer>> active;
    for (const auto& [index, peer] : nodeManagement.PeerMap) {
        if (peer->Actived) {
            active.push_back(peer);
        }
    }
    return active;
}

void SetActived(const std::shared_ptr<Peer>& peer) {
    std::lock_guard lock(registryLock);
    std::shared_ptr<Peer> current = findPeer(peer->Index);
    // Only the record the map still holds: a record removed (or re-keyed away) while its update ran must not
    // take the place of the peer that now stands at its endpoint.
    if (current == peer && current->Actived) {
        peer->Actived = true;
        nodeManagement.PeerMap[peer->Index] = peer;
    }
}

void SetActivedOn(const std::string& index) {
    std::lock_guard lock(registryLock);
    if (std::shared_ptr<Peer> peer = findPeer(index)) {
        peer->Actived = true;
    }
}

void SetActivedOff(const std::string& index) {
    std::lock_guard lock(registryLock);
    if (std::shared_ptr<Peer> peer = findPeer(index)) {
        peer->Actived = false;
        peer->PeerData->Online = false;
    }
}

}  // namespace stakeboard
