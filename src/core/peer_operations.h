#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/records.h"

// Peers: adding, editing, removing, and switching their polling on and off. Each operation holds the
// registry lock (PeerRemove lets go of it while it waits) and saves at once when it changed a stored field.
namespace stakeboard {

// Adds `peer` (Index == Endpoint, fresh PeerData) at the end. Fails with "节点已存在" for a taken endpoint,
// also one written differently that reaches the same address and port ("127.000.000.001:80" beside
// "127.0.0.1:80"), "节点地址无效：<reason>" for an endpoint that is no address (utils::ParseEndpoint),
// "节点名称已存在" for a taken name, "节点配置不能包含控制字符" when its name, group, endpoint or credentials
// hold a control character (utils::HasControlChar), whatever form let it through, and "RPC用户名或密码含有无效字符"
// for credentials the configuration file could not keep byte for byte.
Status PeerAdd(std::shared_ptr<Peer> peer);

// Gives the peer under `id` the name, group, credentials (the password and its keyring reference, KeyringRef), trusted
// certificate (TlsPin) and endpoint of `values`. A blank password with the reference the peer still waits on keeps
// it waiting (core/keyring_passwords.h). A new
// endpoint re-keys the peer and starts its live data afresh (from `values.PeerData`); its place and switch stay. A new
// endpoint at another peer's address and port, however written, fails with "节点不能重复！"; the other refusals are
// PeerAdd's.
Status PeerUpdate(const std::string& id, const Peer& values);

// Switches the peer off, waits for the poller to let go of it (twice UpdateDur, about a second, without
// the lock), then removes it and saves. Blocks its caller: never call it on the GUI thread. When the save
// fails the peer is put back as the file still has it: at its place in the list, switched as before,
// not being deleted.
Status PeerRemove(const std::string& id);

// The peers being polled, in no particular order.
std::vector<std::shared_ptr<Peer>> ListActived();

// After an update: keeps `peer` on only if the registry still holds this very record, switched on, under its
// index.
void SetActived(const std::shared_ptr<Peer>& peer);

// The polling switch of a card. Nothing is saved: every peer starts switched off.
void SetActivedOn(const std::string& index);
void SetActivedOff(const std::string& index);

}  // namespace stakeboard
