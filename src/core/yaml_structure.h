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

// The most nodes a configuration file may hold. A file of 10,000 peers, each in a group of its own, is
// 160,000 nodes (11 per peer, 5 per group) and takes about 70 MB once loaded; four times that leaves room
// for comments' neighbours, unknown keys and growth, and bounds a hostile file's load near 300 MB.
inline constexpr size_t MaxConfigNodes = 640'000;

}  // namespace stakeboard
