/// \file
/// Decimal: exact fixed-point numbers for money, a signed 64-bit count of ten-thousandths (the raw
/// value, the same form as Currency) together with a precision of 0 to 4 decimal places.
///
/// Every Decimal holds a whole multiple of its precision's step (0.01 at precision 2). Results
/// that do not fit, zero divisors and unusable doubles raise Exceptions and change nothing; no
/// input leads to wrap-around or undefined behaviour. Arithmetic, comparison and rounding never
/// allocate.
///
/// Rounding
///   Integer work (precision changes, assignment from Decimal, compound operators, %) rounds half
///   away from zero:              1.2350 -> 1.24,  -1.2350 -> -1.24,  2.5000 at precision 0 -> 3
///   A double is rounded by the floating-point unit from its exact value, ties to even:
///                                 Decimal(2.5, 0) -> 2,   Decimal(3.5, 0) -> 4,
///                                 Decimal(0.125, 2) -> 0.12,  Decimal(2.675, 2) -> 2.67 (the
///                                 double is just below 2.675),  Decimal(0.135, 2) -> 0.14
///   A long double is first rounded to double; a float is exact as a double. The double's count
///   n of steps (its value over the step, rounded as above) is multiplied by the step in
///   integers, never as a double, so no second rounding can move the result.
///
/// Construction: which constructor a call picks
///   Decimal(5, 2)        int and smaller integers, unsigned int too: whole units -> 5.00
///   Decimal(12345LL, 2)  64-bit integers (long, long long, std::int64_t, std::uint64_t, size_t)
///                        are raw ten-thousandths, rounded to the precision -> 1.23
///                        The rule goes by width, not by type name: long and size_t are 32 bits
///                        on Win32, so Decimal(5L, 2) is 5.00 there and 0.00 on 64-bit Linux.
///   Decimal(2.5, 0)      floating point: rounded as above -> 2
///   Decimal("1.5", 2)    text, read leniently (below) -> 1.50
///   Decimal(d, 1)        d's value rounded to precision 1; Decimal(d) keeps d's precision
///   Decimal()            0 at precision 2
///   Money held as a count of steps or of whole units is made by name, not by the constructor,
///   which reads a 64-bit count of cents as ten-thousandths (Decimal(1999LL, 2) is 0.20):
///   Decimal::FromSteps(1999, 2) -> 19.99   Decimal::FromUnits(5, 2) -> 5.00
///   Decimal::FromSteps(-7, 0)   -> -7      Decimal::FromSteps(12345, 4) -> 1.2345
///   A count whose value lies beyond the raw range raises EIntOverflow.
///   A precision above 4 raises Exception "Неправильная точность." (Windows-1251) before anything
///   else happens; a negative int passed as precision becomes a large unsigned value and fails too.
///
/// Assignment keeps the target's precision: with a at precision 2, a = Decimal("1.2355", 4) gives
/// 1.24 and a = 2.5 stays at precision 2 (2.50). Copy construction takes the source's precision,
/// so to keep a result as it is, construct from it (Decimal r = a * b;) rather than assign it.
///
/// Precision of results
///   a += b, -=, *=, /=, %=           a keeps its own precision
///   a + b, -, *, / with a Decimal    the higher of the two precisions: 1.5 + 0.25 -> 1.75
///   a + n, -, *, / with int/double   a's precision: 1.5 (precision 1) * 0.26 -> 0.5, the double
///                                    first being rounded to a's precision (0.3)
///   a % n (int n)                    precision 2: 7.5 % 2 -> 1.50; 5.1250 % 2 -> 1.13
///   -a, !a, ++a, a--                 a's precision; ++ and -- add or take exactly 1
///   !a                               0 for a nonzero a; for a zero a, 0.0001 at precision 4 and 0
///                                    at precisions 0 to 3
/// Products and quotients are cut to ten-thousandths, then rounded: at precision 4, 2 / 3 gives
/// 0.6666; at precision 2, 2.00 / 3 gives 0.67 and 1.5 (precision 1) * 0.25 gives 0.38. They are
/// computed exactly, so a result that fits is right even when the product of the raw values does
/// not fit 64 bits.
///
/// Comparisons look at ten-thousandths only, never at precision: 1.5 (precision 1) == 1.50;
/// with a double the double is rounded to ten-thousandths (ties to even): 1.23 == 1.23004 is true,
/// 1.23 < 1.23006 is true.
///
/// Errors (all derive from Exception, in vcl/SysUtils.h); the object keeps its value
///   EIntOverflow   a result, or a rounding, outside the raw range (about +-9.22e14); ++ at the
///                  top; -a of the most negative raw value; operator int beyond a 32-bit int
///   EDivByZero     /, /=, %, %= by zero, including a double that rounds to zero at the left
///                  operand's precision (x / 0.004 at precision 2)
///   EInvalidOp     a double that is NaN or infinite, or out of range once scaled, in
///                  construction, assignment, arithmetic and comparison
///   EConvertError  text whose value is outside the raw range; bad text in the strict reader
///
/// Text (the separator is DecimalSeparator, read at each call)
///   Writing (operator AnsiString, operator<<) gives exactly the digits the value has:
///     12.34 -> "12.34",  1.50 -> "1.5",  2.0000 -> "2",  -0.5 -> "-0.5",  0.05 -> "0.05"
///   ToString writes every place of the precision: 1.50 -> "1.50", 2.0000 -> "2.0000"
///   The text constructor is lenient. After trimming blanks and control characters it reads an
///   optional sign, the digits, and the digits that directly follow the separator when it comes
///   right after them; everything after that is ignored. Surplus fraction digits round half away
///   from zero. At precision 2:
///     "12.34" -> 12.34   ".5" -> 0.50    "-.5" -> -0.50   "12." -> 12     "+3.5" -> 3.50
///     "1.005" -> 1.01    "1.995" -> 2    "12.5 EUR" -> 12.50   "1,234.5" -> 1   "1e3" -> 1
///     "abc" -> 0         "" -> 0         "1,5" -> 1 (with DecimalSeparator ',' -> 1.50)
///   StrToDecimal / TryStrToDecimal are strict: optional blanks, an optional sign, digits, and
///   optionally the separator followed by digits, then optional blanks; nothing else:
///     " -12.5 " -> -12.50    "12.5 EUR" -> EConvertError naming position 5    ".5", "12." -> error
///   Writing a value and reading it back at its precision gives the same value.
///
/// What does not compile: an int or double on the left (2 * d; write d * 2), operands of other
/// types in operators (d + 5LL, d < 0.5f, d * 3u: convert them; GCC accepts a float with only a
/// warning that the call is ambiguous), `if (d)` (compare instead), and d = 5LL. Conversions to
/// int and double are implicit, as the component framework expects.

