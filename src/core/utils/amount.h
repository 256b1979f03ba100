#pragma once

#include <cstdint>
#include <string>

#include "core/error.h"

// Amounts as the chain counts them: whole base units, 10^8 to a coin, from the operator's text to the wire.
// Doubles are for display only.
namespace stakeboard::utils {

// Base units per coin.
inline constexpr uint64_t UnitsPerCoin = 100000000;
inline constexpr double CoinUnits = 100000000.0;

// Coins to base units as a double: the product correctly rounded, not rounded to a whole unit (0.29 gives
// 28999999.999999996). Kept for figures that are shown, never for what is sent.
double AmountMulCV(double amount);

// Base units to coins, for display.
double AmountDivCV(uint64_t count);

// An amount the operator typed, in base units, read as decimal text with no double in between: "0.29" is
// 29,000,000 and "1e3" is 100,000,000,000. The text is first read as ParseFloat reads it (number.h), so the
// same texts are numbers; then refused, with `what` naming the figure (a text of the console's own, marked
// for translation where it is written: "金额", "燃料费", ...):
//   a NaN or an infinity        "<what>必须是有限的数字"
//   a negative value            "<what>不能是负数"
//   a digit past the 8th decimal "<what>最多 8 位小数"
//   more than 2^64 - 1 units    "<what>超出了范围"
// Trailing zeros past the 8th decimal ("1.000000000") are no digit of value and are accepted.
Result<uint64_t> ParseAmount(const std::string& text, Format what);

// Base units as the shortest plain decimal of coins, exactly: 150000000 is "1.5", 1 is "0.00000001".
std::string FormatUnits(uint64_t units);

}  // namespace stakeboard::utils
