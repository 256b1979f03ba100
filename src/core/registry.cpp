/*
 * Turns the configuration file into the registry and back. Loading checks the text's size and
 * structure, parses it, decodes it key by key and stops at the first error, so a half-read
 * registry never replaces the global one. Saving has two steps: PrepareSave copies the stored
 * fields and numbers the copy under `registryLock`, then CommitSave encodes it and writes it under
 * `writeLock`, skipping a copy that a higher number has overtaken. A file whose load failed is
 * remembered, and saves to it are refused until a load succeeds or fails on another path.
 */
#include "core/registry.h"

#include <yaml-cpp/yaml.h>

#include <unordered_map>

#include <fmt/format.h>

#include "core/notice_keys.h"
#include "core/notice_settings.h"
#include "core/utils/endpoint.h"
#include "core/utils/file.h"
#include "core/utils/stored_text.h"
#include "core/utils/text.h"
#include "core/yaml_reading.h"
#include "core/yaml_structure.h"

namespace stakeboard {

Mutex registryLock;
NodeManagement nodeManagement;
std::string PeerRecordFile = "configure.yaml";

namespace {

// Quoting keeps a text a text: a name such as "~" or "true" written plain would read as a null or
// a boolean in YAML.
void emitText(YAML::Emitter& out, const std::string& text) {
    out << YAML::DoubleQuoted << text;
}

using yaml::ErrorAt;
using yaml::MarkOf;
using yaml::ReadBool;
using yaml::ReadText;
using yaml::ShapeError;

// Calls `each` for every mapping of the sequence under `key`; null entries carry nothing and are skipped.
template <typename Each>
Status forEachMapping(const YAML::Node& root, const char* key, Each each) {
    // `root` is const, so looking up a missing key gives an undefined node and adds nothing to the
    // document. Missing and null both count as an empty list.
    const YAML::Node list = root[key];
    if (!list.IsDefined() || list.IsNull()) {
        return {};
    }
    if (!list.IsSequence()) {
        return std::unexpected(
            ShapeError(list, Text(QT_TRANSLATE_NOOP("CoreText", "\"%1\" 应为列表"), std::string(key))));
    }
    for (const YAML::Node& entry : list) {
        if (entry.IsNull()) {
            continue;
        }
        if (!entry.IsMap()) {
            return std::unexpected(
                ShapeError(entry, Text(QT_TRANSLATE_NOOP("CoreText", "\"%1\" 的条目应为映射"), std::string(key))));
        }
        // The first refused entry ends the walk. Entries decoded before it are already in the
        // registry being built, which the caller must then discard, as DecodeNodeManagement does.
        if (Status status = each(entry); !status) {
            return status;
        }
    }
    return {};
}

Status decodeGroup(const YAML::Node& entry, NodeManagement& registry) {
    auto group = std::make_shared<Group>();
    if (Status s = ReadText(entry, "name", group->Name); !s)
        return s;
    if (Status s = ReadBool(entry, "show", group->Show); !s)
        return s;
    if (Status s = DecodeSilence(entry, group->Silenced); !s)
        return s;
    if (Status s = DecodeBalanceFloor(entry, group->BalanceFloor); !s)
        return s;
    // Repaired before the check, so that control characters are looked for in the very text that
    // is kept.
    group->Name = utils::RepairText(group->Name);
    if (utils::HasControlChar(group->Name)) {
        return std::unexpected(ErrorAt(
            MarkOf(entry, "name"),
            //: %1: a group's name, as typed
            Text(QT_TRANSLATE_NOOP("CoreText", "分组“%1”的名称含有控制字符"), utils::QuoteForMessage(group->Name))));
    }
    registry.PeerGroup.push_back(std::move(group));
    return {};
}

// A peer's texts as the console can use and keep them: no control characters anywhere, credentials exactly as
// the file will hold them again (a changed password would stop working unnoticed), an endpoint that is an
// address and a port. Names come here repaired (utils::RepairText).
Status checkPeer(const YAML::Node& entry, const Peer& peer) {
    const std::string name = utils::QuoteForMessage(peer.Name);
    const struct {
        const char* key;
        const std::string& text;
        bool credential;
    } fields[] = {
        {"group", peer.Group, false},    {"name", peer.Name, false},    {"endpoint", peer.Endpoint, false},
        {"rpcuser", peer.RpcUser, true}, {"rpcpwd", peer.RpcPwd, true},
    };
    // The table's order decides which fault is reported when a peer has several: group first,
    // password last, and the endpoint's form only after all five passed.
    for (const auto& field : fields) {
        if (utils::HasControlChar(field.text)) {
            return std::unexpected(ErrorAt(
                MarkOf(entry, field.key),
                //: %1: a node's name, as typed; %2: the key in the configuration file
                Text(QT_TRANSLATE_NOOP("CoreText", "节点“%1”的 \"%2\" 含有控制字符"), name, std::string(field.key))));
        }
        // Credentials are refused rather than repaired, since a repaired password would be a
        // different one. Group and name were repaired by the caller, and the endpoint has its own
        // check below.
        if (field.credential && !utils::IsStorableText(field.text)) {
            return std::unexpected(ErrorAt(
                MarkOf(entry, field.key),
                //: %1: a node's name, as typed; %2: the key in the configuration file (a credential)
                Text(QT_TRANSLATE_NOOP("CoreText", "节点“%1”的 \"%2\" 含有无效的 UTF-8 字节或非字符，无法原样保存"),
                     name, std::string(field.key))));
        }
    }
    if (Result<utils::Endpoint> endpoint = utils::ParseEndpoint(peer.Endpoint); !endpoint) {
        return std::unexpected(
            //: %1: a node's name, as typed; %2: why its address is refused
            ErrorAt(MarkOf(entry, "endpoint"),
                    Text(QT_TRANSLATE_NOOP("CoreText", "节点“%1”的地址无效：%2"), name, endpoint.error())));
    }
    return {};
}

// Where each endpoint of the file was first seen, by the address it reaches.
struct SeenEndpoint {
    std::string name;
    int line = 0;
};

// Decodes one entry of "peer_list" and appends it to PeerList only. `Index` and the peer map are
// filled by DecodeNodeManagement once the whole document is accepted. `seen` must be the same map
// for all entries of one file, or duplicates go unnoticed.
Status decodePeer(const YAML::Node& entry, NodeManagement& registry,
                  std::unordered_map<std::string, SeenEndpoint>& seen) {
    auto peer = std::make_shared<Peer>();
    if (Status s = ReadText(entry, "group", peer->Group); !s)
        return s;
    if (Status s = ReadText(entry, "name", peer->Name); !s)
        return s;
    if (Status s = ReadText(entry, "endpoint", peer->Endpoint); !s)
        return s;
    if (Status s = ReadText(entry, "rpcuser", peer->RpcUser); !s)
        return s;
    if (Status s = ReadText(entry, "rpcpwd", peer->RpcPwd); !s)
        return s;
    if (Status s = DecodeSilence(entry, peer->Silenced); !s)
        return s;
    // A damaged name is repaired as it is read, strictly: the file's writer would decode it more loosely (an
    // overlong form can become a line feed there), and the window shows U+FFFD for it anyway.
    peer->Group = utils::RepairText(peer->Group);
    peer->Name = utils::RepairText(peer->Name);
    if (Status s = checkPeer(entry, *peer); !s)
        return s;
    // Two peers at one address would share one key of the map; one of them could never be removed.
    const YAML::Mark mark = MarkOf(entry, "endpoint");
    const auto [first, added] =
        seen.try_emplace(utils::ParseEndpoint(peer->Endpoint)->Canonical(), SeenEndpoint{peer->Name, mark.line + 1});
    // try_emplace leaves an existing entry as it was, so `first` still describes the earlier peer
    // and the message can name it.
    if (!added) {
        return std::unexpected(
            //: %1: the later node's name, as typed; %2: the line of the configuration file the first one stands
            //: on; %3: the first node's name
            ErrorAt(mark, Text(QT_TRANSLATE_NOOP("CoreText", "节点“%1”的地址与第%2行的节点“%3”相同"),
                               utils::QuoteForMessage(peer->Name), first->second.line,
                               utils::QuoteForMessage(first->second.name))));
    }
    registry.PeerList.push_back(std::move(peer));
    return {};
}

Status decodeAllNetwork(const YAML::Node& root, NodeManagement& registry) {
    const YAML::Node allNetwork = root["all_network"];
    if (!allNetwork.IsDefined() || allNetwork.IsNull()) {
        return {};
    }
    if (!allNetwork.IsMap()) {
        return std::unexpected(ShapeError(allNetwork, Text(QT_TRANSLATE_NOOP("CoreText", "\"all_network\" 应为映射"))));
    }
    const YAML::Node l1 = allNetwork["l1"];
    if (!l1.IsDefined() || l1.IsNull()) {
        return {};
    }
    if (!l1.IsMap()) {
        return std::unexpected(ShapeError(l1, Text(QT_TRANSLATE_NOOP("CoreText", "\"l1\" 应为映射"))));
    }
    // A reference into the registry's own record, so ReadText fills it in place. It relies on
    // AllNetwork and L1 being created together with the registry.
    std::string& endpoint = registry.AllNetwork->L1->Endpoint;
    if (Status s = ReadText(l1, "endpoint", endpoint); !s) {
        return s;
    }
    if (endpoint.empty()) {
        return {};  // no statistics server
    }
    if (Result<utils::Endpoint> parsed = utils::ParseEndpoint(endpoint); !parsed) {
        return std::unexpected(ErrorAt(MarkOf(l1, "endpoint"),
                                       Text(QT_TRANSLATE_NOOP("CoreText", "统计服务器地址无效：%1"), parsed.error())));
    }
    return {};
}

// Fills `registry` from the parsed document. Keys it does not ask for are passed over without an
// error.
Status decodeDocument(const YAML::Node& root, NodeManagement& registry) {
    if (!root.IsDefined() || root.IsNull()) {
        return {};  // an empty file holds no keys
    }
    if (!root.IsMap()) {
        return std::unexpected(ShapeError(root, Text(QT_TRANSLATE_NOOP("CoreText", "文件应为一个映射"))));
    }
    if (Status s = forEachMapping(root, "peer_group", [&](const YAML::Node& e) { return decodeGroup(e, registry); });
        !s) {
        return s;
    }
    std::unordered_map<std::string, SeenEndpoint> seen;
    if (Status s =
            forEachMapping(root, "peer_list", [&](const YAML::Node& e) { return decodePeer(e, registry, seen); });
        !s) {
        return s;
    }
    if (Status s = decodeAllNetwork(root, registry); !s) {
        return s;
    }
    // Absent and null leave the optional empty instead of storing a default, because the encoder
    // writes this key only when the optional holds a value. The other optional keys below follow
    // the same rule.
    if (root["desktop_notify"].IsDefined() && !root["desktop_notify"].IsNull()) {
        bool on = true;
        if (Status s = ReadBool(root, "desktop_notify", on); !s) {
            return s;
        }
        registry.DesktopNotify = on;
    }
    if (root["language"].IsDefined() && !root["language"].IsNull()) {
        std::string language;
        if (Status s = ReadText(root, "language", language); !s) {
            return s;
        }
        // Kept without comparing it to the known languages, so an unknown value survives the next
        // save.
        registry.Language = std::move(language);
    }
    RootNoticeKeys keys;
    if (Status s = DecodeRootNoticeKeys(root, keys); !s) {
        return s;
    }
    registry.ReminderFirstMinutes = keys.reminderFirstMinutes;
    registry.ReminderRepeatMinutes = keys.reminderRepeatMinutes;
    registry.CloseToTray = keys.closeToTray;
    // Pairs each key with the field it fills; another optional text needs only one more pair here,
    // besides its place in StoredFields and EncodeStoredRegistry.
    for (const auto& [key, field] :
         {std::pair{"node_view", &registry.NodeView}, std::pair{"window_geometry", &registry.WindowGeometry}}) {
        if (root[key].IsDefined() && !root[key].IsNull()) {
            std::string value;
            if (Status s = ReadText(root, key, value); !s) {
                return s;
            }
            *field = std::move(value);
        }
    }
    return {};
}

}  // namespace

// Copies by value everything the file holds, so the result can be encoded after `registryLock` is
// released while the live records go on changing. Null records are left out, and so is live state
// such as `Actived`, `Error` and `PeerData`. A new stored field has to be added here, in the
// encoder and in the decoder, or a save drops it.
StoredRegistry StoredFields(const NodeManagement& registry) {
    StoredRegistry stored;
    stored.groups.reserve(registry.PeerGroup.size());
    for (const auto& group : registry.PeerGroup) {
        if (group) {
            stored.groups.push_back(*group);
        }
    }
    stored.peers.reserve(registry.PeerList.size());
    for (const auto& peer : registry.PeerList) {
        if (peer) {
            stored.peers.push_back(
                {peer->Group, peer->Name, peer->Endpoint, peer->RpcUser, peer->RpcPwd, peer->Silenced});
        }
    }
    if (registry.AllNetwork && registry.AllNetwork->L1) {
        stored.statisticsEndpoint = registry.AllNetwork->L1->Endpoint;
    }
    stored.desktopNotify = registry.DesktopNotify;
    stored.language = registry.Language;
    stored.reminderFirstMinutes = registry.ReminderFirstMinutes;
    stored.reminderRepeatMinutes = registry.ReminderRepeatMinutes;
    stored.closeToTray = registry.CloseToTray;
    stored.nodeView = registry.NodeView;
    stored.windowGeometry = registry.WindowGeometry;
    return stored;
}

Result<std::string> EncodeStoredRegistry(const StoredRegistry& stored) {
    YAML::Emitter out;
    out << YAML::BeginMap;

    out << YAML::Key << "peer_group" << YAML::Value;
    // Flow applies to the next sequence only: an empty list is written as `[]`, while a list with
    // entries keeps the block form.
    if (stored.groups.empty()) {
        out << YAML::Flow;
    }
    out << YAML::BeginSeq;
    for (const Group& group : stored.groups) {
        out << YAML::BeginMap;
        out << YAML::Key << "name" << YAML::Value;
        emitText(out, group.Name);
        out << YAML::Key << "show" << YAML::Value << group.Show;
        EmitSilence(out, group.Silenced);
        EmitBalanceFloor(out, group.BalanceFloor);
        out << YAML::EndMap;
    }
    out << YAML::EndSeq;

    out << YAML::Key << "peer_list" << YAML::Value;
    if (stored.peers.empty()) {
        out << YAML::Flow;
    }
    out << YAML::BeginSeq;
    for (const StoredRegistry::StoredPeer& peer : stored.peers) {
        out << YAML::BeginMap;
        out << YAML::Key << "group" << YAML::Value;
        emitText(out, peer.group);
        out << YAML::Key << "name" << YAML::Value;
        emitText(out, peer.name);
        out << YAML::Key << "endpoint" << YAML::Value;
        emitText(out, peer.endpoint);
        out << YAML::Key << "rpcuser" << YAML::Value;
        emitText(out, peer.rpcUser);
        out << YAML::Key << "rpcpwd" << YAML::Value;
        emitText(out, peer.rpcPwd);
        EmitSilence(out, peer.silenced);
        out << YAML::EndMap;
    }
    out << YAML::EndSeq;

    // Written even when the endpoint is empty; decodeAllNetwork reads an empty endpoint as no
    // statistics server.
    out << YAML::Key << "all_network" << YAML::Value << YAML::BeginMap;
    out << YAML::Key << "l1" << YAML::Value << YAML::BeginMap;
    out << YAML::Key << "endpoint" << YAML::Value;
    emitText(out, stored.statisticsEndpoint);
    out << YAML::EndMap << YAML::EndMap;

    if (stored.desktopNotify) {
        out << YAML::Key << "desktop_notify" << YAML::Value << *stored.desktopNotify;
    }
    if (stored.language) {
        out << YAML::Key << "language" << YAML::Value;
        emitText(out, *stored.language);
    }
    EmitRootNoticeKeys(out, {stored.reminderFirstMinutes, stored.reminderRepeatMinutes, stored.closeToTray});
    if (stored.nodeView) {
        out << YAML::Key << "node_view" << YAML::Value;
        emitText(out, *stored.nodeView);
    }
    if (stored.windowGeometry) {
        out << YAML::Key << "window_geometry" << YAML::Value;
        emitText(out, *stored.windowGeometry);
    }

    out << YAML::EndMap;
    // The emitter records a misuse, such as a value without its key, in its state instead of
    // throwing, so one test at the end covers all the output above.
    if (!out.good()) {
        return Fail(std::string(out.GetLastError()));
    }
    std::string text = out.c_str();
    // The emitter ends without a line break after the last entry; this adds it.
    text += '\n';
    return text;
}

Result<std::string> EncodeNodeManagement(const NodeManagement& registry) {
    return EncodeStoredRegistry(StoredFields(registry));
}

// Builds a registry from the file's text without touching the global one. The size test comes
// first and the structure check second, so that YAML::Load builds its tree only from a text both
// have accepted.
Result<NodeManagement> DecodeNodeManagement(const std::string& yaml) {
    if (yaml.size() > MaxConfigBytes) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "配置文件过大：超过 %1 MiB"), MaxConfigBytes / (1024 * 1024));
    }
    if (Status structure = CheckYamlStructure(yaml, MaxConfigNodes); !structure) {
        return std::unexpected(structure.error());
    }
    NodeManagement registry;
    // yaml-cpp throws on text it cannot parse and on some wrong uses of a node, so the decoding
    // runs inside the block too; an exception becomes an ordinary error result.
    try {
        const YAML::Node root = YAML::Load(yaml);
        if (Status s = decodeDocument(root, registry); !s) {
            return std::unexpected(s.error());
        }
    } catch (const YAML::Exception& e) {
        return Fail(std::string(e.what()));
    }

    bool hasDefault = false;
    for (const auto& group : registry.PeerGroup) {
        hasDefault = hasDefault || group->Name == DefaultGroupName;
    }
    // A file without the default group, an empty one included, gets it at the end of the list and
    // shown. A file that has it keeps its place and its `show` value.
    if (!hasDefault) {
        registry.PeerGroup.push_back(std::make_shared<Group>(Group{std::string(DefaultGroupName), true}));
    }
    // Restores what the file does not store. The map is keyed by the endpoint as written, not by
    // its canonical form, since `Index` must equal `Endpoint`.
    for (const auto& peer : registry.PeerList) {
        peer->PeerData = std::make_shared<PeerData>();
        peer->Index = peer->Endpoint;
        registry.PeerMap[peer->Index] = peer;  // no two peers share an endpoint: the decoder refused that
    }
    return registry;
}

