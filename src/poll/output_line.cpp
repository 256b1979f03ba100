/*
 * Writes one escaped, shortened line to stdout in a single fwrite, its newline added after the
 * escaping, which would otherwise spell it out.
 */
#include "poll/output_line.h"

#include <cstdio>
#include <string>

#include "core/utils/utf8.h"

namespace stakeboard {

void PrintLine(std::string_view text) {
    std::string line = utils::OutputLineText(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace stakeboard
