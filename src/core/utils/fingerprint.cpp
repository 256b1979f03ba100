/*
 * Checks a fingerprint's length, digits and separators in one pass while building its upper-case,
 * colon-joined form, so that accepted spellings of one digest come out identical.
 */
#include "core/utils/fingerprint.h"

namespace stakeboard::utils {

namespace {

constexpr size_t DigestBytes = 32;

std::optional<char> upperHex(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) {
        return c;
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<char>(c - 'a' + 'A');
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> ParseFingerprint(std::string_view text) {
    // 32 pairs and 31 colons make 95 characters; without colons there are 64.
    const bool separated = text.size() == DigestBytes * 3 - 1;
    if (!separated && text.size() != DigestBytes * 2) {
        return std::nullopt;
    }
    const size_t stride = separated ? 3 : 2;
    std::string canonical;
    canonical.reserve(DigestBytes * 3 - 1);
    for (size_t byte = 0; byte < DigestBytes; ++byte) {
        const size_t at = byte * stride;
        const std::optional<char> high = upperHex(text[at]);
        const std::optional<char> low = upperHex(text[at + 1]);
        // The last pair has no colon after it; testing for one would index position 95, past the
        // end.
        if (!high || !low || (separated && byte + 1 < DigestBytes && text[at + 2] != ':')) {
            return std::nullopt;
        }
        if (byte > 0) {
            canonical += ':';
        }
        canonical += *high;
        canonical += *low;
    }
    return canonical;
}

}  // namespace stakeboard::utils