namespace {
// The file whose load was refused: this process never writes over it.
std::string refusedFile GUARDED_BY(registryLock);

// The refusal is tied to the path: with "a.yaml" refused, a save while PeerRecordFile is "b.yaml"
// goes ahead. An empty `refusedFile` means that nothing is refused.
Status refuseAfterFailedLoad(const std::string& path) REQUIRES(registryLock) {
    if (!refusedFile.empty() && path == refusedFile) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "配置文件读取失败，不会保存，以免覆盖原文件"));
    }
    return {};
}

Status loadFromFile() REQUIRES(registryLock) {
    Result<bool> exists = utils::PathExists(PeerRecordFile);
    // Failing to find out whether the file exists is an error, not a missing file; otherwise the
    // console would start with an empty registry and later save it over a file that is there.
    if (!exists) {
        return std::unexpected(exists.error());
    }
    // No file yet is a success: the registry starts with just the default group, and nothing is
    // written until the first save.
    if (!*exists) {
        nodeManagement.PeerGroup.push_back(std::make_shared<Group>(Group{std::string(DefaultGroupName), true}));
        return {};
    }
    // One byte past the cap is enough to know the file is too large.
    Result<std::string> text = utils::ReadFile(PeerRecordFile, MaxConfigBytes + 1);
    if (!text) {
        return std::unexpected(text.error());
    }
    Result<NodeManagement> loaded = DecodeNodeManagement(*text);
    if (!loaded) {
        return std::unexpected(loaded.error());
    }
    DropEndedSilences(*loaded, NowUnixSeconds());
    // Reached only when reading and decoding both succeeded, so the global registry is replaced as
    // a whole or not at all.
    nodeManagement = std::move(*loaded);
    return {};
}
}  // namespace

