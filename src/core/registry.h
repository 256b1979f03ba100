#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/records.h"

namespace stakeboard {

// The group every registry has; it cannot be deleted.
inline constexpr std::string_view DefaultGroupName = "默认分组";

// The process-wide registry. `registryLock` guards everything reachable from `nodeManagement`; it is
// never held across a network call, a timer or a dialog, and no other lock is taken while it is held.
extern NodeManagement nodeManagement;
extern std::mutex registryLock;

// Path of the configuration file: "configure.yaml" until start-up joins it into the storage directory.
extern std::string PeerRecordFile;

// A save in two steps, so that nobody waiting for the registry waits on the disk: the file's text is taken
// while `registryLock` is held (PrepareSave), and written once it is released (CommitSave). Commits are
// written one at a time; a commit that finds a later text already written has nothing left to do, so
// the file always ends with the latest text whatever order the writers reach the disk in.
struct PendingSave {
    std::string path;
    std::string text;
    uint64_t sequence = 0;
};
Result<PendingSave> PrepareSave();                      // with registryLock held
Status CommitSave(const Result<PendingSave>& pending);  // without it

// The largest configuration file the console reads; a larger one is refused before it is parsed.
inline constexpr size_t MaxConfigBytes = 16 * 1024 * 1024;

// Builds a fresh `nodeManagement` from the file at `PeerRecordFile`; a missing file gives the default
// group alone. Takes the registry lock itself. After a refused file, no save of this process writes over
// that file (PrepareSave and Save fail): the operator's file stays as it was for them to mend.
Status LoadNodeManagement();

// The configuration file's text for `registry`: block style, every text double-quoted so that a standard
// YAML reader gives back the same text, keys in the file's fixed order.
Result<std::string> EncodeNodeManagement(const NodeManagement& registry);

// Reads a configuration file's text into a fresh registry: groups, peers (with fresh live data, `Index`
// set, the map filled) and the statistics endpoint, plus the default group when the file lacks it.
// Refused, with a message naming the line (and the peer): a text over MaxConfigBytes; YAML anchors or
// aliases; a key twice in one mapping; a control character in a name, credential or address; a credential
// the file would not keep byte for byte (not well-formed UTF-8, a noncharacter); an endpoint that is not an
// address and port (utils::ParseEndpoint); two peers whose endpoints reach the same address and port.
Result<NodeManagement> DecodeNodeManagement(const std::string& yaml);

}  // namespace stakeboard
