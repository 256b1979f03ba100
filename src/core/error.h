#pragma once

#include <expected>
#include <string>
#include <utility>

namespace stakeboard {

// An error travels up as a value and carries the text the operator eventually reads.
struct Error {
    std::string message;
};

template <typename T>
using Result = std::expected<T, Error>;

using Status = std::expected<void, Error>;

inline std::unexpected<Error> Fail(std::string message) {
    return std::unexpected<Error>(Error{std::move(message)});
}

}  // namespace stakeboard
