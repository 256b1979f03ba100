#pragma once

#include <expected>
#include <string>
#include <utility>

namespace stakeboard {

// An error travels up as a value and carries the text the operator eventually reads.
struct Error {
    std::string message;
    // Set by the node transports when the request went out whole but no whole reply came back (a time-out
    // or a reset before the status, a body cut off after "200"): the node may have carried the call out,
    // so a wallet operation must not be reported as simply failed, nor retried blindly.
    bool outcomeUnknown = false;
};

template <typename T>
using Result = std::expected<T, Error>;

using Status = std::expected<void, Error>;

inline std::unexpected<Error> Fail(std::string message) {
    return std::unexpected<Error>(Error{std::move(message)});
}

}  // namespace stakeboard
