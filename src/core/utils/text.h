#pragma once

#include <string>
#include <string_view>

namespace stakeboard::utils {

// The shortest decimal that reads back to the same double, in plain notation (1e21 is a 1 and 21 zeros);
// "NaN", "+Inf" and "-Inf" for the values that have no decimal.
std::string FormatFloat(double value);

// The first `limit` characters (Unicode code points) and "..." when the text is longer; else the text.
std::string TruncateRightString(const std::string& text, int limit);

// For texts longer than `limit` bytes: the beginning and the end around "...", `limit` bytes in all
// (limit 20 keeps 8 bytes, "...", 9 bytes). Meant for ASCII addresses.
std::string TruncateCentreString(const std::string& text, int limit);

// The text without the blanks (spaces and tabs) at either end.
std::string_view TrimBlanks(std::string_view text);

// Equal when compared with ASCII letters folded to lower case; other bytes must match exactly.
bool EqualFoldAscii(std::string_view a, std::string_view b);

// The one definition of a control character: C0 (U+0000 to U+001F: NUL, TAB, LF, CR, ESC...), DEL (U+007F)
// and C1 (U+0080 to U+009F, which some terminals obey as they obey ESC sequences: U+009B starts one).
bool IsControlCode(char32_t code);

// The Unicode bidirectional controls: U+061C, U+200E and U+200F, U+202A to U+202E, U+2066 to U+2069. They
// reorder the text around them, so a line holding one may read other than it is; standard output, log lines
// and quoted texts write them as escapes.
bool IsBidiControl(char32_t code);

// True when the text holds a control character (IsControlCode): a C0 byte or DEL, or C1 written as UTF-8
// (C2 80 to C2 9F). Such bytes never occur inside another UTF-8 sequence, so the text's bytes are read as
// they are; a byte that is not well-formed UTF-8 is no character and does not count.
bool HasControlChar(std::string_view text);

}  // namespace stakeboard::utils
