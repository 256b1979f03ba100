#pragma once

#include <cstdint>
#include <string>

#include "core/error.h"

// Reading the numbers an operator types into a panel. The whole text must be the number: no blanks around
// it. The errors name the text, in the operator's language.
namespace stakeboard::utils {

// A decimal number: an optional sign, digits with an optional point, an optional exponent ("1.50", "-2",
// "+.5", "1e2"), or "NaN" / "Inf" / "Infinity" in any case. Callers that need a finite amount check it.
Result<double> ParseFloat(const std::string& text);

// A whole number from 0 to 18446744073709551615 written with decimal digits only (no sign, blank or point).
Result<uint64_t> ParseUint(const std::string& text);

}  // namespace stakeboard::utils
