#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 checks for text that comes from outside (a node, a server, a file), and the form such text takes
// on a line of standard output. Pure functions, safe on any thread.
namespace stakeboard::utils {

// The length (1 to 4) of the well-formed UTF-8 sequence `text` starts with, or 0 when its first byte does
// not start one (a stray continuation byte, an overlong form, a surrogate, a value past U+10FFFF, a cut
// sequence) or `text` is empty.
size_t Utf8SequenceLength(std::string_view text);

bool IsWellFormedUtf8(std::string_view text);

// `text` with each byte that is not part of a well-formed sequence replaced by U+FFFD; well-formed text
// comes back unchanged.
std::string RepairUtf8(std::string_view text);

// The longest line, in characters, that outside text may take on standard output.
inline constexpr size_t OutputLineLimit = 512;

// `text` made safe for one line of a terminal or a log: control characters (utils::IsControlCode: C0, DEL
// and C1) and bidirectional controls (utils::IsBidiControl) written as escapes ("\n", "\r", "\t", "\x1b",
// "\u009b", "\u202e"), a backslash doubled, a byte that is not well-formed UTF-8 written as "\xNN"; then
// cut to `limit` characters, the last three "..." when something was cut. Reads only as much of `text` as
// the line can show.
std::string OutputLineText(std::string_view text, size_t limit = OutputLineLimit);

// `text` with the same escapes as OutputLineText, but a backslash kept as it is and nothing cut: for the
// system's own lines (a log line on standard error) that quote outside text already escaped, so that
// nothing a name or a node wrote can end the line, drive the terminal or reorder what it shows.
std::string EscapeControls(std::string_view text);

}  // namespace stakeboard::utils
