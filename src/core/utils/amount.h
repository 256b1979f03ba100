#pragma once

#include <cstdint>

namespace stakeboard::utils {

// Base units per coin.
inline constexpr double CoinUnits = 100000000.0;

// Coins to base units for a node: the product correctly rounded, not rounded to a whole unit
// (0.29 gives 28999999.999999996). Infinite stays infinite; callers never pass NaN.
double AmountMulCV(double amount);

// Base units to coins.
double AmountDivCV(uint64_t count);

}  // namespace stakeboard::utils
