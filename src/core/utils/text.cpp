/*
 * Formats, shortens, trims, compares and classifies text with no shared state and no use of the
 * locale. The two truncating functions measure differently: TruncateRightString counts code
 * points, TruncateCentreString counts bytes. HasControlChar scans raw bytes without decoding them,
 * leaving single bytes to IsControlCode and matching C1 controls as byte pairs itself.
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
    // to_chars writes no terminating NUL, so result.ptr has to mark the end.
    return std::string(buffer, result.ptr);
}

std::string TruncateRightString(const std::string& text, int limit) {
    // A negative limit counts as 0; cast directly, it would become a huge size_t and nothing would
    // be cut.
    const size_t keep = limit > 0 ? static_cast<size_t>(limit) : 0;
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Every byte that does not continue a UTF-8 sequence starts a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
            continue;
        }
        // The cut waits for the start of one character too many, so a text of exactly `keep`
        // characters stays whole and no sequence is split. With limit 2, "abc" is cut at i = 2 and
        // gives "ab...".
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
    // Guarded because size - 3 would wrap around for a size below 3. With limit 10, kept is 7,
    // head 3 and tail 4: the odd byte goes to the end.
    const size_t kept = size > 3 ? size - 3 : 0;
    const size_t head = kept / 2;
    const size_t tail = kept - head;
    return text.substr(0, head) + "..." + text.substr(text.size() - tail);
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

bool EqualFoldAscii(std::string_view a, std::string_view b) {
    // Folding never changes a length, so unequal sizes cannot match; this also keeps b[i] in range
    // below.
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

bool IsControlCode(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

bool IsBidiControl(char32_t code) {
    return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

bool HasControlChar(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // IsControlCode also accepts 0x80 to 0x9F, but as raw bytes these may continue another
        // character, as 82 does in E2 82 AC (U+20AC). Hence the second test.
        if (IsControlCode(byte) && byte < 0x80) {
            return true;
        }
        // U+0080 to U+009F: C2 followed by 80 to 9F.
        if (byte == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace stakeboard::utils
