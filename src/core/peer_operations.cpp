#include "core/peer_operations.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "core/registry.h"
#include "core/update_dur.h"
#include "core/utils/endpoint.h"
#include "core/utils/stored_text.h"
#include "core/utils/text.h"

namespace stakeboard {

namespace {

std::shared_ptr<Peer> findPeer(const std::string& index) REQUIRES(registryLock) {
    const auto found = nodeManagement.PeerMap.find(index);
    return found == nodeManagement.PeerMap.end() ? nullptr : found->second;
}

// The stored texts of a peer as the dialogs hand them in: none may carry a control character, which would
// reach a request header (the credentials) or the file raw.
bool hasControlChar(const Peer& peer) {
    for (const std::string* text :
         {&peer.Index, &peer.Name, &peer.Group, &peer.Endpoint, &peer.RpcUser, &peer.RpcPwd, &peer.TlsPin}) {
        if (utils::HasControlChar(*text)) {
            return true;
        }
    }
    return false;
}

// Whether a peer other than `self` is at the address `endpoint` reaches, however its text is written
// ("127.0.0.1:80" and "127.000.000.001:80" are one node).
bool addressTaken(const utils::Endpoint& endpoint, const Peer* self) REQUIRES(registryLock) {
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

constexpr const char* ControlCharRefusal = QT_TRANSLATE_NOOP("CoreText", "节点配置不能包含控制字符");

// Where a peer taken out of `list` goes back: before the peer that followed it, when that one is still listed
// (others may have been added or removed meanwhile); else at its old position, or at the end.
std::vector<std::shared_ptr<Peer>>::iterator placeFor(std::vector<std::shared_ptr<Peer>>& list,
                                                      const std::shared_ptr<Peer>& follower, std::ptrdiff_t position) {
    if (follower) {
        if (const auto found = std::find(list.begin(), list.end(), follower); found != list.end()) {
            return found;
        }
    }
    return list.begin() + std::min(position, static_cast<std::ptrdiff_t>(list.size()));
}

// Credentials the configuration file would not keep byte for byte (control characters are refused before).
Status checkStoredTexts(const Peer& peer) {
    if (!utils::IsStorableText(peer.RpcUser) || !utils::IsStorableText(peer.RpcPwd)) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "RPC用户名或密码含有无效字符"));
    }
    return {};
}

}  // namespace

