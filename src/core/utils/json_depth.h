#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// A guard for JSON that comes from outside, run before it is parsed.
namespace stakeboard::utils {

// Whether the first value of `text` nests arrays and objects deeper than `limit`. Looks at the text only
// (strings skipped with their escapes), so it costs one pass and no recursion: a value nested hundreds of
// thousands of levels deep is refused before nlohmann/json copies or writes it recursively. Text that is no
// JSON gives false, for the parser to name.
bool NestsDeeperThan(std::string_view text, size_t limit);

enum class JsonShapeFault { None, TooDeep, TooManyEntries, TooManyEntriesInAll };

// The same pass, which also counts the entries (elements of an array, members of an object) of every
// container in the first value of `text`: TooDeep past `depthLimit` levels, TooManyEntries when one
// container holds more than `entryLimit`, TooManyEntriesInAll when all containers together hold more than
// `totalLimit`, whichever the pass meets first. So a reply of millions of tiny entries, in one list or in
// many short ones, is refused before the parser builds a value for each. Text that is no JSON gives None,
// for the parser to name.
JsonShapeFault CheckJsonShape(std::string_view text, size_t depthLimit, size_t entryLimit, size_t totalLimit);

// `text` with every "\uXXXX" escape of a lone UTF-16 surrogate inside a string (a high one not followed by
// a low one, or a low one alone) written as "\ufffd": nlohmann/json refuses the whole text over one such
// escape, as it refuses bytes that are not UTF-8. Nothing when there is none to replace.
std::optional<std::string> ReplaceLoneSurrogateEscapes(std::string_view text);

}  // namespace stakeboard::utils
