/*
 * Judges rows to import against the registry and, when asked, applies them with a single save.
 * Both entry points first run the form's checks without the lock, then copy the registry's
 * addresses, names and groups under it and judge the rows in order against that copy. JudgeImport
 * stops there and changes nothing. ApplyImport judges and changes the registry within one hold of
 * registryLock, prepares the save under it and commits with the lock released. Undo records each
 * change as it is made, so that a failed save can be reversed.
 */
#include "core/peer_import.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "core/registry.h"
#include "core/utils/endpoint.h"
#include "core/utils/stored_text.h"
#include "core/utils/text.h"

namespace stakeboard {

namespace {

// What judging needs of the registry, copied under one hold of its lock.
struct RegistryKeys {
    std::unordered_map<std::string, std::pair<std::string, std::string>> byAddress;  // canonical → index, name
    std::unordered_map<std::string, std::string> nameOwner;                          // name → index
    std::unordered_set<std::string> groups;
};

RegistryKeys copyKeys() REQUIRES(registryLock) {
    RegistryKeys keys;
    keys.byAddress.reserve(nodeManagement.PeerMap.size());
    keys.nameOwner.reserve(nodeManagement.PeerMap.size());
    for (const auto& [index, peer] : nodeManagement.PeerMap) {
        // An index that does not parse gets no address entry, but its name below still counts as
        // taken.
        if (const Result<utils::Endpoint> endpoint = utils::ParseEndpoint(index)) {
            keys.byAddress.emplace(endpoint->Canonical(), std::make_pair(index, peer->Name));
        }
        keys.nameOwner.emplace(peer->Name, index);
    }
    for (const auto& group : nodeManagement.PeerGroup) {
        keys.groups.insert(group->Name);
    }
    return keys;
}

bool holdsControlChar(const ImportRow& row) {
    return utils::HasControlChar(row.name) || utils::HasControlChar(row.group) || utils::HasControlChar(row.endpoint) ||
           utils::HasControlChar(row.rpcUser) || utils::HasControlChar(row.rpcPwd);
}

// The verdict of PeerAdd's own checks, the file's earlier rows and the registry on one row the form took.
void judgeOne(JudgedRow& judged, const RegistryKeys& keys, const ImportChoices& choices,
              std::unordered_set<std::string>& fileAddresses, std::unordered_set<std::string>& fileNames) {
    const ImportRow& row = judged.row;
    // Overrides a verdict already set: a row first marked Duplicate can end up Refused, with
    // existingIndex and existingName still filled in.
    const auto refuse = [&judged](Error reason) {
        judged.verdict = ImportVerdict::Refused;
        judged.reason = std::move(reason);
    };
    // Tested ahead of the general check, which covers the group too, so that a bad group gets its
    // own message.
    if (utils::HasControlChar(row.group)) {
        return refuse(Text(QT_TRANSLATE_NOOP("CoreText", "分组名不能包含控制字符")));
    }
    if (holdsControlChar(row)) {
        return refuse(Text(QT_TRANSLATE_NOOP("CoreText", "节点配置不能包含控制字符")));
    }
    const Result<utils::Endpoint> endpoint = utils::ParseEndpoint(row.endpoint);
    if (!endpoint) {
        return refuse(Text(QT_TRANSLATE_NOOP("CoreText", "节点地址无效：%1"), endpoint.error()));
    }
    if (!utils::IsStorableText(row.rpcUser) || !utils::IsStorableText(row.rpcPwd)) {
        return refuse(Text(QT_TRANSLATE_NOOP("CoreText", "RPC用户名或密码含有无效字符")));
    }
    const std::string canonical = endpoint->Canonical();
    // The address is claimed here, before the names are looked at: a later row with the same
    // address is refused even if this one then fails on its name.
    if (!fileAddresses.insert(canonical).second) {
        return refuse(Text(QT_TRANSLATE_NOOP("CoreText", "节点已存在")));
    }
    const auto existing = keys.byAddress.find(canonical);
    // Points into `keys`, which stays unchanged while judging; null means no peer stands at this
    // address.
    const std::string* self = existing == keys.byAddress.end() ? nullptr : &existing->second.first;
    const auto owner = keys.nameOwner.find(row.name);
    // A peer may keep its own name. The names are those held before the import, so two rows that
    // swap the names of peers A and B are both refused when updating.
    const bool nameTakenInRegistry = owner != keys.nameOwner.end() && (self == nullptr || owner->second != *self);
    const bool nameTakenInFile = fileNames.contains(row.name);
    if (self != nullptr) {
        judged.verdict = ImportVerdict::Duplicate;
        judged.existingIndex = existing->second.first;
        judged.existingName = existing->second.second;
        if (choices.updateDuplicates && (nameTakenInRegistry || nameTakenInFile)) {
            return refuse(Text(QT_TRANSLATE_NOOP("CoreText", "节点名称已存在")));
        }
        // A duplicate that will be skipped changes nothing, so its name is not reserved against
        // later rows.
        if (choices.updateDuplicates) {
            fileNames.insert(row.name);
        }
        return;
    }
    if (nameTakenInRegistry || nameTakenInFile) {
        return refuse(Text(QT_TRANSLATE_NOOP("CoreText", "节点名称已存在")));
    }
    fileNames.insert(row.name);
    judged.verdict = ImportVerdict::New;
}

// `formSays` runs parallel to `rows`, one entry per row at the same position; the rows are moved
// into the result.
std::vector<JudgedRow> judgeAgainst(std::vector<ImportRow> rows, const RegistryKeys& keys, const ImportChoices& choices,
                                    const std::vector<std::optional<Error>>& formSays) {
    std::vector<JudgedRow> judged;
    judged.reserve(rows.size());
    std::unordered_set<std::string> fileAddresses;
    std::unordered_set<std::string> fileNames;
    fileAddresses.reserve(rows.size());
    fileNames.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        JudgedRow& one = judged.emplace_back();
        one.row = std::move(rows[i]);
        // The verdict keeps its default, Refused. Skipping judgeOne also leaves the row's address
        // and name unclaimed, so a later row may still use them.
        if (one.row.refused) {
            one.reason = *one.row.refused;
            continue;
        }
        if (formSays[i]) {
            one.reason = *formSays[i];
            continue;
        }
        judgeOne(one, keys, choices, fileAddresses, fileNames);
    }
    return judged;
}

// The form's verdicts, without the lock: the checks are the window's and may take their time.
std::vector<std::optional<Error>> formVerdicts(std::vector<ImportRow>& rows, const ImportChoices& choices,
                                               const ImportFormCheck& check) {
    std::vector<std::optional<Error>> verdicts;
    verdicts.reserve(rows.size());
    for (ImportRow& row : rows) {
        // The group is settled in the row itself before the check runs, so the form, the judging
        // and the change all see the same one.
        if (!choices.group.empty()) {
            row.group = choices.group;
        }
        if (row.group.empty()) {
            row.group = std::string(DefaultGroupName);  // the add form's group until another is chosen
        }
        // An empty std::function would throw if called, so no check means no complaint; a row
        // already refused keeps its first reason.
        verdicts.push_back(row.refused || !check ? std::nullopt : check(row));
    }
    return verdicts;
}

// What an import changed, to put back when its save fails.
struct Undo {
    std::vector<std::shared_ptr<Peer>> added;
    std::vector<std::shared_ptr<Group>> createdGroups;
    struct Updated {
        std::shared_ptr<Peer> peer;
        std::string name, group, rpcUser, rpcPwd;
    };
    std::vector<Updated> updated;

