// The package's rounding rule for raw values, shared by Decimal and the decimal field: the money
// kernel's rounding with Decimal's errors, as Decimal's inline operators round. Not exported.
#pragma once

#include <cstdint>

#include "voskel/Decimal.h"

namespace Voskel {

// Raw (ten-thousandths) rounded half away from zero to a multiple of 10^Digits, Digits 0 to 4:
// RoundRaw(2, 12350) is 12400, RoundRaw(2, -12350) is -12400, RoundRaw(0, x) is x. Raises
// EIntOverflow when the rounded value does not fit 64 bits (RoundRaw(4, INT64_MAX)), and the
// precision Exception for Digits above 4. Never allocates.
inline std::int64_t RoundRaw(unsigned int Digits, std::int64_t Raw) {
  return detail::Round(Digits, Raw);
}

// RoundRaw without raising, for Digits 0 to 4: false, Result unchanged, where the rounded value
// does not fit 64 bits.
inline bool TryRoundRaw(unsigned int Digits, std::int64_t Raw, std::int64_t& Result) noexcept {
  return System::Money::TryRound(Digits, Raw, Result);
}

}  // namespace Voskel
