#pragma once

#include <string>
#include <string_view>
#include <vector>

// The console's file commands for scripts, run instead of the window when their option is on the command line:
//   stakeboard --import FILE [--group NAME] [--update-duplicates] [--dry-run]
//   stakeboard --export FILE [--with-passwords]
// Both work on the console's own configure.yaml (`configFile`). An import prints one line per row (new,
// duplicate skipped or updated, refused with the add form's reason) and a closing line of counts on standard
// output, then saves once; it is refused while a console runs on the same file (the console holds an
// exclusive flock on its configuration directory while it runs: utils::DirectoryLock), except with
// --dry-run, which writes nothing. Exported CSV or YAML by the file's name (".yaml", ".yml"). Failures are one
// line on standard error and status 1; bad options status 2. Main thread, before any toolkit application.
namespace stakeboard::app {

// Whether `args` (after the program's name) ask for a file command.
bool WantsFileCommand(const std::vector<std::string_view>& args);

// Runs the command `args` ask for; the process's exit status.
int RunFileCommand(const std::vector<std::string_view>& args, const std::string& configFile);

}  // namespace stakeboard::app
