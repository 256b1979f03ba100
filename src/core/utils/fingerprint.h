#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace stakeboard::utils {

// A certificate's SHA-256 fingerprint as the console writes and compares it: 32 bytes in upper-case
// hexadecimal joined by colons, "AB:01:…", as `openssl x509 -noout -fingerprint -sha256` prints it.
// Accepted: those 64 hexadecimal digits in either case, with a colon between every pair or none at all.
// Anything else (another length, another separator, blanks) gives nothing. Pure; any thread.
std::optional<std::string> ParseFingerprint(std::string_view text);

}  // namespace stakeboard::utils
