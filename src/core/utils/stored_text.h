#pragma once

#include <string>
#include <string_view>

namespace stakeboard::utils {

// (A control character in a text: utils::HasControlChar, core/utils/text.h.)

// Whether the configuration file keeps `text` byte for byte: well-formed UTF-8 (no stray or missing
// continuation bytes, no overlong forms, no surrogates, nothing past U+10FFFF) without Unicode
// noncharacters (U+FDD0 to U+FDEF and the last two code points of every plane), which the writer replaces.
bool IsStorableText(std::string_view text);

// `text` as the file will keep it: every byte that does not start a well-formed UTF-8 sequence, and every
// noncharacter, replaced by U+FFFD (what the window shows there too). Storable text comes back unchanged.
std::string RepairText(std::string_view text);

// `text` for an error message: C0 controls, DEL and bytes that are not well-formed UTF-8 written as \xNN,
// C1 controls and bidirectional controls (utils::IsControlCode, IsBidiControl) as \uNNNN, and cut after 40
// characters with "..." — an operator reads it, a terminal never interprets it or reorders it.
std::string QuoteForMessage(std::string_view text);

}  // namespace stakeboard::utils