    // Takes changes back by record identity, not by position: after a failed commit the lock was
    // free for a while, and others may have added or removed peers.
    void putBack() REQUIRES(registryLock) {
        // A set of pointers lets the list be cleaned in one pass; `added` keeps the records alive
        // meanwhile.
        const std::unordered_set<Peer*> gone = [this] {
            std::unordered_set<Peer*> set;
            for (const auto& peer : added) {
                set.insert(peer.get());
            }
            return set;
        }();
        auto& list = nodeManagement.PeerList;
        list.erase(std::remove_if(list.begin(), list.end(), [&gone](const auto& p) { return gone.contains(p.get()); }),
                   list.end());
        for (const auto& peer : added) {
            const auto found = nodeManagement.PeerMap.find(peer->Index);
            // The entry goes only if it still holds this very record, not another one now standing
            // at that index.
            if (found != nodeManagement.PeerMap.end() && found->second == peer) {
                nodeManagement.PeerMap.erase(found);
            }
        }
        auto& groups = nodeManagement.PeerGroup;
        groups.erase(std::remove_if(groups.begin(), groups.end(),
                                    [this](const auto& g) {
                                        return std::find(createdGroups.begin(), createdGroups.end(), g) !=
                                               createdGroups.end();
                                    }),
                     groups.end());
        // Order does not matter here: an address is accepted once per file, so no peer is recorded
        // twice.
        for (const Updated& before : updated) {
            before.peer->Name = before.name;
            before.peer->Group = before.group;
            before.peer->RpcUser = before.rpcUser;
            before.peer->RpcPwd = before.rpcPwd;
        }
    }
};

// `keys.groups` is both the test and the record: the first row naming an unknown group creates it,
// and later rows find it there.
void ensureGroup(const std::string& name, RegistryKeys& keys, Undo& undo, ImportOutcome& outcome)
    REQUIRES(registryLock) {
    if (keys.groups.insert(name).second) {
        auto group = std::make_shared<Group>(Group{name, true});
        nodeManagement.PeerGroup.push_back(group);
        undo.createdGroups.push_back(group);
        outcome.createdGroups.push_back(name);
    }
}

// Makes the judged rows' changes in the registry; what it changed goes into `undo`.
void applyJudged(ImportOutcome& outcome, RegistryKeys& keys, const ImportChoices& choices, Undo& undo)
    REQUIRES(registryLock) {
    for (const JudgedRow& judged : outcome.rows) {
        const ImportRow& row = judged.row;
        switch (judged.verdict) {
        case ImportVerdict::Refused:
            ++outcome.refused;
            break;
        case ImportVerdict::Duplicate: {
            if (!choices.updateDuplicates) {
                ++outcome.skipped;
                break;
            }
            // at() finds the index because `keys` was copied from this map under the same hold of
            // the lock, and nothing is erased in between.
            const std::shared_ptr<Peer>& peer = nodeManagement.PeerMap.at(judged.existingIndex);
            // The old values must be saved before the assignments below overwrite them.
            undo.updated.push_back({peer, peer->Name, peer->Group, peer->RpcUser, peer->RpcPwd});
            ensureGroup(row.group, keys, undo, outcome);
            peer->Name = row.name;
            peer->Group = row.group;
            peer->RpcUser = row.rpcUser;
            peer->RpcPwd = row.rpcPwd;
            ++outcome.updated;
            break;
        }
        case ImportVerdict::New: {
            ensureGroup(row.group, keys, undo, outcome);
            auto peer = std::make_shared<Peer>();
            peer->Index = row.endpoint;
            peer->Endpoint = row.endpoint;
            peer->Name = row.name;
            peer->Group = row.group;
            peer->RpcUser = row.rpcUser;
            peer->RpcPwd = row.rpcPwd;
            peer->Actived = choices.switchOn;
            // The list and the map must share one record, as the undo looks for the same pointer
            // in both.
            nodeManagement.PeerList.push_back(peer);
            nodeManagement.PeerMap[peer->Index] = peer;
            undo.added.push_back(std::move(peer));
            ++outcome.added;
            break;
        }
        }
    }
}

}  // namespace

