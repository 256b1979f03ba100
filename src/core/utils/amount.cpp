#include "core/utils/amount.h"

#include <cmath>
#include <string_view>

#include "core/utils/number.h"

namespace stakeboard::utils {

// IEEE multiplication already rounds the exact product once, to nearest with ties to even.
double AmountMulCV(double amount) {
    return amount * CoinUnits;
}

double AmountDivCV(uint64_t count) {
    return static_cast<double>(count) / CoinUnits;
}

namespace {

constexpr int CoinDecimals = 8;
// An exponent this far out already puts any non-zero value past the range or below a base unit; reading
// further digits of it only risks overflowing the counter.
constexpr int64_t ExponentBound = 1000000;

// The parts of a decimal text that ParseFloat has accepted as finite: [sign] digits [. digits] [e [sign]
// digits], at least one digit in the mantissa.
struct Decimal {
    bool negative = false;
    std::string digits;    // integer and fraction digits, the point dropped
    int64_t exponent = 0;  // value = digits × 10^exponent
};

Decimal split(std::string_view text) {
    Decimal decimal;
    size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        decimal.negative = text[at] == '-';
        ++at;
    }
    bool fraction = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '.') {
            fraction = true;
        } else if (c >= '0' && c <= '9') {
            decimal.digits += c;
            decimal.exponent -= fraction ? 1 : 0;
        } else {
            break;  // the exponent
        }
    }
    if (at < text.size()) {
        ++at;  // 'e' or 'E'
        bool negative = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            negative = text[at] == '-';
            ++at;
        }
        int64_t exponent = 0;
        for (; at < text.size(); ++at) {
            exponent = std::min<int64_t>(exponent * 10 + (text[at] - '0'), ExponentBound);
        }
        decimal.exponent += negative ? -exponent : exponent;
    }
    return decimal;
}

}  // namespace

Result<uint64_t> ParseAmount(const std::string& text, Format what) {
    Result<double> read = ParseFloat(text);
    if (!read) {
        return std::unexpected(read.error());
    }
    if (!std::isfinite(*read)) {
        //: %1: the figure refused ("金额", "燃料费", "投票数"): it starts the sentence
        return Fail(QT_TRANSLATE_NOOP("CoreText", "%1必须是有限的数字"), what);
    }
    Decimal decimal = split(text);
    // Leading and trailing zeros carry no value.
    const size_t first = decimal.digits.find_first_not_of('0');
    if (first == std::string::npos) {
        return uint64_t{0};  // zero, whatever its sign or exponent
    }
    decimal.digits.erase(0, first);
    const size_t last = decimal.digits.find_last_not_of('0');
    decimal.exponent += static_cast<int64_t>(decimal.digits.size() - last - 1);
    decimal.digits.erase(last + 1);
    if (decimal.negative) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "%1不能是负数"), what);
    }
    const int64_t shift = decimal.exponent + CoinDecimals;  // units = digits × 10^shift
    if (shift < 0) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "%1最多 8 位小数"), what);
    }
    // 2^64 - 1 has 20 digits.
    if (static_cast<int64_t>(decimal.digits.size()) + shift > 20) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "%1超出了范围"), what);
    }
    uint64_t units = 0;
    for (const char digit : decimal.digits) {
        if (__builtin_mul_overflow(units, uint64_t{10}, &units) ||
            __builtin_add_overflow(units, static_cast<uint64_t>(digit - '0'), &units)) {
            return Fail(QT_TRANSLATE_NOOP("CoreText", "%1超出了范围"), what);
        }
    }
    for (int64_t i = 0; i < shift; ++i) {
        if (__builtin_mul_overflow(units, uint64_t{10}, &units)) {
            return Fail(QT_TRANSLATE_NOOP("CoreText", "%1超出了范围"), what);
        }
    }
    return units;
}

std::string FormatUnits(uint64_t units) {
    std::string text = std::to_string(units / UnitsPerCoin);
    uint64_t fraction = units % UnitsPerCoin;
    if (fraction == 0) {
        return text;
    }
    std::string decimals(CoinDecimals, '0');
    for (int i = CoinDecimals - 1; i >= 0; --i) {
        decimals[static_cast<size_t>(i)] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    decimals.erase(decimals.find_last_not_of('0') + 1);
    return text + "." + decimals;
}

}  // namespace stakeboard::utils
