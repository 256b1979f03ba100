#pragma once

#include <cstddef>
#include <string_view>

// A guard for JSON that comes from outside, run before it is parsed.
namespace stakeboard::utils {

// Whether the first value of `text` nests arrays and objects deeper than `limit`. Looks at the text only
// (strings skipped with their escapes), so it costs one pass and no recursion: a value nested hundreds of
// thousands of levels deep is refused before nlohmann/json copies or writes it recursively. Text that is no
// JSON gives false, for the parser to name.
bool NestsDeeperThan(std::string_view text, size_t limit);

}  // namespace stakeboard::utils