Status PeerAdd(std::shared_ptr<Peer> peer) {
    if (hasControlChar(*peer)) {
        return Fail(ControlCharRefusal);
    }
    Result<PendingSave> pending;
    {
        MutexLock lock(registryLock);
        if (nodeManagement.PeerMap.contains(peer->Index)) {
            return Fail(QT_TRANSLATE_NOOP("CoreText", "节点已存在"));
        }
        const Result<utils::Endpoint> endpoint = utils::ParseEndpoint(peer->Index);
        if (!endpoint) {
            return Fail(QT_TRANSLATE_NOOP("CoreText", "节点地址无效：%1"), endpoint.error());
        }
        if (addressTaken(*endpoint, nullptr)) {
            return Fail(QT_TRANSLATE_NOOP("CoreText", "节点已存在"));
        }
        for (const auto& [index, existing] : nodeManagement.PeerMap) {
            if (existing->Name == peer->Name) {
                return Fail(QT_TRANSLATE_NOOP("CoreText", "节点名称已存在"));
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
        return Fail("PeerAddErr:%1", saved.error());
    }
    return {};
}

Status PeerUpdate(const std::string& id, const Peer& values) {
    if (hasControlChar(values)) {
        return Fail(ControlCharRefusal);
    }
    Result<PendingSave> pending;
    {
        MutexLock lock(registryLock);
        std::shared_ptr<Peer> existing = findPeer(id);
        if (!existing) {
            return Fail(QT_TRANSLATE_NOOP("CoreText", "节点不存在1！"));
        }
        for (const auto& [index, other] : nodeManagement.PeerMap) {
            if (other->Name == values.Name && index != id) {
                return Fail(QT_TRANSLATE_NOOP("CoreText", "节点名称已存在"));
            }
        }
        if (Status storable = checkStoredTexts(values); !storable) {
            return storable;
        }
        if (values.Index != existing->Index) {
            if (nodeManagement.PeerMap.contains(values.Index)) {
                return Fail(QT_TRANSLATE_NOOP("CoreText", "节点不能重复！"));
            }
            const Result<utils::Endpoint> endpoint = utils::ParseEndpoint(values.Index);
            if (!endpoint) {
                return Fail(QT_TRANSLATE_NOOP("CoreText", "节点地址无效：%1"), endpoint.error());
            }
            if (addressTaken(*endpoint, existing.get())) {
                return Fail(QT_TRANSLATE_NOOP("CoreText", "节点不能重复！"));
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
        // A blank password from a form that never had the keyring's keeps the reference it waits on: a blank
        // one is never written in its place.
        const bool keepsWaiting =
            existing->PasswordAwaitsKeyring && values.RpcPwd.empty() && values.KeyringRef == existing->KeyringRef;
        existing->RpcPwd = values.RpcPwd;
        existing->KeyringRef = values.KeyringRef;
        existing->PasswordAwaitsKeyring = keepsWaiting;
        existing->TlsPin = values.TlsPin;
        pending = PrepareSave();
    }
    if (Status saved = CommitSave(pending); !saved) {
        return Fail("PeerUpdate Err:%1", saved.error());
    }
    return {};
}

Status PeerRemove(const std::string& id) {
    MutexLock lock(registryLock);
    std::shared_ptr<Peer> peer = findPeer(id);
    if (!peer) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "节点不存在！"));
    }
    const bool wasActived = peer->Actived;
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
    const auto position = first - list.begin();
    std::shared_ptr<Peer> listed;
    std::shared_ptr<Peer> follower;  // the peer after it, to find its place again should others move
    if (first != list.end()) {
        listed = *first;
        follower = first + 1 != list.end() ? *(first + 1) : nullptr;
        list.erase(first);
    }
    Result<PendingSave> pending = PrepareSave();
    lock.unlock();
    if (Status saved = CommitSave(pending); !saved) {
        // The file still lists the peer: it goes back where it stood, as it was, so that the page shows it
        // and it can be removed again (left out of the list but in the map, it could be neither seen nor
        // added again).
        lock.lock();
        if (listed) {
            list.insert(placeFor(list, follower, position), listed);
        }
        peer->IsDeleting = false;
        peer->Actived = wasActived;
        return Fail("PeerRemove Err :%1", saved.error());
    }
    lock.lock();
    // Nobody can have taken the index meanwhile: adding or re-keying onto an index in the map is refused.
    nodeManagement.PeerMap.erase(id);
    return {};
}

std::vector<std::shared_ptr<Peer>> ListActived() {
    MutexLock lock(registryLock);
    std::vector<std::shared_ptr<Peer>> active;
    for (const auto& [index, peer] : nodeManagement.PeerMap) {
        if (peer->Actived) {
            active.push_back(peer);
        }
    }
    return active;
}

void SetActived(const std::shared_ptr<Peer>& peer) {
    MutexLock lock(registryLock);
    std::shared_ptr<Peer> current = findPeer(peer->Index);
    // Only the record the map still holds: a record removed (or re-keyed away) while its update ran must not
    // take the place of the peer that now stands at its endpoint.
    if (current == peer && current->Actived) {
        peer->Actived = true;
        nodeManagement.PeerMap[peer->Index] = peer;
    }
}

void SetActivedOn(const std::string& index) {
    MutexLock lock(registryLock);
    if (std::shared_ptr<Peer> peer = findPeer(index)) {
        peer->Actived = true;
    }
}

void SetActivedOff(const std::string& index) {
    MutexLock lock(registryLock);
    if (std::shared_ptr<Peer> peer = findPeer(index)) {
        peer->Actived = false;
        peer->PeerData->Online = false;
    }
}

}  // namespace stakeboard
