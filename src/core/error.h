#pragma once

#include <expected>
#include <string>
#include <type_traits>
#include <utility>

#include "core/message.h"

namespace stakeboard {

// An error travels up as a value and carries the text the operator eventually reads: `message` in Chinese,
// as standard output, logs and tests read it, and the same message as `text`, its format and arguments, from
// which the window shows it in its own language by lookup (ui/helpers/core_text).
struct Error {
    Error() = default;
    // Outside text as the whole message (a node's own error, a transport's): shown as it came everywhere.
    template <typename S>
    requires std::same_as<std::remove_cvref_t<S>, std::string> Error(
        S&& outside, bool unknown = false)  // NOLINT: implicit, as the std::string it was
        : message(std::forward<S>(outside)), outcomeUnknown(unknown) {}
    // A message of the console's own.
    Error(Text said, bool unknown = false);  // NOLINT: implicit

    std::string message;
    // Set by the node transports when the request went out whole but no whole reply came back (a time-out
    // or a reset before the status, a body cut off after "200"): the node may have carried the call out,
    // so a wallet operation must not be reported as simply failed, nor retried blindly.
    bool outcomeUnknown = false;
    // `message` as its format and arguments; without a format (text.format() == nullptr) the message is
    // outside text as a whole and `text` holds nothing more.
    Text text;
};

template <typename T>
using Result = std::expected<T, Error>;

using Status = std::expected<void, Error>;

// A failure whose message is outside text, kept as it came (a node's, a library's or the system's words).
template <typename S>
requires std::same_as<std::remove_cvref_t<S>, std::string> std::unexpected<Error> Fail(S&& outside) {
    return std::unexpected<Error>(Error(std::forward<S>(outside)));
}

// A failure in the console's own words: `format` marked for translation where it is written, e.g.
// Fail(QT_TRANSLATE_NOOP("CoreText", "节点地址无效：%1"), endpoint.error()).
template <typename... Args>
std::unexpected<Error> Fail(FormatFor<Args...> format, Args&&... args) {
    return std::unexpected<Error>(Error(Text(format, std::forward<Args>(args)...)));
}

}  // namespace stakeboard
