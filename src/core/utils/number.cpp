#include "core/utils/number.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

namespace stakeboard::utils {

namespace {

// The text as the error shows it: in quotes, control characters and quotes escaped, cut when very long.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    size_t shown = 0;
    for (const char c : text) {
        if (++shown > 40) {
            out += "...";
            break;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            out += fmt::format("\\x{:02x}", byte);
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

Result<double> ParseFloat(const std::string& text) {
    std::string_view digits(text);
    // from_chars takes a leading minus but no plus; a second sign is still refused below.
    if (digits.starts_with('+') && digits.size() > 1 && digits[1] != '-' && digits[1] != '+') {
        digits.remove_prefix(1);
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec == std::errc::result_out_of_range && end == digits.data() + digits.size()) {
        //: %1: the text typed, in double quotes
        return Fail(QT_TRANSLATE_NOOP("CoreText", "%1 超出了数字的范围"), quoted(text));
    }
    // "nan(…)" is a C notation nobody types; it is no number here.
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty() ||
        digits.find('(') != std::string_view::npos) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "%1 不是有效的数字"), quoted(text));
    }
    return value;
}

Result<uint64_t> ParseUint(const std::string& text) {
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return Fail(QT_TRANSLATE_NOOP("CoreText", "%1 不是只由数字组成的整数"), quoted(text));
        }
    }
    if (text.empty()) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "%1 不是只由数字组成的整数"), quoted(text));
    }
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "%1 超出了整数的范围"), quoted(text));
    }
    if (ec != std::errc() || end != text.data() + text.size()) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "%1 不是只由数字组成的整数"), quoted(text));
    }
    return value;
}

}  // namespace stakeboard::utils