#pragma once

// Only light headers here: limits come from the C macros and the from-double path uses compiler
// built-ins, since <cmath>, <limits> and the SSE headers would cost every includer more than half
// of what <string> does.
#include <cfloat>
#include <climits>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <type_traits>

#include "vcl/Int128.h"
#include "vcl/Money.h"
#include "vcl/SysUtilsBase.h"
#include "voskel/Export.h"
#include "voskel/FrameworkNames.h"

namespace Voskel {

class Decimal;
namespace detail {
struct OnStep;
}

/// Strict reading of user input at Precision: optional blanks, an optional sign, digits, and
/// optionally DecimalSeparator followed by digits, then optional blanks. Surplus fraction digits
/// round half away from zero. TryStrToDecimal leaves Value alone and returns false on bad text;
/// both raise the precision Exception for a precision above 4.
VOSKEL_API bool TryStrToDecimal(const AnsiString& Text, unsigned int Precision, Decimal& Value);

class VOSKEL_API Decimal {
  /// Arithmetic types other than the three with constructors of their own; see FromNumber.
  template <typename T>
  using EnableOtherNumber =
      std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, int> &&
                           !std::is_same_v<T, std::int64_t> && !std::is_same_v<T, double> &&
                           (std::is_floating_point_v<T> || sizeof(T) <= sizeof(std::int64_t)),
                       int>;

 public:
  Decimal() noexcept;
  Decimal(const Decimal& Source) noexcept = default;
  Decimal(const Decimal& Source, unsigned int Precision);
  /// Raw is in ten-thousandths and is rounded to the precision.
  Decimal(std::int64_t Raw, unsigned int Precision);
  Decimal(int Value, unsigned int Precision);
  Decimal(double Value, unsigned int Precision);
  /// Other integers and floating types, by the rules at the top: up to 32 bits whole units,
  /// 64 bits raw, floating point as double.
  template <typename T, EnableOtherNumber<T> = 0>
  Decimal(T Value, unsigned int Precision);
  Decimal(const AnsiString& Text, unsigned int Precision);

  void SetPrecision(unsigned int Precision);
  unsigned int GetPrecision() const noexcept;
  /// The raw value: the number times 10000.
  std::int64_t GetRaw() const noexcept;

  Decimal& operator=(double Value);
  Decimal& operator=(int Value) noexcept;
  Decimal& operator=(const Decimal& Value);

  operator double() const noexcept;
  operator int() const;
  operator AnsiString() const;

  Decimal& operator+=(const Decimal& Value);
  Decimal& operator-=(const Decimal& Value);
  Decimal& operator*=(const Decimal& Value);
  Decimal& operator/=(const Decimal& Value);
  Decimal& operator+=(int Value);
  Decimal& operator-=(int Value);
  Decimal& operator*=(int Value);
  Decimal& operator/=(int Value);
  Decimal& operator%=(int Value);
  Decimal& operator+=(double Value);
  Decimal& operator-=(double Value);
  Decimal& operator*=(double Value);
  Decimal& operator/=(double Value);

