#include "core/utils/utf8.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "core/utils/text.h"

namespace stakeboard::utils {

namespace {

bool inRange(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

// The code point of the well-formed sequence `character`.
char32_t codeOf(std::string_view character) {
    const auto first = static_cast<unsigned char>(character[0]);
    if (character.size() == 1) {
        return first;
    }
    char32_t code = first & (character.size() == 2 ? 0x1Fu : character.size() == 3 ? 0x0Fu : 0x07u);
    for (size_t i = 1; i < character.size(); ++i) {
        code = (code << 6) | (static_cast<unsigned char>(character[i]) & 0x3Fu);
    }
    return code;
}

// The escape of a control character (C0, DEL, C1) or a bidirectional control, or "" when the character
// stands as it is; a backslash doubled when `backslash` is set.
std::string escapeOf(std::string_view character, bool backslash) {
    const char32_t code = codeOf(character);
    switch (code) {
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    case '\\':
        return backslash ? "\\\\" : "";
    default:
        break;
    }
    if (code < 0x80 && IsControlCode(code)) {
        return fmt::format("\\x{:02x}", static_cast<unsigned>(code));
    }
    // C1 controls (some terminals act on them as they do on ESC sequences) and the bidirectional controls.
    if (IsControlCode(code) || IsBidiControl(code)) {
        return fmt::format("\\u{:04x}", static_cast<unsigned>(code));
    }
    return {};
}

}  // namespace

size_t Utf8SequenceLength(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    const auto b0 = static_cast<unsigned char>(text[0]);
    if (b0 < 0x80) {
        return 1;
    }
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (inRange(b0, 0xC2, 0xDF)) {
        length = 2;
    } else if (inRange(b0, 0xE0, 0xEF)) {
        length = 3;
        low = b0 == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = b0 == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (inRange(b0, 0xF0, 0xF4)) {
        length = 4;
        low = b0 == 0xF0 ? 0x90 : 0x80;
        high = b0 == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < length || !inRange(static_cast<unsigned char>(text[1]), low, high)) {
        return 0;
    }
    for (size_t i = 2; i < length; ++i) {
        if (!inRange(static_cast<unsigned char>(text[i]), 0x80, 0xBF)) {
            return 0;
        }
    }
    return length;
}

bool IsWellFormedUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        // The common case, ASCII, eight bytes at a time and without the call.
        uint64_t word = 0;
        if (i + sizeof word <= text.size()) {
            std::memcpy(&word, text.data() + i, sizeof word);
            if ((word & 0x8080808080808080ull) == 0) {
                i += sizeof word;
                continue;
            }
        }
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const size_t length = Utf8SequenceLength(text.substr(i));
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string RepairUtf8(std::string_view text) {
    std::string repaired;
    repaired.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t length = Utf8SequenceLength(text.substr(i));
        if (length == 0) {
            repaired += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        repaired.append(text.substr(i, length));
        i += length;
    }
    return repaired;
}

std::string OutputLineText(std::string_view text, size_t limit) {
    // The line is built from pieces, each a whole character or a whole escape, so a cut never splits one.
    struct Piece {
        size_t characters;  // characters of the line up to the end of this piece
        size_t bytes;       // its bytes up to there
    };
    std::string line;
    std::vector<Piece> pieces;
    size_t characters = 0;
    size_t i = 0;
    while (i < text.size() && characters <= limit) {
        const size_t length = Utf8SequenceLength(text.substr(i));
        const std::string escape = length == 0 ? fmt::format("\\x{:02x}", static_cast<unsigned char>(text[i]))
                                               : escapeOf(text.substr(i, length), true);
        if (escape.empty()) {
            line.append(text.substr(i, length));
            characters += 1;
        } else {
            line += escape;
            characters += escape.size();
        }
        pieces.push_back(Piece{characters, line.size()});
        i += length == 0 ? 1 : length;
    }
    if (i >= text.size() && characters <= limit) {
        return line;
    }
    const size_t kept = limit > 3 ? limit - 3 : 0;
    size_t bytes = 0;
    for (const Piece& piece : pieces) {
        if (piece.characters > kept) {
            break;
        }
        bytes = piece.bytes;
    }
    line.resize(bytes);
    return line + "...";
}

std::string EscapeControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t length = Utf8SequenceLength(text.substr(i));
        if (length == 0) {
            out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        const std::string escape = escapeOf(text.substr(i, length), false);
        if (escape.empty()) {
            out.append(text.substr(i, length));
        } else {
            out += escape;
        }
        i += length;
    }
    return out;
}

}  // namespace stakeboard::utils
