#pragma once

#include <string_view>

namespace stakeboard {

// Writes `text` and a line end to standard output in one piece, so that lines of different threads never
// mix, and flushes it.
void PrintLine(std::string_view text);

}  // namespace stakeboard
