// Numbers as the packed decimal digits of a BCD record, made with a table of digit pairs: the
// engines' reads of a number into a record run once a row.
#pragma once

#include <cstdint>
#include <cstring>

namespace Db::Engine {

namespace PackedDigitsDetail {

// Two decimal digits in a byte, the first in the high nibble.
struct TDigitPairs {
  std::uint8_t Of[100] = {};
  constexpr TDigitPairs() {
    for (int i = 0; i < 100; ++i) Of[i] = static_cast<std::uint8_t>((i / 10) << 4 | i % 10);
  }
};
inline constexpr TDigitPairs kDigitPairs;

[[gnu::always_inline]] inline std::uint32_t FourDigits(std::uint32_t V) noexcept {
  return std::uint32_t{kDigitPairs.Of[V / 100]} << 8 | kDigitPairs.Of[V % 100];
}

[[gnu::always_inline]] inline std::uint32_t EightDigits(std::uint32_t V) noexcept {
  return FourDigits(V / 10000) << 16 | FourDigits(V % 10000);
}

}  // namespace PackedDigitsDetail

// V (below 10^16) as sixteen digits, one a nibble, the last in the lowest.
[[gnu::always_inline]] inline std::uint64_t PackedDigits(std::uint64_t V) noexcept {
  using PackedDigitsDetail::EightDigits;
  return std::uint64_t{EightDigits(static_cast<std::uint32_t>(V / 100000000))} << 32 |
         EightDigits(static_cast<std::uint32_t>(V % 100000000));
}

// V at P with its first byte first, as a record's digits are kept.
inline void StoreBig64(std::uint8_t* P, std::uint64_t V) noexcept {
#if __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__
  V = __builtin_bswap64(V);
#endif
  std::memcpy(P, &V, sizeof V);
}

}  // namespace Db::Engine