  Decimal& operator++();
  Decimal& operator--();
  Decimal operator++(int);
  Decimal operator--(int);

  Decimal operator+(const Decimal& Value) const;
  Decimal operator-(const Decimal& Value) const;
  Decimal operator*(const Decimal& Value) const;
  Decimal operator/(const Decimal& Value) const;
  Decimal operator+(int Value) const;
  Decimal operator-(int Value) const;
  Decimal operator*(int Value) const;
  Decimal operator/(int Value) const;
  Decimal operator%(int Value) const;
  Decimal operator+(double Value) const;
  Decimal operator-(double Value) const;
  Decimal operator*(double Value) const;
  Decimal operator/(double Value) const;
  Decimal operator-() const;
  Decimal operator!() const noexcept;

  bool operator==(const Decimal& Value) const noexcept;
  bool operator!=(const Decimal& Value) const noexcept;
  bool operator>(const Decimal& Value) const noexcept;
  bool operator<(const Decimal& Value) const noexcept;
  bool operator>=(const Decimal& Value) const noexcept;
  bool operator<=(const Decimal& Value) const noexcept;
  bool operator==(int Value) const noexcept;
  bool operator!=(int Value) const noexcept;
  bool operator>(int Value) const noexcept;
  bool operator<(int Value) const noexcept;
  bool operator>=(int Value) const noexcept;
  bool operator<=(int Value) const noexcept;
  bool operator==(double Value) const;
  bool operator!=(double Value) const;
  bool operator>(double Value) const;
  bool operator<(double Value) const;
  bool operator>=(double Value) const;
  bool operator<=(double Value) const;

  /// For C++ callers. FromRaw takes raw ten-thousandths, whatever type std::int64_t is on the
  /// platform, and rounds them to the precision: FromRaw(12345, 2) -> 1.23. ToString writes the
  /// value at its own precision, as money is shown: 1.50 -> "1.50", 2 at precision 4 -> "2.0000".
  static Decimal FromRaw(std::int64_t Raw, unsigned int Precision);
  /// Steps of the precision (cents at precision 2): FromSteps(1999, 2) -> 19.99.
  static Decimal FromSteps(std::int64_t Steps, unsigned int Precision);
  /// Whole units at the precision: FromUnits(5, 2) -> 5.00.
  static Decimal FromUnits(std::int64_t Units, unsigned int Precision);
  AnsiString ToString() const;

 private:
  struct Checked {};
  /// RoundDigits becomes FRoundDigits as it is: Value is already a multiple of its step.
  Decimal(Checked, unsigned int RoundDigits, std::int64_t Value) noexcept;

  /// The operand with the higher precision, the left one of two alike.
  static const Decimal& MorePrecise(const Decimal& Right, const Decimal& Left) noexcept;
  template <typename T>
  static Decimal FromNumber(T Value, unsigned int Precision);

  friend bool TryStrToDecimal(const AnsiString& Text, unsigned int Precision, Decimal& Value);
  friend struct detail::OnStep;

  /// The count of low decimal digits of the raw value that rounding clears: 4 - precision.
  unsigned int FRoundDigits;
  std::int64_t FValue;
};

/// As TryStrToDecimal, but raises EConvertError naming the position of the first wrong
/// character, or saying that the value is out of range.
VOSKEL_API Decimal StrToDecimal(const AnsiString& Text, unsigned int Precision);

/// Writes the text of operator AnsiString; the stream's width and fill apply.
VOSKEL_API std::ostream& operator<<(std::ostream& Stream, const Decimal& Value);

/// Reads one blank-delimited word with the strict reader at Value's own precision. On bad text the
/// stream's failbit is set and Value keeps its value: with Value at precision 2, "12.345" gives
/// 12.35 and "12.5EUR" fails.
VOSKEL_API std::istream& operator>>(std::istream& Stream, Decimal& Value);

/// The text of operator AnsiString as a std::string. std::to_string(d) stays ambiguous (d converts
/// to int and to double, and std may not gain overloads); call to_string unqualified, or after
/// `using std::to_string;`, and argument-dependent lookup finds this one.
VOSKEL_API std::string to_string(const Decimal& Value);

}  // namespace Voskel

/// Equal Decimals hash alike whatever their precisions (1.5 == 1.50), so the hash is of the raw
/// value only.
namespace std {
template <>
struct hash<Voskel::Decimal> {
  size_t operator()(const Voskel::Decimal& Value) const noexcept {
    return hash<int64_t>{}(Value.GetRaw());
  }
};
}  // namespace std

