#pragma once

#include <yaml-cpp/yaml.h>

#include <string>

#include "core/error.h"

// The configuration file reader's small helpers, shared by the registry's keys and the notice keys. Pure
// functions over a yaml-cpp tree that the caller owns; any thread.
namespace stakeboard::yaml {

// The reader's complaint about the place `mark` points at ("配置文件格式错误（第%1行第%2列）：%3"), or without a
// place when the mark is null.
Error ErrorAt(const YAML::Mark& mark, Text what);

// The reader's complaint about one node, with the line it stands on.
Error ShapeError(const YAML::Node& node, Text what);

// The node under `key` of `map`, or `map` itself when the key is missing: where a complaint points.
YAML::Mark MarkOf(const YAML::Node& map, const char* key);

// Whether `map` holds `key` with a value that is not null.
bool Holds(const YAML::Node& map, const char* key);

// A missing or null key keeps `out`; a scalar is taken as text; anything else is refused.
Status ReadText(const YAML::Node& map, const char* key, std::string& out);

// A missing or null key keeps `out`; true/false (and YAML's other spellings) are taken; anything else is refused.
Status ReadBool(const YAML::Node& map, const char* key, bool& out);

}  // namespace stakeboard::yaml
