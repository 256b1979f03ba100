#pragma once

#include <string>
#include <vector>

#include "core/error.h"

// Exporting peers to a file another console (or a spreadsheet) can read back: a CSV table with the import's
// header, or a configuration file. Passwords are left out unless asked for; a file holding them is created
// owner-only (0600), one without them readable by all (0644).
namespace stakeboard {

enum class ExportFormat { Csv, Yaml };

// The format a file name asks for: Yaml for a name ending in ".yaml" or ".yml" (any case), else Csv.
ExportFormat ExportFormatFor(const std::string& path);

// Writes the peers under `indexes` (every peer when empty), in the registry's order, to `path` through a
// crash-safe replace: a CSV table "name,group,endpoint,rpc_user,rpc_password" (a field holding a separator, a
// quote, a line break or a surrounding blank is quoted, quotes doubled; the password column empty without
// passwords) or a configuration file (the groups the peers name, with their flags; "rpcpwd" empty without
// passwords); 0600 with passwords, 0644 without. Takes the registry lock for a copy of the stored
// fields only; blocks on the disk (never on the GUI thread). The number of peers written.
Result<size_t> ExportPeers(const std::vector<std::string>& indexes, const std::string& path, ExportFormat format,
                           bool passwords);

}  // namespace stakeboard
