#pragma once

#include <string>

#include "core/error.h"

namespace stakeboard {

// Reads the first YAML document of `text` as events, before it is loaded, and refuses what the loaded
// nodes would hide: an anchor or an alias (a few lines can stand for billions of nodes, and an alias makes
// two entries one record), and a key given twice in one mapping at any depth (the loader would keep one
// of them silently, and the next save would drop the other). The error names the line and column. A
// syntax error is yaml-cpp's own text.
Status CheckYamlStructure(const std::string& text);

}  // namespace stakeboard
