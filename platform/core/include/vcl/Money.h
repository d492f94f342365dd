// The money kernel: the one place where raw money values (whole numbers of ten-thousandths, as
// Currency holds them) are read from decimal text, written to it and rounded half away from
// zero. Everything that reads, writes or rounds money calls these routines, so the rules live
// once. None of them depends on a global setting: the separator is a parameter.
//
//   Money::Read("-12.345x", ..., 2, '.') -> Ok, Raw -123500, End at "x"
//   Money::Write(Out, -123500, '.', 2)    -> "-12.35"
//   Money::TryRound(2, 12350, R)          -> true, R is 12400 (half away from zero at 10^2)
//   Money::TryRound(1, INT64_MAX, R)      -> false: the rounded value does not fit 64 bits
//   Money::RoundedQuotient(4, -25000)     -> -3 whole units (never overflows)
#pragma once

#include <cstdint>

#include "vcl/Blanks.h"
#include "vcl/Export.h"
#include "vcl/Int128.h"

namespace System {
namespace Money {

// The character classes of number text: blanks are Trim's.
using System::IsBlank;
constexpr bool IsDigit(char C) noexcept {
  return C >= '0' && C <= '9';
}

// Raw rounded half away from zero to a multiple of 10^Digits (any Digits): TryRound(2, 12350)
// gives 12400, TryRound(2, -12350) gives -12400, TryRound(0, x) gives x. False, with Result
// unchanged, when the rounded value does not fit 64 bits (TryRound(4, INT64_MAX)). Never throws.
inline bool TryRound(unsigned int Digits, std::int64_t Raw, std::int64_t& Result) noexcept;

// The same, raising EIntOverflow where TryRound gives false.
inline std::int64_t Round(unsigned int Digits, std::int64_t Raw);

// TryRound without the check, for a Raw known to lie at least half a step inside the 64-bit
// range and Digits 0 to 4 (a remainder, say), which the rounding cannot leave.
inline std::int64_t RoundInside(unsigned int Digits, std::int64_t Raw) noexcept;

// The same for a wide intermediate (a sum, product or quotient computed in 128 bits): Value
// rounded at 10^Digits, false when the result does not fit 64 bits. Out of line.
VCL_API bool TryRoundWide(unsigned int Digits, Int128 Value, std::int64_t& Result) noexcept;

// Raw / 10^Digits rounded half away from zero: the number of whole steps, which always fits
// (RoundedQuotient(4, 25000) is 3, RoundedQuotient(4, -24999) is -2).
inline std::int64_t RoundedQuotient(unsigned int Digits, std::int64_t Raw) noexcept;

enum class ReadStatus : unsigned char {
  Ok,          // Raw holds the value
  NoDigits,    // neither whole nor fraction digits were read; Raw is 0
  OutOfRange,  // the value does not fit 64 bits; Raw is 0
};

struct Reading {
  ReadStatus Status;
  std::int64_t Raw;      // the value in ten-thousandths, a multiple of 10^(4 - Places)
  const char* End;       // the first character not read
  const char* Whole;     // where the whole digits start (after the sign)
  const char* Fraction;  // where the fraction digits start (after the separator), or null
};

// Reads at First, never beyond Last: an optional sign ('+' or '-'), the whole digits, and when
// Separator directly follows them, the separator and the fraction digits. Reading stops at the
// first character that does not fit there, which End gives; blanks are not skipped. The value is
// exact: the fraction is rounded half away from zero at Places (0 to 4, more is 4) digits, by
// the first dropped digit, and any number of digits (leading zeros, say) is read without
// overflow. Never allocates.
//   "12.345", 2 places   -> Ok, 123500, End at the end
//   "-.5x"               -> Ok, -5000, End at "x", no whole digits
//   "+", "-." or "x"     -> NoDigits, End after what was read ("+", "-." or nothing)
//   "922337203685477.5808" -> OutOfRange; with "-" before it, Ok
VCL_API Reading Read(const char* First, const char* Last, unsigned int Places,
                     char Separator) noexcept;

// The longest text Write makes: "-922337203685477.5808".
inline constexpr unsigned int MaxText = 21;

// Writes Raw as its sign, the whole digits and, when the fraction is not zero or Places is not
// 0, Separator and the fraction without trailing zeros but with at least Places (0 to 4, more
// is 4) digits. Out needs room for MaxText characters; returns the end. Never allocates.
//   12345678, ',', 0  -> "1234,5678"      120000, '.', 0 -> "12"
//   120000, '.', 2    -> "12.00"          -5, '.', 0     -> "-0.0005"
VCL_API char* Write(char* Out, std::int64_t Raw, char Separator, unsigned int Places = 0) noexcept;

// Implementation details follow: nothing below is part of the interface.

namespace detail {

// Rounding of a signed value at 10^k, k 0 to 4, as the compiler divides by a constant: add the
// signed half-step (the caller takes the exact path when that overflows), cut toward zero by the
// multiply-high (MulHighSigned(y, M - 2^64) + y) >> s with M the least ceil(2^(64 + s) / 10^k)
// in [2^63, 2^64) that is exact for every y, adding 1 for a negative y; and multiply back. The
// row of 10^0 keeps y: its multiply-high by 1 is y's sign mask, which the correction takes back,
// so every row corrects alike.
struct SignedScaling {
  std::int64_t Half;
  std::int64_t Reciprocal;
  unsigned int Shift;
  std::int64_t Step;
};
inline constexpr SignedScaling SignedRoundScalings[5] = {
    {0, 1, 0, 1},
    {5, -0x3333333333333333, 3, 10},
    {50, -0x5c28f5c28f5c28f5, 6, 100},
    {500, -0x7ced916872b020c4, 9, 1000},
    {5000, -0x2e48e8a71de69ad4, 13, 10000},
};

// The sign mask of a value: 0 or -1. The shift is arithmetic in GCC, Clang and MSVC (and by
// C++20); written as -(Value < 0), GCC keeps a second shift for the correction.
inline std::int64_t NegativeMask(std::int64_t Value) noexcept {
  return Value >> 63;
}
// The half-step with the sign of the value whose mask Negative is; a biased value keeps that
// sign, so one mask serves the bias and the cut.
inline std::int64_t SignedHalf(const SignedScaling& S, std::int64_t Negative) noexcept {
  return (S.Half ^ Negative) - Negative;
}
// Biased cut at the row's power and multiplied back; Negative is its sign mask. The sum and the
// correction are taken modulo 2^64 (the same instructions): in the row of 10^0 the minimum plus
// its mask wraps, and the correction takes it back.
inline std::int64_t CutBy(const SignedScaling& S, std::int64_t Biased,
                          std::int64_t Negative) noexcept {
  const std::uint64_t Sum = static_cast<std::uint64_t>(MulHighSigned64(Biased, S.Reciprocal)) +
                            static_cast<std::uint64_t>(Biased);
  const std::uint64_t Cut = static_cast<std::uint64_t>(static_cast<std::int64_t>(Sum) >> S.Shift) -
                            static_cast<std::uint64_t>(Negative);
  return static_cast<std::int64_t>(Cut) * S.Step;
}

[[noreturn]] VCL_API void RaiseRoundOverflow(unsigned int Digits, std::int64_t Raw);

}  // namespace detail

inline bool TryRound(unsigned int Digits, std::int64_t Raw, std::int64_t& Result) noexcept {
  if (Digits <= 4) {
    const detail::SignedScaling& S = detail::SignedRoundScalings[Digits];
    const std::int64_t Negative = detail::NegativeMask(Raw);
    std::int64_t Biased;
    if (!__builtin_add_overflow(Raw, detail::SignedHalf(S, Negative), &Biased)) {
      Result = detail::CutBy(S, Biased, Negative);
      return true;
    }
  }
  // Digits above 4, and values within a half-step of a 64-bit limit.
  return TryRoundWide(Digits, Raw, Result);
}

inline std::int64_t Round(unsigned int Digits, std::int64_t Raw) {
  std::int64_t Result;
  if (!TryRound(Digits, Raw, Result)) detail::RaiseRoundOverflow(Digits, Raw);
  return Result;
}

inline std::int64_t RoundInside(unsigned int Digits, std::int64_t Raw) noexcept {
  const detail::SignedScaling& S = detail::SignedRoundScalings[Digits];
  const std::int64_t Negative = detail::NegativeMask(Raw);
  return detail::CutBy(S, Raw + detail::SignedHalf(S, Negative), Negative);
}

inline std::int64_t RoundedQuotient(unsigned int Digits, std::int64_t Raw) noexcept {
  // |Raw| < 2^63 < 10^19: one step of 10^19 at most, from half of it up; none beyond.
  constexpr std::int64_t Half19 = 5000000000000000000;
  if (Digits > 18) return Digits == 19 ? (Raw >= Half19) - (Raw <= -Half19) : 0;
  std::int64_t Step = 1;  // a constant where Digits is
  for (unsigned int I = 0; I < Digits; ++I) Step *= 10;
  const std::int64_t Rest = Raw % Step;  // |Rest| < Step <= 10^18: twice it fits
  return Raw / Step + (2 * Rest >= Step) - (2 * Rest <= -Step);
}

}  // namespace Money
}  // namespace System
