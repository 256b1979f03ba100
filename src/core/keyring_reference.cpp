/*
 * Makes and recognises keyring references, both sides sharing one length and the lowercase
 * hexadecimal alphabet.
 */
#include "core/keyring_reference.h"

#include <random>

namespace stakeboard {

namespace {
constexpr size_t ReferenceDigits = 32;
constexpr char HexDigits[] = "0123456789abcdef";
}  // namespace

bool IsKeyringReference(std::string_view text) {
    if (text.size() != ReferenceDigits) {
        return false;
    }
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

std::string NewKeyringReference() {
    std::random_device source;
    std::string reference;
    reference.reserve(ReferenceDigits);
    while (reference.size() < ReferenceDigits) {
        // Each draw gives eight digits, lowest four bits first, so 32 digits take four draws: bits
        // ending in 0x2f append 'f', then '2'.
        uint32_t bits = source();
        for (int i = 0; i < 8 && reference.size() < ReferenceDigits; ++i, bits >>= 4) {
            reference.push_back(HexDigits[bits & 0xf]);
        }
    }
    return reference;
}

}  // namespace stakeboard
