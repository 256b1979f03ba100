#pragma once

#include <string>
#include <string_view>

// References to passwords kept in the desktop's keyring. Pure; any thread.
namespace stakeboard {

// The application attribute every keyring item of the console carries, beside its reference ("ref").
inline constexpr std::string_view KeyringApplication = "network.vorn.stakeboard";

// Whether `text` is a reference as the console makes them: 32 lowercase hexadecimal digits.
bool IsKeyringReference(std::string_view text);

// A fresh reference: 128 random bits (std::random_device) as 32 lowercase hexadecimal digits. It names one
// password of one peer and never changes with the peer's name or address.
std::string NewKeyringReference();

}  // namespace stakeboard
