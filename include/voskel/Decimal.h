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
///   A long double is first rounded to double; a float is exact as a double.
///
/// Construction: which constructor a call picks
///   Decimal(5, 2)        int and smaller integers, unsigned int too: whole units -> 5.00
///   Decimal(12345LL, 2)  64-bit integers (long, long long, std::int64_t, std::uint64_t, size_t)
///                        are raw ten-thousandths, rounded to the precision -> 1.23
///   Decimal(2.5, 0)      floating point: rounded as above -> 2
///   Decimal("1.5", 2)    text, read leniently (below) -> 1.50
///   Decimal(d, 1)        d's value rounded to precision 1; Decimal(d) keeps d's precision
///   Decimal()            0 at precision 2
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

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <string>
#include <type_traits>

#include "vcl/SysUtils.h"
#include "voskel/Export.h"

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace Voskel {

class Decimal;

/// Strict reading of user input at Precision: optional blanks, an optional sign, digits, and
/// optionally DecimalSeparator followed by digits, then optional blanks. Surplus fraction digits
/// round half away from zero. TryStrToDecimal leaves Value alone and returns false on bad text;
/// both raise the precision Exception for a precision above 4.
VOSKEL_API bool TryStrToDecimal(const AnsiString& Text, unsigned int Precision, Decimal& Value);

class VOSKEL_API Decimal {
  /// Arithmetic types other than the three with constructors of their own; see Make below.
  template <typename T>
  using EnableOtherNumber =
      std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, int> &&
                           !std::is_same_v<T, std::int64_t> && !std::is_same_v<T, double> &&
                           (std::is_floating_point_v<T> || sizeof(T) <= sizeof(std::int64_t)),
                       int>;

 public:
  Decimal() noexcept : FRoundDigits(2), FValue(0) {}
  Decimal(const Decimal& Source) noexcept = default;
  Decimal(const Decimal& Source, unsigned int Precision)
      : FRoundDigits(DigitsOf(Precision)), FValue(Round(FRoundDigits, Source.FValue)) {}
  /// Raw is in ten-thousandths and is rounded to the precision.
  Decimal(std::int64_t Raw, unsigned int Precision)
      : FRoundDigits(DigitsOf(Precision)), FValue(Round(FRoundDigits, Raw)) {}
  Decimal(int Value, unsigned int Precision)
      : FRoundDigits(DigitsOf(Precision)), FValue(static_cast<std::int64_t>(Value) * 10000) {}
  Decimal(double Value, unsigned int Precision)
      : FRoundDigits(DigitsOf(Precision)), FValue(FromDouble(FRoundDigits, Value)) {}
  /// Other integers and floating types, by the rules at the top: up to 32 bits whole units,
  /// 64 bits raw, floating point as double.
  template <typename T, EnableOtherNumber<T> = 0>
  Decimal(T Value, unsigned int Precision) : Decimal(Make(Value, Precision)) {}
  Decimal(const AnsiString& Text, unsigned int Precision);

  void SetPrecision(unsigned int Precision) {
    const unsigned int Digits = DigitsOf(Precision);
    FValue = Round(Digits, FValue);
    FRoundDigits = Digits;
  }
  unsigned int GetPrecision() const noexcept { return 4 - FRoundDigits; }
  /// The raw value: the number times 10000.
  std::int64_t GetRaw() const noexcept { return FValue; }

  Decimal& operator=(double Value) {
    FValue = FromDouble(FRoundDigits, Value);
    return *this;
  }
  Decimal& operator=(int Value) noexcept {
    FValue = static_cast<std::int64_t>(Value) * 10000;
    return *this;
  }
  Decimal& operator=(const Decimal& Value) {
    // A source at most as precise is already on this object's steps.
    FValue = Value.FRoundDigits >= FRoundDigits ? Value.FValue : Round(FRoundDigits, Value.FValue);
    return *this;
  }

  operator double() const noexcept {
    return static_cast<double>(static_cast<long double>(FValue) * 0.0001L);
  }
  operator int() const {
    const std::int64_t Whole = FValue / 10000;
    if (Whole < std::numeric_limits<int>::min() || Whole > std::numeric_limits<int>::max())
      Fail(Fault::IntRange);
    return static_cast<int>(Whole);
  }
  operator AnsiString() const;

  Decimal& operator+=(const Decimal& Value) {
    FValue = Sum(FRoundDigits, FValue, Value.FValue, FRoundDigits > Value.FRoundDigits);
    return *this;
  }
  Decimal& operator-=(const Decimal& Value) {
    FValue = Difference(FRoundDigits, FValue, Value.FValue, FRoundDigits > Value.FRoundDigits);
    return *this;
  }
  Decimal& operator*=(const Decimal& Value) {
    FValue = Product(FRoundDigits, FValue, Value.FValue);
    return *this;
  }
  Decimal& operator/=(const Decimal& Value) {
    FValue = Quotient(FRoundDigits, FValue, Value.FValue);
    return *this;
  }
  Decimal& operator+=(int Value) {
    FValue = Sum(FRoundDigits, FValue, Units(Value), false);
    return *this;
  }
  Decimal& operator-=(int Value) {
    FValue = Difference(FRoundDigits, FValue, Units(Value), false);
    return *this;
  }
  Decimal& operator*=(int Value) {
    FValue = Multiple(FValue, Value);
    return *this;
  }
  Decimal& operator/=(int Value) {
    FValue = Share(FRoundDigits, FValue, Value);
    return *this;
  }
  Decimal& operator%=(int Value) {
    FValue = Remainder(FValue, Value);
    return *this;
  }
  Decimal& operator+=(double Value) {
    FValue = Sum(FRoundDigits, FValue, FromDouble(FRoundDigits, Value), false);
    return *this;
  }
  Decimal& operator-=(double Value) {
    FValue = Difference(FRoundDigits, FValue, FromDouble(FRoundDigits, Value), false);
    return *this;
  }
  Decimal& operator*=(double Value) {
    FValue = Product(FRoundDigits, FValue, FromDouble(FRoundDigits, Value));
    return *this;
  }
  Decimal& operator/=(double Value) {
    FValue = Quotient(FRoundDigits, FValue, FromDouble(FRoundDigits, Value));
    return *this;
  }

  Decimal& operator++() {
    FValue = Sum(0, FValue, 10000, false);
    return *this;
  }
  Decimal& operator--() {
    FValue = Difference(0, FValue, 10000, false);
    return *this;
  }
  Decimal operator++(int) {
    const Decimal Before(*this);
    ++*this;
    return Before;
  }
  Decimal operator--(int) {
    const Decimal Before(*this);
    --*this;
    return Before;
  }

  /// Both operands are multiples of the finer step, so a sum or difference needs no rounding.
  Decimal operator+(const Decimal& Value) const {
    return Decimal(Checked{}, Finer(Value), Sum(0, FValue, Value.FValue, false));
  }
  Decimal operator-(const Decimal& Value) const {
    return Decimal(Checked{}, Finer(Value), Difference(0, FValue, Value.FValue, false));
  }
  Decimal operator*(const Decimal& Value) const {
    const unsigned int Digits = Finer(Value);
    return Decimal(Checked{}, Digits, Product(Digits, FValue, Value.FValue));
  }
  Decimal operator/(const Decimal& Value) const {
    const unsigned int Digits = Finer(Value);
    return Decimal(Checked{}, Digits, Quotient(Digits, FValue, Value.FValue));
  }
  Decimal operator+(int Value) const { return Decimal(*this) += Value; }
  Decimal operator-(int Value) const { return Decimal(*this) -= Value; }
  Decimal operator*(int Value) const { return Decimal(*this) *= Value; }
  Decimal operator/(int Value) const { return Decimal(*this) /= Value; }
  Decimal operator%(int Value) const {
    const std::int64_t Rest = Remainder(FValue, Value);
    return Decimal(Checked{}, 2, FRoundDigits >= 2 ? Rest : Round(2, Rest));
  }
  Decimal operator+(double Value) const { return Decimal(*this) += Value; }
  Decimal operator-(double Value) const { return Decimal(*this) -= Value; }
  Decimal operator*(double Value) const { return Decimal(*this) *= Value; }
  Decimal operator/(double Value) const { return Decimal(*this) /= Value; }
  Decimal operator-() const {
    if (FValue == std::numeric_limits<std::int64_t>::min()) Fail(Fault::Overflow);
    return Decimal(Checked{}, FRoundDigits, -FValue);
  }
  Decimal operator!() const noexcept {
    return Decimal(Checked{}, FRoundDigits, FValue == 0 && FRoundDigits == 0 ? 1 : 0);
  }

  bool operator==(const Decimal& Value) const noexcept { return FValue == Value.FValue; }
  bool operator!=(const Decimal& Value) const noexcept { return FValue != Value.FValue; }
  bool operator>(const Decimal& Value) const noexcept { return FValue > Value.FValue; }
  bool operator<(const Decimal& Value) const noexcept { return FValue < Value.FValue; }
  bool operator>=(const Decimal& Value) const noexcept { return FValue >= Value.FValue; }
  bool operator<=(const Decimal& Value) const noexcept { return FValue <= Value.FValue; }
  bool operator==(const int Value) const noexcept { return FValue == Units(Value); }
  bool operator!=(const int Value) const noexcept { return FValue != Units(Value); }
  bool operator>(const int Value) const noexcept { return FValue > Units(Value); }
  bool operator<(const int Value) const noexcept { return FValue < Units(Value); }
  bool operator>=(const int Value) const noexcept { return FValue >= Units(Value); }
  bool operator<=(const int Value) const noexcept { return FValue <= Units(Value); }
  bool operator==(double Value) const { return FValue == FromDouble(0, Value); }
  bool operator!=(double Value) const { return FValue != FromDouble(0, Value); }
  bool operator>(double Value) const { return FValue > FromDouble(0, Value); }
  bool operator<(double Value) const { return FValue < FromDouble(0, Value); }
  bool operator>=(double Value) const { return FValue >= FromDouble(0, Value); }
  bool operator<=(double Value) const { return FValue <= FromDouble(0, Value); }

  /// For C++ callers. FromRaw takes raw ten-thousandths, whatever type std::int64_t is on the
  /// platform, and rounds them to the precision: FromRaw(12345, 2) -> 1.23. ToString writes the
  /// value at its own precision, as money is shown: 1.50 -> "1.50", 2 at precision 4 -> "2.0000".
  static Decimal FromRaw(std::int64_t Raw, unsigned int Precision) {
    return Decimal(Raw, Precision);
  }
  AnsiString ToString() const;

 private:
  enum class Fault : unsigned char { Precision, Overflow, DivByZero, BadDouble, IntRange };
  struct Checked {};

  /// Digits is FRoundDigits; the raw value is already a multiple of its step.
  Decimal(Checked, unsigned int Digits, std::int64_t Value) noexcept
      : FRoundDigits(Digits), FValue(Value) {}

  /// Raises the Exception that belongs to Kind; every error of the class goes through here.
  [[noreturn]] static void Fail(Fault Kind);

  static unsigned int DigitsOf(unsigned int Precision) {
    if (Precision > 4) Fail(Fault::Precision);
    return 4 - Precision;
  }
  unsigned int Finer(const Decimal& Value) const noexcept {
    return Value.FRoundDigits < FRoundDigits ? Value.FRoundDigits : FRoundDigits;
  }
  static std::int64_t Units(int Value) noexcept { return static_cast<std::int64_t>(Value) * 10000; }

  /// Half away from zero to a multiple of 10^Digits: add the signed half-step, divide truncating,
  /// multiply back. A constant step lets the compiler multiply instead of divide. Within a
  /// half-step of either limit the sum overflows; the exact path then decides.
  template <unsigned int Digits>
  static std::int64_t RoundBy(std::int64_t Value) {
    constexpr std::int64_t Step = Digits == 1 ? 10 : Digits == 2 ? 100 : Digits == 3 ? 1000 : 10000;
    std::int64_t Biased;
    if (__builtin_add_overflow(Value, Value < 0 ? -Step / 2 : Step / 2, &Biased))
      return WideSum(Digits, Value, 0, false);
    return Biased / Step * Step;
  }
  static std::int64_t Round(unsigned int Digits, std::int64_t Value) {
    switch (Digits) {
      case 0:
        return Value;
      case 1:
        return RoundBy<1>(Value);
      case 2:
        return RoundBy<2>(Value);
      case 3:
        return RoundBy<3>(Value);
      case 4:
        return RoundBy<4>(Value);
    }
    Fail(Fault::Precision);
  }

  /// The exact results, computed in 128 bits, for operands whose 64-bit intermediates overflow.
  static std::int64_t WideSum(unsigned int Digits, std::int64_t A, std::int64_t B, bool Subtract);
  static std::int64_t WideProduct(unsigned int Digits, std::int64_t A, std::int64_t B);
  static std::int64_t WideQuotient(unsigned int Digits, std::int64_t A, std::int64_t B);

  static std::int64_t Sum(unsigned int Digits, std::int64_t A, std::int64_t B, bool Rounded) {
    std::int64_t S;
    if (__builtin_add_overflow(A, B, &S)) return WideSum(Digits, A, B, false);
    return Rounded ? Round(Digits, S) : S;
  }
  static std::int64_t Difference(unsigned int Digits, std::int64_t A, std::int64_t B,
                                 bool Rounded) {
    std::int64_t D;
    if (__builtin_sub_overflow(A, B, &D)) return WideSum(Digits, A, B, true);
    return Rounded ? Round(Digits, D) : D;
  }
  /// The product cut to ten-thousandths and rounded to 10^Digits in one division: the rounding
  /// boundaries are whole numbers, so truncating first never moves a value across one, and
  /// rounding P directly at 10^(4 + Digits) gives the same result.
  template <unsigned int Digits>
  static std::int64_t ScaleProduct(std::int64_t P) {
    constexpr std::int64_t Step = Digits == 1 ? 10 : Digits == 2 ? 100 : Digits == 3 ? 1000 : 10000;
    constexpr std::int64_t Scaled = Step * 10000;
    std::int64_t Biased;
    if (__builtin_add_overflow(P, P < 0 ? -Scaled / 2 : Scaled / 2, &Biased))
      return RoundBy<Digits>(P / 10000);
    return Biased / Scaled * Step;
  }
  static std::int64_t Product(unsigned int Digits, std::int64_t A, std::int64_t B) {
    std::int64_t P;
    if (__builtin_mul_overflow(A, B, &P)) return WideProduct(Digits, A, B);
    switch (Digits) {
      case 0:
        return P / 10000;
      case 1:
        return ScaleProduct<1>(P);
      case 2:
        return ScaleProduct<2>(P);
      case 3:
        return ScaleProduct<3>(P);
      case 4:
        return ScaleProduct<4>(P);
    }
    Fail(Fault::Precision);
  }
  static std::int64_t Quotient(unsigned int Digits, std::int64_t A, std::int64_t B) {
    if (B == 0) Fail(Fault::DivByZero);
    std::int64_t P;
    if (__builtin_mul_overflow(A, std::int64_t{10000}, &P)) return WideQuotient(Digits, A, B);
    // P is a multiple of 10000, so it is never the minimum and P / -1 cannot overflow.
    return Round(Digits, P / B);
  }
  /// The int forms: n units times a raw value is a raw value, and r / (n units) = (r / n) units.
  static std::int64_t Multiple(std::int64_t A, int N) {
    std::int64_t P;
    if (__builtin_mul_overflow(A, static_cast<std::int64_t>(N), &P)) Fail(Fault::Overflow);
    return P;
  }
  static std::int64_t Share(unsigned int Digits, std::int64_t A, int N) {
    if (N == 0) Fail(Fault::DivByZero);
    if (N == -1) {
      if (A == std::numeric_limits<std::int64_t>::min()) Fail(Fault::Overflow);
      return -A;
    }
    return Round(Digits, A / N);
  }
  /// Takes the sign of A; |Units(N)| >= 10000, so the division cannot overflow.
  static std::int64_t Remainder(std::int64_t A, int N) {
    if (N == 0) Fail(Fault::DivByZero);
    return A % Units(N);
  }

  /// Value times 10^(4 - Digits), rounded to an integer in the current rounding mode, times
  /// 10^Digits: the raw value of a double at the precision of Digits. The exact form scales in
  /// extended precision, which holds the product of a double and 10^p exactly.
  static std::int64_t FromDoubleExact(unsigned int Digits, double Value);
  static std::int64_t FromDouble(unsigned int Digits, double Value) {
#if defined(__SSE2__) && defined(__x86_64__) && FLT_EVAL_METHOD == 0
    // The double product may be rounded, but it rounds to the same integer as the exact one
    // unless it lies within its own rounding error of a half; those, and magnitudes from 2^51
    // up, take the exact path. Directed rounding modes round product and integer alike.
    static constexpr double Scales[5] = {10000.0, 1000.0, 100.0, 10.0, 1.0};
    static constexpr std::int64_t Steps[5] = {1, 10, 100, 1000, 10000};
    if (Digits <= 4) {
      const double Scaled = Value * Scales[Digits];
      if (std::fabs(Scaled) < 0x1p51) {
        const std::int64_t Count = _mm_cvtsd_si64(_mm_set_sd(Scaled));  // current rounding mode
        const double Fraction = Scaled - static_cast<double>(Count);    // exact
        std::int64_t Result;
        if (std::fabs(std::fabs(Fraction) - 0.5) > std::fabs(Scaled) * 0x1p-52 &&
            !__builtin_mul_overflow(Count, Steps[Digits], &Result))
          return Result;
      }
    }
#endif
    return FromDoubleExact(Digits, Value);
  }

  template <typename T>
  static Decimal Make(T Value, unsigned int Precision);

  friend std::int64_t RoundRaw(unsigned int Digits, std::int64_t Raw);
  friend bool TryStrToDecimal(const AnsiString& Text, unsigned int Precision, Decimal& Value);

  unsigned int FRoundDigits;
  std::int64_t FValue;
};

template <typename T>
Decimal Decimal::Make(T Value, unsigned int Precision) {
  const unsigned int Digits = DigitsOf(Precision);
  if constexpr (std::is_floating_point_v<T>) {
    // Out-of-range long doubles must not meet the conversion to double.
    if (std::isnan(Value) || Value > std::numeric_limits<double>::max() ||
        Value < -std::numeric_limits<double>::max())
      Fail(Fault::BadDouble);
    return Decimal(Checked{}, Digits, FromDouble(Digits, static_cast<double>(Value)));
  } else if constexpr (sizeof(T) < sizeof(std::int64_t)) {
    return Decimal(Checked{}, Digits, static_cast<std::int64_t>(Value) * 10000);
  } else if constexpr (std::is_signed_v<T>) {
    return Decimal(Checked{}, Digits, Round(Digits, static_cast<std::int64_t>(Value)));
  } else {
    if (Value > static_cast<T>(std::numeric_limits<std::int64_t>::max())) Fail(Fault::Overflow);
    return Decimal(Checked{}, Digits, Round(Digits, static_cast<std::int64_t>(Value)));
  }
}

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

#if !defined(VCL_NO_IMPLICIT_NAMESPACE_USE)
using namespace Voskel;
#endif
