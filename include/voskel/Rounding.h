/// \file
/// Rounding as invoices need it: a choice of rounding mode, rounding to a cash increment, and
/// lines rounded so that they add up to their rounded total. Decimal itself always rounds half
/// away from zero (Decimal.h); these functions stand beside it, exact in integers.
///
/// Modes (RoundingMode), at 2 places; a tie is a value exactly halfway between two neighbours
///                       2.345   -2.345   2.341   -2.341
///   HalfAwayFromZero    2.35    -2.35    2.34    -2.34    ties away from zero (as SetPrecision)
///   HalfEven            2.34    -2.34    2.34    -2.34    ties to the even neighbour (banker's)
///   HalfTowardZero      2.34    -2.34    2.34    -2.34    ties toward zero
///   AwayFromZero        2.35    -2.35    2.35    -2.35    every cut fraction away from zero
///   TowardZero          2.34    -2.34    2.34    -2.34    every cut fraction dropped
///   Ceiling             2.35    -2.34    2.35    -2.34    toward plus infinity
///   Floor               2.34    -2.35    2.34    -2.35    toward minus infinity
///
/// Round(Value, Places, Mode)
///   Value rounded to Places (0 to 4) by Mode; the result has precision Places. Rounding to as
///   many places as the value has, or more, changes nothing but the precision:
///     Round(2.345, 2, HalfEven) -> 2.34      Round(2.5, 0, HalfEven) -> 2, Round(3.5, 0) -> 4
///     Round(1.5 (precision 1), 3) -> 1.500   Round(2.345, 2) -> 2.35, as SetPrecision(2) gives
///
/// RoundToIncrement(Value, Increment, Mode)
///   The multiple of Increment (positive, any precision) that Mode picks: the nearest one for the
///   half modes, a tie under HalfEven going to the even multiple (an even count of increments).
///   The result has the increment's precision:
///     1.23 to 0.05 -> 1.25           1.225 to 0.05 -> 1.25, HalfEven 1.20 (24.5 steps -> 24)
///     17 to 5 -> 15 (HalfEven 15, Ceiling 20)      0.0437 to 0.0025 -> 0.0425 (precision 4)
///     -1.23 to 0.05, Floor -> -1.25               12.5 to 1 -> 13, HalfEven 12
///
/// RoundToTotal(Values, Places)
///   Each value rounded to Places so that the parts add up exactly to the sum of the values
///   rounded half away from zero. Every part starts at its value rounded half away from zero;
///   where these do not add up to that total, each missing step goes to a part whose rounding
///   moved it furthest the other way, no part moving more than once. Among parts whose rounding
///   moved them equally far, a step that makes a part larger in magnitude goes to the earliest
///   such part, one that makes it smaller to the latest, and parts that would grow come first.
///   So lines that already add up stay as they are, negating the values negates the parts (a
///   credit note mirrors its invoice), and every part lies within one step of its value:
///     0.005, 0.005, 0.005          -> 0.01, 0.01, 0.00    (total 0.02: 0.015 rounded)
///     -0.005, -0.005, -0.005       -> -0.01, -0.01, 0.00
///     0.004, 0.004, 0.004          -> 0.01, 0.00, 0.00
///     -0.005, 0.005                -> -0.01, 0.01         (they add up already)
///     1.2345, 1.2345, 1.2345, -0.0001 -> 1.24, 1.23, 1.23, 0.00 (total 3.70)
///     no values                    -> no parts
///   The values may have any precisions. Their sum is formed exactly even beyond the raw range;
///   only a part beyond it raises. The parts have precision Places.
///
/// Errors (all derive from Exception, in vcl/SysUtils.h); nothing is returned
///   Exception     Places above 4 (Decimal's precision error, "Неправильная точность."); a Mode
///                 outside the enumeration
///   EDivByZero    a zero increment, as x / 0 raises
///   EInvalidOp    a negative increment
///   EIntOverflow  a result beyond the raw range (about +-9.22e14): Round(922337203685477.5807,
///                 0) and Decimal::FromSteps(10^18, 2)
///
/// Round and RoundToIncrement never allocate; RoundToTotal allocates its result and one table
/// of counts.
#pragma once

#include <cstdint>
#include <vector>

#include "vcl/Int128.h"
#include "voskel/Decimal.h"
#include "voskel/Export.h"

