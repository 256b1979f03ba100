#pragma once

#include <string_view>

namespace stakeboard {

// Writes `text` and a line end to standard output in one piece, so that lines of different threads never
// mix, and flushes it. The text often carries a node's or a server's words: control characters are
// escaped and the line is cut to 512 characters (utils::OutputLineText), so that a node can neither forge
// a line, nor drive the terminal, nor flood the log.
void PrintLine(std::string_view text);

}  // namespace stakeboard
