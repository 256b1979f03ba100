#include "poll/output_line.h"

#include <cstdio>
#include <string>

namespace stakeboard {

void PrintLine(std::string_view text) {
    std::string line(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace stakeboard
