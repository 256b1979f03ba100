#pragma once

#include <string>
#include <string_view>

namespace stakeboard {

// "YYYY/MM/DD HH:MM:SS " in local time, the prefix of every line written to standard error.
std::string LogTimePrefix();

// One log line: the time prefix, `text` with its control and bidirectional characters escaped
// (utils::EscapeControls), and a line end.
std::string FormatLogLine(std::string_view text);

// Writes FormatLogLine(text) to standard error in one write(2), so that lines of several threads do not
// interleave. Any thread.
void WriteLogLine(std::string_view text);

}  // namespace stakeboard
