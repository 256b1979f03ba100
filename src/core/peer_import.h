#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

// Importing many peers at once: reading a CSV table or another configure.yaml into rows, judging each row
// against the registry (new, a duplicate of a peer already there, or refused with the add form's reason),
// and adding them all with one save. Reading and judging are linear in the input: one pass over the text,
// duplicates found through a hash of each endpoint's canonical form, names through a hash set.
namespace stakeboard {

// The largest file an import reads; a larger one is refused before it is read whole.
inline constexpr size_t MaxImportBytes = 10 * 1024 * 1024;
// The most rows an import takes: ten times the largest fleet the console is built for. A table of empty
// fields would otherwise cost memory far beyond its 10 MiB.
inline constexpr size_t MaxImportRows = 100000;

// One peer as a file to import gives it. `refused` holds a complaint found while reading the row (a field
// count that is not the header's): the row is then refused with it, whatever its fields say.
struct ImportRow {
    int line = 0;  // the row's line in a CSV file (the header is line 1), its place (from 1) in a YAML file
    std::string name;
    std::string group;
    std::string endpoint;
    std::string rpcUser;
    std::string rpcPwd;
    std::optional<Error> refused;
};

// Reads a CSV table: a header naming the columns (name, group, endpoint, rpc_user, rpc_password, in any order
// and case; name and endpoint required, an unknown or repeated column refused), then one row per line. UTF-8
// with or without a byte order mark; fields separated by commas, or by tabs when the header holds a tab;
// fields in double quotes may hold separators, line breaks and doubled quotes (""); blank lines are skipped.
// Refused whole: over MaxImportBytes ("导入文件过大：超过 10 MiB"), not well-formed UTF-8 (naming the
// line), a quote left open or followed by other text, no header, more than MaxImportRows rows. Pure.
Result<std::vector<ImportRow>> ReadCsvImport(std::string_view text);

// Reads another console's configure.yaml (DecodeNodeManagement's rules and refusals): its peers in order,
// each with its group. Pure.
Result<std::vector<ImportRow>> ReadConfigImport(const std::string& text);

// Reads the file at `path`: a configuration file when its name ends in ".yaml" or ".yml" (any case), else a
// CSV table. Refuses a file over MaxImportBytes without reading past it.
Result<std::vector<ImportRow>> ReadImportFile(const std::string& path);

// What the operator chose for an import.
struct ImportChoices {
    std::string group;              // every row goes into this group; "" keeps each row's own
    bool updateDuplicates = false;  // a duplicate takes the row's name, group and credentials; else skipped
    bool switchOn = false;          // imported peers start polling at once; else they come switched off
};

// The add form's checks of one row, in the window's words (its validators and texts): a refusal, or
// nothing when the form would take the row. Called without the registry lock, on whichever thread judges.
using ImportFormCheck = std::function<std::optional<Error>(const ImportRow& row)>;

enum class ImportVerdict { New, Duplicate, Refused };

// One row judged against the registry.
struct JudgedRow {
    ImportRow row;  // with the chosen group applied
    ImportVerdict verdict = ImportVerdict::Refused;
    Error reason;               // why it is refused
    std::string existingIndex;  // the peer it duplicates
    std::string existingName;
};

// Judges every row, in order, against the registry as it stands and the rows before it: refused with the
// form's reason (`check`), then with PeerAdd's ("节点地址无效：%1", "节点配置不能包含控制字符",
// "RPC用户名或密码含有无效字符", "节点名称已存在"), or with "分组名不能包含控制字符" for its group; a
// duplicate when a peer already stands at its address and port however written; refused with "节点已存在"
// when an earlier row of the file has that address. A duplicate to be updated whose name another peer holds
// is refused with "节点名称已存在". Takes the registry lock once, for a copy of endpoints and names.
std::vector<JudgedRow> JudgeImport(std::vector<ImportRow> rows, const ImportChoices& choices,
                                   const ImportFormCheck& check);

struct ImportOutcome {
    std::vector<JudgedRow> rows;  // as judged when the import ran
    size_t added = 0;
    size_t updated = 0;
    size_t skipped = 0;
    size_t refused = 0;
    std::vector<std::string> createdGroups;
};

// Judges the rows again against the registry as it stands (JudgeImport), then adds the new ones at the end
// (switched as chosen), updates or skips the duplicates, creates the groups they name that do not exist
// (shown), and saves once. When the save fails, everything is put back as the file still has it and the
// save's error is returned. A run that changes nothing does not save. Blocks on the disk: the save queue's
// work, never the GUI thread's.
Result<ImportOutcome> ApplyImport(std::vector<ImportRow> rows, const ImportChoices& choices,
                                  const ImportFormCheck& check);

}  // namespace stakeboard
