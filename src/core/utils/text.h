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

// Equal when compared with ASCII letters folded to lower case; other bytes must match exactly.
bool EqualFoldAscii(std::string_view a, std::string_view b);

// True when the text holds a C0 control character (U+0000 to U+001F: NUL, TAB, LF, CR...) or DEL (U+007F).
// Such bytes never occur inside a multi-byte UTF-8 sequence, so the text's bytes are read as they are.
bool HasControlChar(std::string_view text);

}  // namespace stakeboard::utils