namespace Voskel {

enum class RoundingMode {
  HalfAwayFromZero,
  HalfEven,
  HalfTowardZero,
  AwayFromZero,
  TowardZero,
  Ceiling,
  Floor
};

/// Value rounded to Places (0 to 4) by Mode, at precision Places.
Decimal Round(const Decimal& Value, unsigned int Places,
              RoundingMode Mode = RoundingMode::HalfAwayFromZero);

/// The multiple of Increment (above zero) that Mode picks, at the increment's precision.
Decimal RoundToIncrement(const Decimal& Value, const Decimal& Increment,
                         RoundingMode Mode = RoundingMode::HalfAwayFromZero);

/// One part per value, at precision Places, adding up to the sum of the values rounded half away
/// from zero.
VOSKEL_API std::vector<Decimal> RoundToTotal(const std::vector<Decimal>& Values,
                                             unsigned int Places);

}  // namespace Voskel

// ----------------------------------------------------------------------------------------------
// Implementation details follow: nothing below is part of the interface.
// ----------------------------------------------------------------------------------------------

namespace Voskel {
namespace detail {

// A Mode outside the enumeration, and a negative increment: their Exceptions.
[[noreturn]] VOSKEL_API void FailMode();
[[noreturn]] VOSKEL_API void FailIncrement(std::int64_t Increment);

// Each mode as a rule on the magnitude: what the cut adds to it before cutting (the kind: 0
// nothing, 1 half a step less one, 2 half a step, 3 a step less one), one kind for positive
// values (bits 0-1) and one for negative ones (bits 2-3), and whether a tie goes to the even
// neighbour (bit 4): then the count's parity is added to half a step less one, which moves only
// an exact tie, and only up from an odd count (the negative kind, 2, is what the signed
// rounding below needs). Five bits a mode, in the order of the enumeration.
inline constexpr std::uint64_t RuleBits(unsigned int Positive, unsigned int Negative,
                                        unsigned int Even, unsigned int Mode) {
  return static_cast<std::uint64_t>(Positive | (Negative << 2) | (Even << 4)) << (5 * Mode);
}
inline constexpr std::uint64_t ModeRules =
    RuleBits(2, 2, 0, 0) | RuleBits(1, 2, 1, 1) | RuleBits(1, 1, 0, 2) | RuleBits(3, 3, 0, 3) |
    RuleBits(0, 0, 0, 4) | RuleBits(3, 0, 0, 5) | RuleBits(0, 3, 0, 6);

inline unsigned int RuleOf(RoundingMode Mode) {
  const auto Index = static_cast<unsigned int>(Mode);
  if (Index > static_cast<unsigned int>(RoundingMode::Floor)) FailMode();
  return static_cast<unsigned int>(ModeRules >> (5 * Index)) & 31;
}
// The kind for a value whose sign mask is Mask: bit 1 of the mask selects the negative pair.
inline unsigned int KindOf(unsigned int Rule, std::uint64_t Mask) noexcept {
  return (Rule >> (static_cast<unsigned int>(Mask) & 2)) & 3;
}

// By RoundDigits, what each kind adds to a magnitude, and the bit of a raw value that HalfEven
// adds (below) with a mask that keeps it; at 10^0 nothing is ever cut, so nothing is added (the
// bit there is the sign's, for the form that adds it to a bias with the sign mask applied).
struct ModeBiases {
  std::int64_t Bias[4];
  unsigned int ParityBit;
  std::uint64_t ParityMask;
};
inline constexpr ModeBiases RoundingBiases[5] = {
    {{0, 0, 0, 0}, 63, 0},      {{0, 4, 5, 9}, 1, 1},          {{0, 49, 50, 99}, 2, 1},
    {{0, 499, 500, 999}, 3, 1}, {{0, 4999, 5000, 9999}, 4, 1},
};

// The same rounding for a value within a step of either end of the range, where the biased value
// leaves 64 bits. Out of line.
VOSKEL_API std::int64_t RoundNearLimit(unsigned int RoundDigits, std::int64_t Raw,
                                       unsigned int Rule);

// What the kind adds at the row's power. Kind 0 adds nothing at every power, which a known kind
// spares the load; an unknown one must not become a branch.
inline std::int64_t BiasOf(const ModeBiases& B, unsigned int Kind) noexcept {
  return __builtin_constant_p(Kind) && Kind == 0 ? 0 : B.Bias[Kind];
}

// Raw rounded at 10^RoundDigits by the rule, as Decimal rounds: the bias of the value's sign,
// with that sign, then cut toward zero by the money kernel's signed row; half away from zero is
// Decimal's rounding instruction for instruction. Under HalfEven a positive value's bias is half
// a step less one plus the parity of the count c below a tie, and a negative one's minus half a
// step plus one less that parity. A tie's magnitude m is 2^(k-1) 5^k (2c + 1) at the power
// 10^k, and 5^k is 1 modulo 4, so bit k of m is c's parity and bit k of -m (the bits from k up
// complemented) its opposite: either way the bias adds bit k of Raw. A mode known where the call
// is compiled takes the shortest form of its bias; an unknown one the general, branch-free one.
inline std::int64_t RoundByRule(unsigned int RoundDigits, std::int64_t Raw, unsigned int Rule) {
  const System::Money::detail::SignedScaling& S =
      System::Money::detail::SignedRoundScalings[RoundDigits];
  const ModeBiases& B = RoundingBiases[RoundDigits];
  const std::int64_t Negative = NegativeMask(Raw);
  const unsigned int OnPositive = Rule & 3, OnNegative = (Rule >> 2) & 3;
  const bool Even = (Rule & 16) != 0;
  std::int64_t Bias;
  if (__builtin_constant_p(Rule) && Even) {  // (half - 1) ^ mask is minus half when negative
    Bias = (B.Bias[1] ^ Negative) +
           static_cast<std::int64_t>((static_cast<std::uint64_t>(Raw) >> B.ParityBit) & 1);
  } else if (__builtin_constant_p(Rule) && OnPositive == OnNegative) {
    Bias = (BiasOf(B, OnPositive) ^ Negative) - Negative;
  } else {
    const std::int64_t Up = BiasOf(B, OnPositive), Down = -BiasOf(B, OnNegative);
    const std::uint64_t Parity = (static_cast<std::uint64_t>(Raw) >> B.ParityBit) & B.ParityMask &
                                 static_cast<std::uint64_t>(Even);
    Bias = (Up ^ ((Up ^ Down) & Negative)) + static_cast<std::int64_t>(Parity);
  }
  std::int64_t Biased;
  if (__builtin_add_overflow(Raw, Bias, &Biased)) return RoundNearLimit(RoundDigits, Raw, Rule);
  return CutBy(S, Biased, Negative);
}

// The multiple of Increment the rule picks. The cut remainder Rest against what is missing to the
// next multiple decides each kind: 1 past the half, 2 from the half, 3 any remainder; under
// HalfEven (kind 1 for either sign) a tie goes up from an odd count. Both are below 2^63, so each
// decision is the sign bit of a difference, which no compiler turns into a branch. The next
// multiple is at most |Raw| + Increment < 2^64.
inline std::int64_t ToIncrementByRule(std::int64_t Raw, std::int64_t Increment, unsigned int Rule) {
  if (Increment <= 0) FailIncrement(Increment);
  const auto Step = static_cast<std::uint64_t>(Increment);
  const std::uint64_t Mask = SignMask(Raw);
  const std::uint64_t M = Magnitude(Raw, Mask);
  const std::uint64_t Count = M / Step;
  const std::uint64_t Rest = M - Count * Step, Missing = Step - Rest;
  const std::uint64_t Past = (Missing - Rest) >> 63, FromHalf = (Missing - Rest - 1) >> 63;
  const std::uint64_t Decisions = (Past << 1) | (FromHalf << 2) | (((0 - Rest) >> 63) << 3);
  const std::uint64_t Even = ((Rule >> 4) & 1) & (FromHalf & ~Past) & Count;
  const unsigned int Kind = (Rule & 16) != 0 ? 1 : KindOf(Rule, Mask);
  const std::uint64_t Up = ((Decisions >> Kind) & 1) | Even;
  return SignedInRange((Count + Up) * Step, Mask);
}

}  // namespace detail

inline Decimal Round(const Decimal& Value, unsigned int Places, RoundingMode Mode) {
  const unsigned int RoundDigits = detail::RoundDigitsOf(Places);
  return detail::OnStep::Make(
      RoundDigits, detail::RoundByRule(RoundDigits, Value.GetRaw(), detail::RuleOf(Mode)));
}

inline Decimal RoundToIncrement(const Decimal& Value, const Decimal& Increment, RoundingMode Mode) {
  const unsigned int Rule = detail::RuleOf(Mode);
  return detail::OnStep::Make(4 - Increment.GetPrecision(),
                              detail::ToIncrementByRule(Value.GetRaw(), Increment.GetRaw(), Rule));
}

}  // namespace Voskel
