#include "core/utils/amount.h"

namespace stakeboard::utils {

// IEEE multiplication already rounds the exact product once, to nearest with ties to even.
double AmountMulCV(double amount) { return amount * CoinUnits; }

double AmountDivCV(uint64_t count) { return static_cast<double>(count) / CoinUnits; }

}  // namespace stakeboard::utils