// ----------------------------------------------------------------------------------------------
// Implementation details follow: nothing below is part of the interface.
// ----------------------------------------------------------------------------------------------

namespace Voskel {
namespace detail {

enum class Fault : unsigned char { Precision, Overflow, DivByZero, BadDouble, IntRange };

// Raises the Exception that belongs to Kind; every error of Decimal goes through here.
[[noreturn]] VOSKEL_API void Fail(Fault Kind);

// The exact results, computed in 128 bits, for operands whose 64-bit intermediates overflow.
VOSKEL_API std::int64_t WideSum(unsigned int RoundDigits, std::int64_t A, std::int64_t B,
                                bool Subtract);
VOSKEL_API std::int64_t WideProduct(unsigned int RoundDigits, std::int64_t A, std::int64_t B);
VOSKEL_API std::int64_t WideQuotient(unsigned int RoundDigits, std::int64_t A, std::int64_t B);
// Value times 10^(4 - RoundDigits), rounded to an integer in the current rounding mode, times
// 10^RoundDigits: the raw value of a double at that precision. It scales in extended precision,
// which holds the product of a double and 10^p exactly.
VOSKEL_API std::int64_t FromDoubleExact(unsigned int RoundDigits, double Value);

inline unsigned int RoundDigitsOf(unsigned int Precision) {
  if (Precision > 4) Fail(Fault::Precision);
  return 4 - Precision;
}

inline std::int64_t Units(int Value) noexcept {
  return static_cast<std::int64_t>(Value) * 10000;
}

// The magnitudes below are unsigned, taken with a sign mask (0 or all ones) instead of a branch:
// |x| = (x ^ Mask) - Mask, and the same applied to a magnitude gives the signed value back.
// Magnitudes of 64-bit values are at most 2^63, which leaves room for a half-step above them.
inline std::uint64_t SignMask(std::int64_t Value) noexcept {
  return Value < 0 ? ~std::uint64_t{0} : 0;
}
inline std::uint64_t Magnitude(std::int64_t Value, std::uint64_t Mask) noexcept {
  return (static_cast<std::uint64_t>(Value) ^ Mask) - Mask;
}
inline std::int64_t Signed(std::uint64_t Magnitude, std::uint64_t Mask) noexcept {
  return static_cast<std::int64_t>((Magnitude ^ Mask) - Mask);  // modulo 2^64: 2^63 is the minimum
}

// Rounding half away from zero of a magnitude at a power of ten 10^k = 2^k * 5^k, with one table
// row per power: add the half-step, shift out the 2^k, divide by 5^k, multiply back by the kept
// step. The division is a multiply-high by the reciprocal M = ceil(2^(64 + s) / 5^k), s =
// ceil(log2 5^k): M lies between 2^64 and 2^65, so the row holds M - 2^64 and the quotient is
// (MulHigh(y, M - 2^64) + y) >> s, exact for every y below 2^63 (and y itself for 5^0).
struct Scaling {
  std::uint64_t Half;
  unsigned int Shift;
  std::uint64_t Reciprocal;
  unsigned int ReciprocalShift;
  std::uint64_t Step;
};

inline std::uint64_t Scale(const Scaling& S, std::uint64_t Magnitude) noexcept {
  const std::uint64_t Shifted = (Magnitude + S.Half) >> S.Shift;
  return ((System::MulHigh64(Shifted, S.Reciprocal) + Shifted) >> S.ReciprocalShift) * S.Step;
}

// By RoundDigits: rounding at 10^RoundDigits.
inline constexpr Scaling RoundScalings[5] = {
    {0, 0, 0, 0, 1},
    {5, 1, 0x999999999999999a, 3, 10},
    {50, 2, 0x47ae147ae147ae15, 5, 100},
    {500, 3, 0x0624dd2f1a9fbe77, 7, 1000},
    {5000, 4, 0xa36e2eb1c432ca58, 10, 10000},
};

// A rounded magnitude with its sign, or EIntOverflow where it leaves the 64-bit range; the
// negative side holds one more.
inline std::int64_t SignedInRange(std::uint64_t Rounded, std::uint64_t Mask) {
  if (Rounded > static_cast<std::uint64_t>(INT64_MAX) + (Mask & 1)) Fail(Fault::Overflow);
  return Signed(Rounded, Mask);
}

// The signed rounding rows, their sign mask, half-step and cut are the money kernel's.
using System::Money::detail::CutBy;
using System::Money::detail::NegativeMask;
using System::Money::detail::SignedHalf;
using System::Money::detail::SignedScaling;

// By RoundDigits: a product of two raw values cut to ten-thousandths and rounded at
// 10^RoundDigits in one step, at 10^(4 + RoundDigits). The rounding boundaries are whole numbers
// of ten-thousandths, so cutting first never moves a value across one. At precision 4 the product
// is only cut.
inline constexpr SignedScaling SignedProductScalings[5] = {
    {0, -0x2e48e8a71de69ad4, 13, 1},
    {50000, -0x583a53b8e4b87bdc, 16, 10},
    {500000, -0x79c842fa5093964a, 19, 100},
    {5000000, -0x29406b2a1a85bd43, 23, 1000},
    {50000000, -0x543388ee7b9e3103, 26, 10000},
};

// Rounding half away from zero at 10^RoundDigits: the money kernel's rule, with Decimal's errors.
inline std::int64_t Round(unsigned int RoundDigits, std::int64_t Value) {
  if (RoundDigits > 4) Fail(Fault::Precision);
  std::int64_t Result;
  if (!System::Money::TryRound(RoundDigits, Value, Result)) Fail(Fault::Overflow);
  return Result;
}

// For values at least a half-step inside the range, which a rounding cannot leave.
inline std::int64_t RoundInside(unsigned int RoundDigits, std::int64_t Value) noexcept {
  return System::Money::RoundInside(RoundDigits, Value);
}

inline std::int64_t Sum(unsigned int RoundDigits, std::int64_t A, std::int64_t B, bool Rounded) {
  std::int64_t S;
  if (__builtin_add_overflow(A, B, &S)) return WideSum(RoundDigits, A, B, false);
  return Rounded ? Round(RoundDigits, S) : S;
}
inline std::int64_t Difference(unsigned int RoundDigits, std::int64_t A, std::int64_t B,
                               bool Rounded) {
  std::int64_t D;
  if (__builtin_sub_overflow(A, B, &D)) return WideSum(RoundDigits, A, B, true);
  return Rounded ? Round(RoundDigits, D) : D;
}

// The biased product leaves the 64-bit range only within a half-step of its ends, where the exact
// path decides.
inline std::int64_t Product(unsigned int RoundDigits, std::int64_t A, std::int64_t B) {
  std::int64_t P;
  if (__builtin_mul_overflow(A, B, &P)) return WideProduct(RoundDigits, A, B);
  const SignedScaling& S = SignedProductScalings[RoundDigits];
  const std::int64_t Negative = NegativeMask(P);
  std::int64_t Biased;
  if (__builtin_add_overflow(P, SignedHalf(S, Negative), &Biased))
    return WideProduct(RoundDigits, A, B);
  return CutBy(S, Biased, Negative);
}
// The product of a * b, whose precision is the finer of the two: 4 whenever a rate is one of
// them, and then the product is only cut. That case takes a branch with the row's constants as
// immediates, predicted where precisions repeat and removed where the compiler knows them.
inline std::int64_t ProductOfPair(unsigned int RoundDigits, std::int64_t A, std::int64_t B) {
  if (RoundDigits != 0) return Product(RoundDigits, A, B);
  std::int64_t P;
  if (__builtin_mul_overflow(A, B, &P)) return WideProduct(0, A, B);
  return CutBy(SignedProductScalings[0], P, NegativeMask(P));
}

// One hardware divide gives the quotient cut to ten-thousandths; its rounding is a table row.
inline std::int64_t Quotient(unsigned int RoundDigits, std::int64_t A, std::int64_t B) {
  if (B == 0) Fail(Fault::DivByZero);
  std::int64_t P;
  if (__builtin_mul_overflow(A, std::int64_t{10000}, &P)) return WideQuotient(RoundDigits, A, B);
  // P is a multiple of 10000, so it is never the minimum and P / -1 cannot overflow.
  return Round(RoundDigits, P / B);
}

// The int forms: n units times a raw value is a raw value, and r / (n units) = (r / n) units.
inline std::int64_t ProductByInt(std::int64_t A, int N) {
  std::int64_t P;
  if (__builtin_mul_overflow(A, static_cast<std::int64_t>(N), &P)) Fail(Fault::Overflow);
  return P;
}
inline std::int64_t QuotientByInt(unsigned int RoundDigits, std::int64_t A, int N) {
  if (N == 0) Fail(Fault::DivByZero);
  const std::uint64_t MaskA = SignMask(A), MaskN = SignMask(N);
  const std::uint64_t Cut = Magnitude(A, MaskA) / Magnitude(N, MaskN);
  return SignedInRange(Scale(RoundScalings[RoundDigits], Cut), MaskA ^ MaskN);
}
// Takes the sign of A; |Units(N)| >= 10000, so the division cannot overflow.
inline std::int64_t RemainderByInt(std::int64_t A, int N) {
  if (N == 0) Fail(Fault::DivByZero);
  return A % Units(N);
}

inline std::int64_t FromDouble(unsigned int RoundDigits, double Value) {
#if defined(__SSE2__) && defined(__x86_64__) && FLT_EVAL_METHOD == 0
  // The double product may be rounded, but it rounds to the same integer as the exact one
  // unless it lies within its own rounding error of a half; those, and magnitudes from 2^51
  // up, take the exact path. Directed rounding modes round product and integer alike.
  static constexpr double Scales[5] = {10000.0, 1000.0, 100.0, 10.0, 1.0};
  static constexpr std::int64_t Steps[5] = {1, 10, 100, 1000, 10000};
  if (RoundDigits <= 4) {
    const double Scaled = Value * Scales[RoundDigits];
    if (__builtin_fabs(Scaled) < 0x1p51) {
      // cvtsd2si, which rounds in the current mode (what _mm_cvtsd_si64 expands to).
      typedef double Lanes __attribute__((vector_size(16)));
      const std::int64_t Count = __builtin_ia32_cvtsd2si64(Lanes{Scaled, 0.0});
      const double Fraction = Scaled - static_cast<double>(Count);  // exact
      std::int64_t Result;
      if (__builtin_fabs(__builtin_fabs(Fraction) - 0.5) > __builtin_fabs(Scaled) * 0x1p-52 &&
          !__builtin_mul_overflow(Count, Steps[RoundDigits], &Result))
        return Result;
    }
  }
#endif
  return FromDoubleExact(RoundDigits, Value);
}

}  // namespace detail

inline Decimal::Decimal() noexcept : FRoundDigits(2), FValue(0) {}
inline Decimal::Decimal(Checked, unsigned int RoundDigits, std::int64_t Value) noexcept
    : FRoundDigits(RoundDigits), FValue(Value) {}
inline Decimal::Decimal(const Decimal& Source, unsigned int Precision)
    : FRoundDigits(detail::RoundDigitsOf(Precision)),
      FValue(detail::Round(FRoundDigits, Source.FValue)) {}
inline Decimal::Decimal(std::int64_t Raw, unsigned int Precision)
    : FRoundDigits(detail::RoundDigitsOf(Precision)), FValue(detail::Round(FRoundDigits, Raw)) {}
inline Decimal::Decimal(int Value, unsigned int Precision)
    : FRoundDigits(detail::RoundDigitsOf(Precision)), FValue(detail::Units(Value)) {}
inline Decimal::Decimal(double Value, unsigned int Precision)
    : FRoundDigits(detail::RoundDigitsOf(Precision)),
      FValue(detail::FromDouble(FRoundDigits, Value)) {}
template <typename T, Decimal::EnableOtherNumber<T>>
inline Decimal::Decimal(T Value, unsigned int Precision) : Decimal(FromNumber(Value, Precision)) {}

template <typename T>
Decimal Decimal::FromNumber(T Value, unsigned int Precision) {
  const unsigned int RoundDigits = detail::RoundDigitsOf(Precision);
  if constexpr (std::is_floating_point_v<T>) {
    // Out-of-range long doubles must not meet the conversion to double.
    if (__builtin_isnan(Value) || Value > DBL_MAX || Value < -DBL_MAX)
      detail::Fail(detail::Fault::BadDouble);
    return Decimal(Checked{}, RoundDigits,
                   detail::FromDouble(RoundDigits, static_cast<double>(Value)));
  } else if constexpr (sizeof(T) < sizeof(std::int64_t)) {
    return Decimal(Checked{}, RoundDigits, static_cast<std::int64_t>(Value) * 10000);
  } else if constexpr (std::is_signed_v<T>) {
    return Decimal(Checked{}, RoundDigits,
                   detail::Round(RoundDigits, static_cast<std::int64_t>(Value)));
  } else {
    if (Value > static_cast<T>(INT64_MAX)) detail::Fail(detail::Fault::Overflow);
    return Decimal(Checked{}, RoundDigits,
                   detail::Round(RoundDigits, static_cast<std::int64_t>(Value)));
  }
}

inline Decimal Decimal::FromRaw(std::int64_t Raw, unsigned int Precision) {
  return Decimal(Raw, Precision);
}
inline Decimal Decimal::FromSteps(std::int64_t Steps, unsigned int Precision) {
  const unsigned int RoundDigits = detail::RoundDigitsOf(Precision);
  std::int64_t Raw;
  if (__builtin_mul_overflow(
          Steps, static_cast<std::int64_t>(detail::RoundScalings[RoundDigits].Step), &Raw))
    detail::Fail(detail::Fault::Overflow);
  return Decimal(Checked{}, RoundDigits, Raw);
}
inline Decimal Decimal::FromUnits(std::int64_t Units, unsigned int Precision) {
  const unsigned int RoundDigits = detail::RoundDigitsOf(Precision);
  std::int64_t Raw;
  if (__builtin_mul_overflow(Units, std::int64_t{10000}, &Raw))
    detail::Fail(detail::Fault::Overflow);
  return Decimal(Checked{}, RoundDigits, Raw);
}

namespace detail {
// The value layer's own functions make results that are already on their step.
struct OnStep {
  static Decimal Make(unsigned int RoundDigits, std::int64_t Raw) noexcept {
    return Decimal(Decimal::Checked{}, RoundDigits, Raw);
  }
};
}  // namespace detail

inline void Decimal::SetPrecision(unsigned int Precision) {
  const unsigned int RoundDigits = detail::RoundDigitsOf(Precision);
  FValue = detail::Round(RoundDigits, FValue);
  FRoundDigits = RoundDigits;
}
inline unsigned int Decimal::GetPrecision() const noexcept {
  return 4 - FRoundDigits;
}
inline std::int64_t Decimal::GetRaw() const noexcept {
  return FValue;
}

inline Decimal& Decimal::operator=(double Value) {
  FValue = detail::FromDouble(FRoundDigits, Value);
  return *this;
}
inline Decimal& Decimal::operator=(int Value) noexcept {
  FValue = detail::Units(Value);
  return *this;
}
// A source at most as precise is already on this object's steps. The test costs less than a
// rounding where precisions repeat, as they do in money code.
inline Decimal& Decimal::operator=(const Decimal& Value) {
  FValue =
      Value.FRoundDigits >= FRoundDigits ? Value.FValue : detail::Round(FRoundDigits, Value.FValue);
  return *this;
}

inline Decimal::operator double() const noexcept {
  return static_cast<double>(static_cast<long double>(FValue) * 0.0001L);
}
inline Decimal::operator int() const {
  const std::int64_t Whole = FValue / 10000;
  if (Whole < INT_MIN || Whole > INT_MAX) detail::Fail(detail::Fault::IntRange);
  return static_cast<int>(Whole);
}

inline Decimal& Decimal::operator+=(const Decimal& Value) {
  FValue = detail::Sum(FRoundDigits, FValue, Value.FValue, FRoundDigits > Value.FRoundDigits);
  return *this;
}
inline Decimal& Decimal::operator-=(const Decimal& Value) {
  FValue =
      detail::Difference(FRoundDigits, FValue, Value.FValue, FRoundDigits > Value.FRoundDigits);
  return *this;
}
inline Decimal& Decimal::operator*=(const Decimal& Value) {
  FValue = detail::Product(FRoundDigits, FValue, Value.FValue);
  return *this;
}
inline Decimal& Decimal::operator/=(const Decimal& Value) {
  FValue = detail::Quotient(FRoundDigits, FValue, Value.FValue);
  return *this;
}
inline Decimal& Decimal::operator+=(int Value) {
  FValue = detail::Sum(FRoundDigits, FValue, detail::Units(Value), false);
  return *this;
}
inline Decimal& Decimal::operator-=(int Value) {
  FValue = detail::Difference(FRoundDigits, FValue, detail::Units(Value), false);
  return *this;
}
inline Decimal& Decimal::operator*=(int Value) {
  FValue = detail::ProductByInt(FValue, Value);
  return *this;
}
inline Decimal& Decimal::operator/=(int Value) {
  FValue = detail::QuotientByInt(FRoundDigits, FValue, Value);
  return *this;
}
inline Decimal& Decimal::operator%=(int Value) {
  FValue = detail::RemainderByInt(FValue, Value);
  return *this;
}
inline Decimal& Decimal::operator+=(double Value) {
  FValue = detail::Sum(FRoundDigits, FValue, detail::FromDouble(FRoundDigits, Value), false);
  return *this;
}
inline Decimal& Decimal::operator-=(double Value) {
  FValue = detail::Difference(FRoundDigits, FValue, detail::FromDouble(FRoundDigits, Value), false);
  return *this;
}
inline Decimal& Decimal::operator*=(double Value) {
  FValue = detail::Product(FRoundDigits, FValue, detail::FromDouble(FRoundDigits, Value));
  return *this;
}
inline Decimal& Decimal::operator/=(double Value) {
  FValue = detail::Quotient(FRoundDigits, FValue, detail::FromDouble(FRoundDigits, Value));
  return *this;
}

inline Decimal& Decimal::operator++() {
  FValue = detail::Sum(0, FValue, 10000, false);
  return *this;
}
inline Decimal& Decimal::operator--() {
  FValue = detail::Difference(0, FValue, 10000, false);
  return *this;
}
inline Decimal Decimal::operator++(int) {
  const Decimal Before(*this);
  ++*this;
  return Before;
}
inline Decimal Decimal::operator--(int) {
  const Decimal Before(*this);
  --*this;
  return Before;
}

inline const Decimal& Decimal::MorePrecise(const Decimal& Right, const Decimal& Left) noexcept {
  return Right.FRoundDigits < Left.FRoundDigits ? Right : Left;
}

// Both operands are multiples of the finer step, so a sum or difference needs no rounding.
inline Decimal Decimal::operator+(const Decimal& Value) const {
  return Decimal(Checked{}, MorePrecise(Value, *this).FRoundDigits,
                 detail::Sum(0, FValue, Value.FValue, false));
}
inline Decimal Decimal::operator-(const Decimal& Value) const {
  return Decimal(Checked{}, MorePrecise(Value, *this).FRoundDigits,
                 detail::Difference(0, FValue, Value.FValue, false));
}
inline Decimal Decimal::operator*(const Decimal& Value) const {
  const unsigned int RoundDigits = MorePrecise(Value, *this).FRoundDigits;
  return Decimal(Checked{}, RoundDigits, detail::ProductOfPair(RoundDigits, FValue, Value.FValue));
}
inline Decimal Decimal::operator/(const Decimal& Value) const {
  const unsigned int RoundDigits = MorePrecise(Value, *this).FRoundDigits;
  return Decimal(Checked{}, RoundDigits, detail::Quotient(RoundDigits, FValue, Value.FValue));
}
inline Decimal Decimal::operator+(int Value) const {
  return Decimal(*this) += Value;
}
inline Decimal Decimal::operator-(int Value) const {
  return Decimal(*this) -= Value;
}
inline Decimal Decimal::operator*(int Value) const {
  return Decimal(*this) *= Value;
}
inline Decimal Decimal::operator/(int Value) const {
  return Decimal(*this) /= Value;
}
// A remainder at precision 2 or coarser is already on the cent steps and rounds to itself; a
// remainder is below 2^31 units, far inside the range.
inline Decimal Decimal::operator%(int Value) const {
  return Decimal(Checked{}, 2, detail::RoundInside(2, detail::RemainderByInt(FValue, Value)));
}
inline Decimal Decimal::operator+(double Value) const {
  return Decimal(*this) += Value;
}
inline Decimal Decimal::operator-(double Value) const {
  return Decimal(*this) -= Value;
}
inline Decimal Decimal::operator*(double Value) const {
  return Decimal(*this) *= Value;
}
inline Decimal Decimal::operator/(double Value) const {
  return Decimal(*this) /= Value;
}
inline Decimal Decimal::operator-() const {
  if (FValue == INT64_MIN) detail::Fail(detail::Fault::Overflow);
  return Decimal(Checked{}, FRoundDigits, -FValue);
}
inline Decimal Decimal::operator!() const noexcept {
  return Decimal(Checked{}, FRoundDigits, FValue == 0 && FRoundDigits == 0 ? 1 : 0);
}

inline bool Decimal::operator==(const Decimal& Value) const noexcept {
  return FValue == Value.FValue;
}
inline bool Decimal::operator!=(const Decimal& Value) const noexcept {
  return FValue != Value.FValue;
}
inline bool Decimal::operator>(const Decimal& Value) const noexcept {
  return FValue > Value.FValue;
}
inline bool Decimal::operator<(const Decimal& Value) const noexcept {
  return FValue < Value.FValue;
}
inline bool Decimal::operator>=(const Decimal& Value) const noexcept {
  return FValue >= Value.FValue;
}
inline bool Decimal::operator<=(const Decimal& Value) const noexcept {
  return FValue <= Value.FValue;
}
inline bool Decimal::operator==(int Value) const noexcept {
  return FValue == detail::Units(Value);
}
inline bool Decimal::operator!=(int Value) const noexcept {
  return FValue != detail::Units(Value);
}
inline bool Decimal::operator>(int Value) const noexcept {
  return FValue > detail::Units(Value);
}
inline bool Decimal::operator<(int Value) const noexcept {
  return FValue < detail::Units(Value);
}
inline bool Decimal::operator>=(int Value) const noexcept {
  return FValue >= detail::Units(Value);
}
inline bool Decimal::operator<=(int Value) const noexcept {
  return FValue <= detail::Units(Value);
}
inline bool Decimal::operator==(double Value) const {
  return FValue == detail::FromDouble(0, Value);
}
inline bool Decimal::operator!=(double Value) const {
  return FValue != detail::FromDouble(0, Value);
}
inline bool Decimal::operator>(double Value) const {
  return FValue > detail::FromDouble(0, Value);
}
inline bool Decimal::operator<(double Value) const {
  return FValue < detail::FromDouble(0, Value);
}
inline bool Decimal::operator>=(double Value) const {
  return FValue >= detail::FromDouble(0, Value);
}
inline bool Decimal::operator<=(double Value) const {
  return FValue <= detail::FromDouble(0, Value);
}

}  // namespace Voskel

#if !defined(VCL_NO_IMPLICIT_NAMESPACE_USE)
using namespace Voskel;
#endif