Status LoadNodeManagement() {
    MutexLock lock(registryLock);
    // Cleared before the load, so nothing from an earlier load stays. After a failure the registry
    // remains empty, without even the default group.
    nodeManagement = NodeManagement{};
    Status loaded = loadFromFile();
    // Set under the same lock as the load, so no save can be prepared between a failed load and
    // its refusal. A later successful load clears it.
    refusedFile = loaded ? std::string() : PeerRecordFile;
    return loaded;
}

namespace {
// Numbers rise under the lock that guards the registry, so a higher number means a copy taken
// later. The first save gets 1, which is above the initial `lastWritten` of 0.
uint64_t lastPrepared GUARDED_BY(registryLock) = 0;
Mutex writeLock;  // taken without registryLock held
uint64_t lastWritten GUARDED_BY(writeLock) = 0;
// Counts the writes CommitSave really made, so it can fall behind `lastWritten`: if save 2
// overtakes save 1, `lastWritten` is 2 and this is 1.
uint64_t committed GUARDED_BY(writeLock) = 0;

// Whether a save numbered `sequence` or later is on disk already.
bool overtaken(uint64_t sequence) EXCLUDES(writeLock) {
    MutexLock lock(writeLock);
    return sequence <= lastWritten;
}
}  // namespace

// Needs `registryLock` held, in the same locked block as the change being saved; otherwise another
// thread's change could slip in between. The path is copied too, so a later change of
// PeerRecordFile does not redirect this save.
Result<PendingSave> PrepareSave() {
    if (Status allowed = refuseAfterFailedLoad(PeerRecordFile); !allowed) {
        return std::unexpected(allowed.error());
    }
    return PendingSave{PeerRecordFile, StoredFields(nodeManagement), ++lastPrepared, {}};
}

