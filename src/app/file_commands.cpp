/*
 * Carries out an import or export given on the command line and returns the process's exit status.
 * The arguments are first parsed into one Options value, which then picks the import or the export
 * path. Both paths name the configuration file through a global and load the registry before they
 * touch any peer. Status 0 means the command ran, 1 that a step of it failed, and 2 that the
 * arguments were refused.
 */
#include "app/file_commands.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>

#include <fmt/format.h>

#include "core/peer_export.h"
#include "core/peer_import.h"
#include "core/registry.h"
#include "core/utils/file_lock.h"
#include "core/utils/utf8.h"
#include "ui/helpers/peer_form_check.h"

namespace stakeboard::app {

namespace {

// An empty string means the option was not given. parse() keeps this true by refusing empty
// values.
struct Options {
    std::string importFile;
    std::string exportFile;
    std::string group;
    bool dryRun = false;
    bool updateDuplicates = false;
    bool passwords = false;
};

// Writes straight to the descriptor, past stdio's buffer, so no flush is needed before the process
// exits.
void writeOut(int fd, const std::string& line) {
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
}

std::string usage() {
    return "用法：stakeboard --import FILE [--group NAME] [--update-duplicates] [--dry-run]\n"
           "      stakeboard --export FILE [--with-passwords]\n"
           "FILE 以 .yaml 或 .yml 结尾时为配置文件，否则为 CSV 表（表头 "
           "name,group,endpoint,rpc_user,rpc_password）。\n";
}

// Each path that returns nullopt has set `complaint` first, so the caller can print it without a
// check.
std::optional<Options> parse(const std::vector<std::string_view>& args, std::string& complaint) {
    Options options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Takes the next argument as the value and moves `i` onto it, so the loop's own step then
        // passes it. A target already filled means a repeat: in "--group A --group B" the second
        // --group fails because `out` holds "A".
        const auto value = [&](std::string& out) {
            if (i + 1 >= args.size() || args[i + 1].empty() || !out.empty()) {
                complaint = fmt::format("选项 {} 缺少值或重复", arg);
                return false;
            }
            out = std::string(args[++i]);
            return true;
        };
        bool ok = true;
        if (arg == "--import") {
            ok = value(options.importFile);
        } else if (arg == "--export") {
            ok = value(options.exportFile);
        } else if (arg == "--group") {
            ok = value(options.group);
        } else if (arg == "--dry-run") {
            options.dryRun = true;
        } else if (arg == "--update-duplicates") {
            options.updateDuplicates = true;
        } else if (arg == "--with-passwords") {
            options.passwords = true;
        } else {
            complaint = fmt::format("未知选项 {}", utils::OutputLineText(arg, 60));
            ok = false;
        }
        if (!ok) {
            return std::nullopt;
        }
    }
    // The two sides are equal both when neither file is given and when both are, so one test
    // refuses both cases.
    if (options.importFile.empty() == options.exportFile.empty()) {
        complaint = "须给出 --import 或 --export 之一";
        return std::nullopt;
    }
    // Options that belong to the other command are refused, not ignored: "--export f.csv
    // --dry-run" stops here instead of writing the file.
    const bool importOnly = options.dryRun || options.updateDuplicates || !options.group.empty();
    if ((!options.exportFile.empty() && importOnly) || (!options.importFile.empty() && options.passwords)) {
        complaint = "选项不适用于此命令";
        return std::nullopt;
    }
    return options;
}

// Returns the status so that callers can write `return fail(...)`. The text is escaped because
// error messages may quote names or paths that hold control characters.
int fail(const std::string& text) {
    writeOut(STDERR_FILENO, "stakeboard: " + utils::EscapeControls(text) + "\n");
    return 1;
}

// `update` changes only the wording for a duplicate, between updated and skipped; it must be the
// same choice the import was run with.
std::string rowLine(const JudgedRow& judged, bool update) {
    const std::string peer = fmt::format("“{}” {}", utils::OutputLineText(judged.row.name, 60),
                                         utils::OutputLineText(judged.row.endpoint, 80));
    switch (judged.verdict) {
    case ImportVerdict::New:
        return fmt::format("第{}行：新增 {}\n", judged.row.line, peer);
    case ImportVerdict::Duplicate:
        return fmt::format("第{}行：{} {}（已有节点“{}”）\n", judged.row.line, update ? "重复，更新" : "重复，跳过",
                           peer, utils::OutputLineText(judged.existingName, 60));
    case ImportVerdict::Refused:
        return fmt::format("第{}行：拒绝 {}：{}\n", judged.row.line, peer,
                           utils::OutputLineText(judged.reason.message, 200));
    }
    // Reached only by a value that none of the cases names.
    return {};
}

int runImport(const Options& options, const std::string& configFile) {
    // Held to the end: a console started meanwhile refuses to start instead of writing over the import.
    std::optional<utils::DirectoryLock> held;
    // A dry run writes nothing, so it takes no lock and can run beside an open console. The lock
    // is on the directory that holds the configuration file, not on the file.
    if (!options.dryRun) {
        Result<utils::DirectoryLock> lock =
            utils::DirectoryLock::Take(std::filesystem::path(configFile).parent_path().string());
        if (!lock) {
            return fail(lock.error().message + "，请先关闭控制台再导入（或用 --dry-run 只查看）");
        }
        // `lock` ends with this block, so the hold is moved to the outer variable, which lasts
        // until the function returns.
        held = std::move(*lock);
    }
    // LoadNodeManagement takes no path, so the file has to be named here before the call.
    PeerRecordFile = configFile;
    if (Status loaded = LoadNodeManagement(); !loaded) {
        return fail(loaded.error().message);
    }
    Result<std::vector<ImportRow>> rows = ReadImportFile(options.importFile);
    if (!rows) {
        return fail(rows.error().message);
    }
    const ImportChoices choices{options.group, options.updateDuplicates, false};
    ImportOutcome outcome;
    if (options.dryRun) {
        // Judging alone yields verdicts without totals, so they are counted here. Each row adds to
        // exactly one count: two duplicates without --update-duplicates give skipped 2 and updated
        // 0.
        outcome.rows = JudgeImport(std::move(*rows), choices, ui::PeerFormRefusal);
        for (const JudgedRow& row : outcome.rows) {
            outcome.added += row.verdict == ImportVerdict::New ? 1 : 0;
            const bool duplicate = row.verdict == ImportVerdict::Duplicate;
            outcome.updated += duplicate && choices.updateDuplicates ? 1 : 0;
            outcome.skipped += duplicate && !choices.updateDuplicates ? 1 : 0;
            outcome.refused += row.verdict == ImportVerdict::Refused ? 1 : 0;
        }
    } else {
        // A failure returns before any row line is printed, so standard output never lists as
        // added a row whose import failed.
        Result<ImportOutcome> applied = ApplyImport(std::move(*rows), choices, ui::PeerFormRefusal);
        if (!applied) {
            return fail("导入未保存：" + applied.error().message);
        }
        outcome = std::move(*applied);
    }
    std::string out;
    for (const JudgedRow& row : outcome.rows) {
        out += rowLine(row, choices.updateDuplicates);
    }
    out += fmt::format("{}新增 {}，更新 {}，跳过 {}，拒绝 {}\n", options.dryRun ? "试运行，未写入：" : "",
                       outcome.added, outcome.updated, outcome.skipped, outcome.refused);
    writeOut(STDOUT_FILENO, out);
    // Refused rows do not change the status; a script has to read them from the row lines or the
    // closing counts.
    return 0;
}

// Works from the configuration file as saved, so changes that a running console holds only in
// memory are not exported. Unlike an import, it takes no directory lock here.
int runExport(const Options& options, const std::string& configFile) {
    PeerRecordFile = configFile;
    if (Status loaded = LoadNodeManagement(); !loaded) {
        return fail(loaded.error().message);
    }
    Result<size_t> written =
        ExportPeers({}, options.exportFile, ExportFormatFor(options.exportFile), options.passwords);
    if (!written) {
        return fail(written.error().message);
    }
    writeOut(STDOUT_FILENO, fmt::format("已导出 {} 个节点{}\n", *written,
                                        options.passwords ? "（含密码，文件权限 0600）" : "（不含密码）"));
    return 0;
}

}  // namespace

// Looks at every position, so "--dry-run --import f.csv" is found as well. Options such as --group
// alone do not count as a file command.
bool WantsFileCommand(const std::vector<std::string_view>& args) {
    for (const std::string_view arg : args) {
        if (arg == "--import" || arg == "--export") {
            return true;
        }
    }
    return false;
}

int RunFileCommand(const std::vector<std::string_view>& args, const std::string& configFile) {
    std::string complaint;
    const std::optional<Options> options = parse(args, complaint);
    if (!options) {
        writeOut(STDERR_FILENO, "stakeboard: " + complaint + "\n" + usage());
        return 2;
    }
    // parse() lets through exactly one of the two files, so an empty import file means an export.
    return options->importFile.empty() ? runExport(*options, configFile) : runImport(*options, configFile);
}

}  // namespace stakeboard::app
