/*
 * Copies the chosen peers and the groups out of the registry, turns the copy into CSV or YAML text
 * and writes that to a file. ExportPeers holds registryLock only while copying; encodeExport and
 * the save work on the copies, so a slow disk keeps nobody waiting for the registry. Errors from
 * encoding and saving go back to the caller, and the file's mode is widened last, once a file
 * without passwords is in place.
 */
#include "core/peer_export.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <unordered_set>

#include "core/registry.h"
#include "core/utils/file.h"
#include "core/utils/stored_text.h"

namespace stakeboard {

namespace {

// A field that needs no quotes is copied as it is; otherwise each inner quote is written twice, so
// a"b becomes "a""b".
void appendCsvField(std::string& out, const std::string& field) {
    // The emptiness test must come before front() and back(), which are undefined on an empty
    // string; an empty field goes out unquoted.
    const bool quoted = field.find_first_of(",\t\"\r\n") != std::string::npos ||
                        (!field.empty() && (field.front() == ' ' || field.back() == ' '));
    if (!quoted) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

std::string encodeCsv(const std::vector<StoredRegistry::StoredPeer>& peers, bool passwords) {
    std::string out = "name,group,endpoint,rpc_user,rpc_password\n";
    for (const StoredRegistry::StoredPeer& peer : peers) {
        // Each of the four gets its comma here, so the password column exists even when left
        // blank: n,g,h:1,u, is a full row.
        for (const std::string* field : {&peer.name, &peer.group, &peer.endpoint, &peer.rpcUser}) {
            appendCsvField(out, *field);
            out += ',';
        }
        if (passwords) {
            appendCsvField(out, peer.rpcPwd);
        }
        out += '\n';
    }
    return out;
}

}  // namespace

ExportFormat ExportFormatFor(const std::string& path) {
    return utils::IsYamlFileName(path) ? ExportFormat::Yaml : ExportFormat::Csv;
}

namespace {

// The file's text for `peers` in `format`, passwords left out unless asked for.
Result<std::string> encodeExport(const std::vector<Group>& groups, const std::vector<StoredRegistry::StoredPeer>& peers,
                                 ExportFormat format, bool passwords) {
    if (format == ExportFormat::Csv) {
        return encodeCsv(peers, passwords);
    }
    StoredRegistry stored;
    std::unordered_set<std::string> named;
    // Groups that no exported peer names stay out of a configuration file.
    for (const StoredRegistry::StoredPeer& peer : peers) {
        named.insert(peer.group);
    }
    for (const Group& group : groups) {
        if (named.contains(group.Name)) {
            stored.groups.push_back(group);
            named.erase(group.Name);  // the first group of a name, as the console reads it
        }
    }
    stored.peers = peers;
    // Blanked in the second copy, since `peers` belongs to the caller and is const.
    if (!passwords) {
        for (StoredRegistry::StoredPeer& peer : stored.peers) {
            peer.rpcPwd.clear();
        }
    }
    return EncodeStoredRegistry(stored);
}

}  // namespace

Result<size_t> ExportPeers(const std::vector<std::string>& indexes, const std::string& path, ExportFormat format,
                           bool passwords) {
    std::vector<Group> groups;
    std::vector<StoredRegistry::StoredPeer> peers;
    {
        MutexLock lock(registryLock);
        const std::unordered_set<std::string> wanted(indexes.begin(), indexes.end());
        for (const auto& group : nodeManagement.PeerGroup) {
            groups.push_back(*group);
        }
        for (const auto& peer : nodeManagement.PeerList) {
            // An index that matches no peer is passed over; if none match, a CSV export still
            // writes its header and returns 0.
            if (peer && (wanted.empty() || wanted.contains(peer->Index))) {
                // One such peer stops the whole export before any file is touched; without
                // passwords it is exported like the others.
                if (passwords && peer->PasswordAwaitsKeyring) {
                    // Its password is still in the keyring: an export would carry a blank one.
                    //: %1: a node's name, as typed
                    return Fail(
                        QT_TRANSLATE_NOOP("CoreText", "节点“%1”的密码在系统钥匙串中，钥匙串尚不可用，无法导出密码"),
                        utils::QuoteForMessage(peer->Name));
                }
                peers.push_back(
                    {peer->Group, peer->Name, peer->Endpoint, peer->RpcUser, peer->RpcPwd, {}, peer->TlsPin});
            }
        }
    }
    Result<std::string> text = encodeExport(groups, peers, format, passwords);
    if (!text) {
        return std::unexpected(text.error());
    }
    if (Status saved = utils::SaveFile(path, *text); !saved) {
        return std::unexpected(saved.error());
    }
    // Saved owner-only; a file without passwords is an ordinary document.
    if (!passwords && ::chmod(path.c_str(), 0644) != 0) {
        return Fail(utils::OsErrorText("chmod", path, errno));
    }
    return peers.size();
}

}  // namespace stakeboard