// Call it after releasing `registryLock`. With saves 7 and 8 prepared and 8 written first,
// `lastWritten` is 8, so 7 returns success without a write and cannot put the older registry back.
// A refusal from PrepareSave is passed on here, so callers test only one status.
Status CommitSave(Result<PendingSave>& pending) {
    if (!pending) {
        return std::unexpected(pending.error());
    }
    if (overtaken(pending->sequence)) {
        return {};  // a later registry, holding this change too, is already on disk
    }
    // Encoded without either lock: a slow encoding delays nobody but its own writer.
    Result<std::string> text = EncodeStoredRegistry(pending->stored);
    if (!text) {
        return std::unexpected(text.error());
    }
    // Held through the disk write, so that writes happen one at a time and the comparison below
    // still holds when the file is replaced.
    MutexLock lock(writeLock);
    if (pending->sequence <= lastWritten) {
        return {};  // overtaken while encoding
    }
    // A failed write leaves `lastWritten` alone, so a save with a lower number that is still
    // waiting is not taken for overtaken.
    if (Status saved = utils::SaveFile(pending->path, *text); !saved) {
        return saved;
    }
    // Hands the caller the text that was written. It stays empty when the save failed or was
    // overtaken.
    pending->text = std::move(*text);
    lastWritten = pending->sequence;
    ++committed;
    return {};
}

uint64_t CommittedSaves() {
    MutexLock lock(writeLock);
    return committed;
}

// For a caller that passes PrepareSave's result straight in and does not need the text. The named
// parameter is an lvalue, so this calls the overload above and not itself.
Status CommitSave(Result<PendingSave>&& pending) {
    return CommitSave(pending);
}

Status NodeManagement::Save() const NO_THREAD_SAFETY_ANALYSIS {
    // Callers hold registryLock (the records have no way to name it to the analysis).
    if (Status allowed = refuseAfterFailedLoad(PeerRecordFile); !allowed) {
        return allowed;
    }
    // Encoded in full before the file is touched, so an encoding error leaves the stored file as
    // it was.
    Result<std::string> text = EncodeNodeManagement(*this);
    if (!text) {
        return std::unexpected(text.error());
    }
    return utils::SaveFile(PeerRecordFile, *text);
}

}  // namespace stakeboard
