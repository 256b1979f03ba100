/*
 * Formats doubles and shortens, compares or scans text, in functions that share no state. The two
 * that shorten measure differently: TruncateRightString counts code points by their first bytes,
 * TruncateCentreString counts plain bytes. Both treat a negative limit as zero.
 */
#include "core/utils/text.h"

#include <charconv>
#include <cmath>

namespace stakeboard::utils {

std::string FormatFloat(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "+Inf" : "-Inf";
    }
    // The longest plain form of a finite double is a subnormal: "-0." and a few hundred digits.
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    // to_chars writes no terminating NUL, so result.ptr marks the end.
    return std::string(buffer, result.ptr);
}

std::string TruncateRightString(const std::string& text, int limit) {
    const size_t keep = limit > 0 ? static_cast<size_t>(limit) : 0;
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Every byte that does not continue a UTF-8 sequence starts a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
            continue;
        }
        // Reached only when one more character starts after `keep` of them, so "abc" with limit 3
        // comes back whole and with limit 2 gives "ab...".
        if (characters == keep) {
            return text.substr(0, i) + "...";
        }
        ++characters;
    }
    return text;
}

std::string TruncateCentreString(const std::string& text, int limit) {
    const size_t size = limit > 0 ? static_cast<size_t>(limit) : 0;
    if (text.size() <= size) {
        return text;
    }
    // The dots take three bytes; with a limit of 3 or less nothing of the text is kept and they
    // stand alone.
    const size_t kept = size > 3 ? size - 3 : 0;
    const size_t head = kept / 2;
    const size_t tail = kept - head;
    return text.substr(0, head) + "..." + text.substr(text.size() - tail);
}

bool EqualFoldAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y) {
            return false;
        }
    }
    return true;
}

bool HasControlChar(std::string_view text) {
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and count as below 0x20
        // without the cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return true;
        }
    }
    return false;
}

}  // namespace stakeboard::utils
