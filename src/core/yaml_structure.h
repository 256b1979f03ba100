#pragma once

#include <cstddef>
#include <string>

#include "core/error.h"

namespace stakeboard {

// Reads the first YAML document of `text` as events, before it is loaded, and refuses what the loaded
// nodes would hide: an anchor or an alias (a few lines can stand for billions of nodes, and an alias makes
// two entries one record), and a key given twice in one mapping at any depth (the loader would keep one
// of them silently, and the next save would drop the other). The error names the line and column. A
// syntax error is yaml-cpp's own text.
//
// It also counts nodes (scalars, nulls, sequences and mappings, keys included) and stops at the first past
// `maxNodes`, so that no file, however it packs its 16 MiB, makes the loader build more than that many:
// a flow sequence `[1,1,...]` of 16 MiB is 8 million nodes, about 4 GB once yaml-cpp has built them. The
// pass itself holds no more than the keys of the mappings open at once.
Status CheckYamlStructure(const std::string& text, size_t maxNodes);

// The most nodes a configuration file may hold. The largest file the console is built for, 10,000 peers
// each in a group of its own, is 160,011 nodes (11 a peer, 5 a group) and takes 74 MB once yaml-cpp has
// built it (about 470 bytes a node, measured); four times that leaves room for unknown keys and growth,
// and holds any file's tree near 300 MB, where a 16 MiB flow sequence of small numbers took 3.9 GB.
inline constexpr size_t MaxConfigNodes = 640'000;

}  // namespace stakeboard
