/*
 * Walks text one UTF-8 sequence at a time to judge, repair or quote it. The public functions share
 * one pattern: sequenceAt decodes the front of the view, and a length of 0 marks a byte that
 * starts nothing valid. IsStorableText stops there, while the other two replace or escape that
 * single byte and resume at the next one. No state is kept between calls.
 */
#include "core/utils/stored_text.h"

#include <cstdint>

#include <fmt/format.h>

#include "core/utils/text.h"

namespace stakeboard::utils {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text` and its code point; 0 when there is
// none there.
size_t sequenceAt(std::string_view text, uint32_t& code) {
    // front() on an empty view is undefined, so text must hold at least one byte; the callers'
    // loops test empty() first.
    const auto byte = static_cast<unsigned char>(text.front());
    size_t length = 0;
    if (byte < 0x80) {
        code = byte;
        return 1;
    }
    // C0 and C1 are left out because they could start only overlong forms of ASCII.
    if (byte >= 0xC2 && byte <= 0xDF) {
        length = 2;
        code = byte & 0x1Fu;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        length = 3;
        code = byte & 0x0Fu;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        length = 4;
        code = byte & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[k]);
        if ((next & 0xC0u) != 0x80u) {
            return 0;
        }
        code = (code << 6) | (next & 0x3Fu);
    }
    // The smallest code point that needs this length. E0 80 80 passes the bit tests above with
    // code 0, which is below 0x800, so it is refused as overlong.
    const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

bool isNoncharacter(uint32_t code) {
    // The mask drops the lowest bit and the plane number: 0x1FFFF & 0xFFFE is 0xFFFE, so both last
    // code points of a plane match.
    return (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFEu) == 0xFFFEu;
}

}  // namespace

bool IsStorableText(std::string_view text) {
    while (!text.empty()) {
        uint32_t code = 0;
        const size_t length = sequenceAt(text, code);
        if (length == 0 || isNoncharacter(code)) {
            return false;
        }
        text.remove_prefix(length);
    }
    return true;
}

std::string RepairText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        uint32_t code = 0;
        const size_t length = sequenceAt(text, code);
        // One byte goes at a time, so the cut sequence E4 BD becomes two U+FFFD.
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            text.remove_prefix(1);
            continue;
        }
        out += isNoncharacter(code) ? std::string_view("\xEF\xBF\xBD") : text.substr(0, length);
        text.remove_prefix(length);
    }
    return out;
}

std::string QuoteForMessage(std::string_view text) {
    constexpr size_t MaxCharacters = 40;
    std::string out;
    size_t characters = 0;
    while (!text.empty()) {
        // Tested only while text remains, so exactly 40 characters come back without "...". An
        // escape counts as one character, so the result can be longer than 40.
        if (characters == MaxCharacters) {
            out += "...";
            break;
        }
        uint32_t code = 0;
        const size_t length = sequenceAt(text, code);
        if (length == 0 || (length == 1 && IsControlCode(code))) {
            out += fmt::format("\\x{:02X}", static_cast<unsigned char>(text.front()));
            text.remove_prefix(1);
        } else if (IsControlCode(code) || IsBidiControl(code)) {
            out += fmt::format("\\u{:04X}", static_cast<unsigned>(code));
            text.remove_prefix(length);
        } else {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
        }
        ++characters;
    }
    return out;
}

}  // namespace stakeboard::utils