std::vector<JudgedRow> JudgeImport(std::vector<ImportRow> rows, const ImportChoices& choices,
                                   const ImportFormCheck& check) {
    // Must run before judgeAgainst, which moves the rows away; it also writes the final group into
    // them.
    const std::vector<std::optional<Error>> formSays = formVerdicts(rows, choices, check);
    RegistryKeys keys;
    {
        MutexLock lock(registryLock);
        keys = copyKeys();
    }
    // Works on the copy with the lock released, so the verdicts may be outdated by the time of an
    // import; ApplyImport therefore judges afresh.
    return judgeAgainst(std::move(rows), keys, choices, formSays);
}

Result<ImportOutcome> ApplyImport(std::vector<ImportRow> rows, const ImportChoices& choices,
                                  const ImportFormCheck& check) {
    const std::vector<std::optional<Error>> formSays = formVerdicts(rows, choices, check);
    ImportOutcome outcome;
    Undo undo;
    Result<PendingSave> pending;
    {
        MutexLock lock(registryLock);
        // Copying, judging and applying share one hold of the lock, so no peer can appear or
        // vanish between a verdict and its change.
        RegistryKeys keys = copyKeys();
        outcome.rows = judgeAgainst(std::move(rows), keys, choices, formSays);
        applyJudged(outcome, keys, choices, undo);
        if (outcome.added == 0 && outcome.updated == 0) {
            return outcome;  // nothing to write
        }
        pending = PrepareSave();
        // Still under the first hold of the lock, so putBack can run directly; after a failed
        // commit the lock has to be taken again.
        if (!pending) {
            undo.putBack();
            return std::unexpected(pending.error());
        }
    }
    // Written without the lock, so other threads can already see the imported peers before the
    // file holds them.
    if (Status saved = CommitSave(pending); !saved) {
        MutexLock lock(registryLock);
        undo.putBack();
        return std::unexpected(saved.error());
    }
    return outcome;
}

}  // namespace stakeboard
