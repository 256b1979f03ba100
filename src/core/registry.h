#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/records.h"
#include "core/thread_safety.h"

namespace stakeboard {

// The process-wide registry. `registryLock` guards everything reachable from `nodeManagement`; it is
// never held across a network call, a timer or a dialog, and no other lock is taken while it is held.
// The analysis (core/thread_safety.h) checks every use of `nodeManagement` itself; records reached through
// it and kept past the lock's scope follow the same rule unchecked. In the window only ui/models holds it.
extern Mutex registryLock;
extern NodeManagement nodeManagement GUARDED_BY(registryLock);

// Path of the configuration file: "configure.yaml" until start-up joins it into the storage directory.
extern std::string PeerRecordFile;

// What a save writes: the registry's stored fields as plain values, without the live data.
struct StoredRegistry {
    struct StoredPeer {
        std::string group;
        std::string name;
        std::string endpoint;
        std::string rpcUser;
        std::string rpcPwd;
        std::optional<Silence> silenced{};
    };
    std::vector<Group> groups;
    std::vector<StoredPeer> peers;
    std::string statisticsEndpoint;
    std::optional<bool> desktopNotify;
    std::optional<std::string> language;
    std::optional<int64_t> reminderFirstMinutes{};
    std::optional<int64_t> reminderRepeatMinutes{};
    std::optional<bool> closeToTray{};
    std::optional<std::string> nodeView;
    std::optional<std::string> windowGeometry;
};

// A copy of `registry`'s stored fields (null records are left out).
StoredRegistry StoredFields(const NodeManagement& registry);

// A save in two steps, so that nobody waiting for the registry waits on the encoder or the disk: the stored
// fields are copied while `registryLock` is held (PrepareSave: five short texts per peer), then encoded into the
// file's text and written once it is released (CommitSave). Each prepared save takes the next number; a
// commit that finds a later save already written has nothing left to do, so the file always ends with the
// latest registry whatever order the writers reach the disk in. Writes are one at a time; encoding is not.
struct PendingSave {
    std::string path;
    StoredRegistry stored;
    uint64_t sequence = 0;
    std::string text;  // the file's text, filled by CommitSave when it writes (empty when it had nothing to do)
};
Result<PendingSave> PrepareSave() REQUIRES(registryLock);
Status CommitSave(Result<PendingSave>& pending) EXCLUDES(registryLock);
Status CommitSave(Result<PendingSave>&& pending) EXCLUDES(registryLock);
// Saves written to disk by CommitSave so far in this process (a commit overtaken by a later one writes nothing
// and is not counted). Any thread; takes the writers' lock, never the registry's.
uint64_t CommittedSaves();

// The largest configuration file the console reads; a larger one is refused before it is parsed.
inline constexpr size_t MaxConfigBytes = 16 * 1024 * 1024;

// Builds a fresh `nodeManagement` from the file at `PeerRecordFile`; a missing file gives the default
// group alone; silences of the file that have ended by now are dropped (core/notice_settings.h). Takes the
// registry lock itself. After a refused file, no save of this process writes over
// that file (PrepareSave and Save fail): the operator's file stays as it was for them to mend.
Status LoadNodeManagement() EXCLUDES(registryLock);

// The configuration file's text for `registry`: block style, every text double-quoted so that a standard
// YAML reader gives back the same text, keys in the file's fixed order.
Result<std::string> EncodeNodeManagement(const NodeManagement& registry);
Result<std::string> EncodeStoredRegistry(const StoredRegistry& stored);

// Reads a configuration file's text into a fresh registry: groups, peers (with fresh live data, `Index`
// set, the map filled) and the statistics endpoint, plus the default group when the file lacks it.
// Refused, with a message naming the line (and the peer): a text over MaxConfigBytes; YAML anchors or
// aliases; a key twice in one mapping; a control character in a name, credential or address; a credential
// the file would not keep byte for byte (not well-formed UTF-8, a noncharacter); an endpoint that is not an
// address and port (utils::ParseEndpoint); two peers whose endpoints reach the same address and port.
Result<NodeManagement> DecodeNodeManagement(const std::string& yaml);

}  // namespace stakeboard
