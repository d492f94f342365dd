// SQLite's text of a double costs about a thousand instructions (its printf in long double), far
// more than the rest of a row's read; the record is made here from the exact product of the
// double's significand and a power of ten instead. SQLite's digits are the double rounded to 15
// significant digits; its own arithmetic errs by far less than an eighth of a unit in the 15th
// digit, so wherever the exact value is farther than that from halfway, these are its digits.
#include "SqliteReal.h"

#include <cstring>

#include "../engine/PackedDigits.h"
#include "vcl/Int128.h"

namespace Db::Engine {

namespace {

constexpr int kMinBinaryExponent = -14;  // 10^-4 is above 2^-14
constexpr int kMaxBinaryExponent = 49;   // 10^15 is below 2^50

constexpr std::uint64_t kPow10[20] = {1ull,
                                      10ull,
                                      100ull,
                                      1000ull,
                                      10000ull,
                                      100000ull,
                                      1000000ull,
                                      10000000ull,
                                      100000000ull,
                                      1000000000ull,
                                      10000000000ull,
                                      100000000000ull,
                                      1000000000000ull,
                                      10000000000000ull,
                                      100000000000000ull,
                                      1000000000000000ull,
                                      10000000000000000ull,
                                      100000000000000000ull,
                                      1000000000000000000ull,
                                      10000000000000000000ull};

// floor(log10(2^b)) for the binary exponents b of the magnitudes taken: the decimal exponent
// of such a magnitude is this or one more.
struct TExponentGuess {
  signed char Of[kMaxBinaryExponent - kMinBinaryExponent + 1] = {};
  constexpr TExponentGuess() {
    for (int b = kMinBinaryExponent; b <= kMaxBinaryExponent; ++b) {
      int e = 0;
      if (b >= 0) {
        while (kPow10[e + 1] <= (std::uint64_t{1} << b)) ++e;
      } else {
        while (kPow10[e] < (std::uint64_t{1} << -b)) ++e;
        e = -e;
      }
      Of[b - kMinBinaryExponent] = static_cast<signed char>(e);
    }
  }
};
constexpr TExponentGuess kExponentGuess;

// 10^-4 to 10^15 as doubles, kPowers[e + 4] for 10^e. Those below 1 are not exact, but each is
// above the power it stands for, so a double is at least the entry just when it is at least
// the power.
constexpr double kPowers[20] = {1e-4, 1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2,  1e3,  1e4,  1e5,
                                1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The low 64 bits of the 128-bit Hi:Lo shifted right by N (0 to 127).
std::uint64_t ShiftRight(std::uint64_t Hi, std::uint64_t Lo, int N) noexcept {
  if (N == 0) return Lo;
  if (N < 64) return Lo >> N | Hi << (64 - N);
  return Hi >> (N - 64);
}

// Inlined into both callers: the read of a row's value is measured in nanoseconds.
[[gnu::always_inline]] inline bool Digits15(double Magnitude, std::uint64_t& Digits,
                                            int& Exponent) noexcept {
  // The double nearest 10^-4 is above it, so every magnitude taken has 15 digits as SQLite
  // writes them without an exponent.
  if (!(Magnitude >= 1e-4 && Magnitude < 1e15)) return false;
  std::uint64_t bits;
  std::memcpy(&bits, &Magnitude, sizeof bits);
  const int field = static_cast<int>(bits >> 52);
  const std::uint64_t significand = (bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1}
                                                                                  << 52;
  const int shift = 1075 - field;  // magnitude = significand / 2^shift, shift 3 to 66
  int exponent = kExponentGuess.Of[field - 1023 - kMinBinaryExponent];
  exponent += Magnitude >= kPowers[exponent + 5];  // 10^-4 <= magnitude < 10^15

  // The magnitude times 10^(14 - exponent): its whole part has 15 digits.
  const std::uint64_t scale = kPow10[14 - exponent];
  const std::uint64_t hi = System::MulHigh64(significand, scale), lo = significand * scale;
  const std::uint64_t whole = ShiftRight(hi, lo, shift);
  // The fraction's first three bits: from 3/8 to 5/8, too near halfway to be sure.
  const unsigned eighths = static_cast<unsigned>(ShiftRight(hi, lo, shift - 3) & 7);
  if (eighths == 3 || eighths == 4) return false;
  std::uint64_t digits = whole + (eighths >= 4);
  if (digits == kPow10[15]) {
    digits = kPow10[14];
    ++exponent;
  }
  if (exponent < -4 || exponent > 14) return false;
  Digits = digits;
  Exponent = exponent;
  return true;
}

}  // namespace

bool SqliteRealDigits(double Magnitude, std::uint64_t& Digits, int& Exponent) noexcept {
  return Digits15(Magnitude, Digits, Exponent);
}

bool SqliteRealToFMTBCD(double Value, Bde::FMTBcd& Bcd) noexcept {
  std::uint64_t digits;
  int exponent;
  if (!Digits15(Value < 0 ? -Value : Value, digits, exponent)) return false;

  // The 15 digits packed in nibbles 1 to 15 of a word (nibble 0 is zero).
  const std::uint64_t packed = PackedDigits(digits);
  const int trailingZeros = __builtin_ctzll(packed) / 4;  // at most 14: the first digit is not 0
  int places, precision;
  const int leadingZeros = exponent < 0 ? -exponent - 1 : 0;  // "0.00ddd"
  if (exponent >= 0) {
    const int fraction = 14 - exponent;
    places = fraction - (trailingZeros < fraction ? trailingZeros : fraction);
    if (places == 0) places = 1;  // SQLite writes "5.0"
    precision = exponent + 1 + places;
  } else {
    places = leadingZeros + 15 - trailingZeros;
    precision = places;
  }
  // The record's digits from nibble 0: the zeros after the point, then the 15 digits (the
  // dropped zeros and the nibbles past the precision stay zero).
  const std::uint64_t first = packed << 4;
  Bde::FMTBcd out;
  std::memset(&out, 0, sizeof out);
  out.iPrecision = static_cast<std::uint8_t>(precision);
  out.iSignSpecialPlaces =
      static_cast<std::uint8_t>(places | (Value < 0 ? Bde::FMTBcdNegative : 0));
  StoreBig64(out.iFraction, first >> (4 * leadingZeros));
  if (leadingZeros > 0) StoreBig64(out.iFraction + 8, first << (64 - 4 * leadingZeros));
  Bcd = out;
  return true;
}

bool SqliteTenThousandthsToFMTBCD(std::int64_t Raw, Bde::FMTBcd& Bcd) noexcept {
  return SqliteRealToFMTBCD(static_cast<double>(Raw) / 1e4, Bcd);
}

}  // namespace Db::Engine
