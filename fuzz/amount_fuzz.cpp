// An amount the operator types, read into base units, compared with a reference that works on the decimal
// digits as text: no double and no 64-bit arithmetic decide the value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/utils/amount.h"
#include "fuzz_check.h"

namespace {

using stakeboard::Result;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool equalFold(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != lower[i]) {
            return false;
        }
    }
    return true;
}

enum class Kind { NotANumber, NotFinite, Zero, Negative, TooPrecise, TooLarge, Units };

struct Reference {
    Kind kind = Kind::NotANumber;
    std::string units;      // Kind::Units: the decimal digits of the base units, no leading zeros
    int64_t magnitude = 0;  // decimal exponent of the leading digit (for the double reader's own range)
};

Reference reference(std::string_view text) {
    Reference ref;
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    const std::string_view rest = text.substr(at);
    if (equalFold(rest, "inf") || equalFold(rest, "infinity") || equalFold(rest, "nan")) {
        ref.kind = Kind::NotFinite;
        return ref;
    }
    std::string integer;
    std::string fraction;
    while (at < text.size() && isDigit(text[at])) {
        integer += text[at++];
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && isDigit(text[at])) {
            fraction += text[at++];
        }
    }
    if (integer.empty() && fraction.empty()) {
        return ref;
    }
    int64_t exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        bool down = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            down = text[at] == '-';
            ++at;
        }
        if (at == text.size()) {
            return ref;
        }
        while (at < text.size() && isDigit(text[at])) {
            if (exponent < 100000000) {
                exponent = exponent * 10 + (text[at] - '0');
            }
            ++at;
        }
        exponent = down ? -exponent : exponent;
    }
    if (at != text.size()) {
        return ref;
    }
    std::string digits = integer + fraction;
    const size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        ref.kind = Kind::Zero;
        return ref;
    }
    // The point of base units stands `point` digits into `digits`.
    const int64_t point = static_cast<int64_t>(integer.size()) + exponent + 8;
    ref.magnitude = static_cast<int64_t>(integer.size()) - static_cast<int64_t>(first) - 1 + exponent;
    if (negative) {
        ref.kind = Kind::Negative;
        return ref;
    }
    const int64_t lastNonZero = static_cast<int64_t>(digits.find_last_not_of('0'));
    if (lastNonZero >= point) {
        ref.kind = Kind::TooPrecise;
        return ref;
    }
    if (point - static_cast<int64_t>(first) > 20) {
        ref.kind = Kind::TooLarge;
        return ref;
    }
    std::string units = digits.substr(first, static_cast<size_t>(point - static_cast<int64_t>(first)));
    units.append(static_cast<size_t>(point - static_cast<int64_t>(first)) - units.size(), '0');
    if (units.size() == 20 && units > "18446744073709551615") {
        ref.kind = Kind::TooLarge;
        return ref;
    }
    ref.kind = Kind::Units;
    ref.units = units;
    return ref;
}

// The number reader's refusals quote the text typed, which may itself hold any words: they are recognised
// by their ending; the amount reader's own refusals are whole texts.
bool endsWith(const Result<uint64_t>& read, std::string_view ending) {
    return !read && read.error().message.ends_with(ending);
}

bool says(const Result<uint64_t>& read, std::string_view text) {
    return !read && read.error().message == text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Result<uint64_t> read = stakeboard::utils::ParseAmount(text, "金额");
    const Reference ref = reference(text);
    // The double reader refuses what a double cannot hold; only far exponents may meet that.
    if (endsWith(read, "\" 超出了数字的范围")) {
        FUZZ_CHECK(ref.kind != Kind::NotANumber && ref.kind != Kind::NotFinite, "a range refusal for no number");
        FUZZ_CHECK(ref.magnitude > 300 || ref.magnitude < -300, "a range refusal for a near exponent");
        return 0;
    }
    switch (ref.kind) {
    case Kind::NotANumber:
        FUZZ_CHECK(endsWith(read, "\" 不是有效的数字"), "no number read as one");
        break;
    case Kind::NotFinite:
        FUZZ_CHECK(says(read, "金额必须是有限的数字"), "NaN or infinity");
        break;
    case Kind::Zero:
        FUZZ_CHECK(read && *read == 0, "zero");
        break;
    case Kind::Negative:
        FUZZ_CHECK(says(read, "金额不能是负数"), "negative");
        break;
    case Kind::TooPrecise:
        FUZZ_CHECK(says(read, "金额最多 8 位小数"), "a digit past the 8th decimal");
        break;
    case Kind::TooLarge:
        FUZZ_CHECK(says(read, "金额超出了范围"), "past 2^64 - 1 units");
        break;
    case Kind::Units:
        FUZZ_CHECK(read && std::to_string(*read) == ref.units, "the value");
        {
            const Result<uint64_t> back = stakeboard::utils::ParseAmount(stakeboard::utils::FormatUnits(*read), "金额");
            FUZZ_CHECK(back && *back == *read, "written and read back");
        }
        break;
    }
    return 0;
}
