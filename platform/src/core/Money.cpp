// The out-of-line part of the money kernel: reading and writing decimal text, and the exact
// rounding path for what the inline table does not take.
#include "vcl/Money.h"

#include <charconv>
#include <limits>
#include <string>

#include "vcl/SysUtilsBase.h"

namespace System {
namespace Money {

namespace {

// The whole units of the largest raw value, 922337203685477.5807.
constexpr std::uint64_t MaxWhole = 922337203685477;
constexpr std::uint64_t MaxMagnitude = 9223372036854775807u;
constexpr std::int64_t Pow10[19] = {1,
                                    10,
                                    100,
                                    1000,
                                    10000,
                                    100000,
                                    1000000,
                                    10000000,
                                    100000000,
                                    1000000000,
                                    10000000000,
                                    100000000000,
                                    1000000000000,
                                    10000000000000,
                                    100000000000000,
                                    1000000000000000,
                                    10000000000000000,
                                    100000000000000000,
                                    1000000000000000000};

}  // namespace

bool TryRoundWide(unsigned int Digits, Int128 Value, std::int64_t& Result) noexcept {
  // |Value| < 2^127 < 10^39 / 2: from 10^39 on every value rounds to 0.
  if (Digits > 38) {
    Result = 0;
    return true;
  }
  Int128 Step = 1;
  for (unsigned int I = 0; I < Digits; ++I) Step *= 10;
  // Steps and their rounding, which cannot overflow: |Steps| <= |Value| and a step of 1 has no
  // rest.
  const Int128 Rest = Value % Step;  // takes Value's sign
  Int128 Steps = Value / Step;
  if (Rest >= Step - Rest) Steps += 1;  // half away from zero, without doubling the rest
  if (Rest <= -Step - Rest) Steps -= 1;
  std::int64_t Rounded = 0;
  if (Steps != 0) {
    if (Digits > 18 || Steps < std::numeric_limits<std::int64_t>::min() ||
        Steps > std::numeric_limits<std::int64_t>::max() ||
        __builtin_mul_overflow(static_cast<std::int64_t>(Steps), Pow10[Digits], &Rounded))
      return false;
  }
  Result = Rounded;
  return true;
}

void detail::RaiseRoundOverflow(unsigned int Digits, std::int64_t Raw) {
  throw Sysutils::EIntOverflow("Integer overflow: " + std::to_string(Raw) +
                               " rounded to a multiple of 10^" + std::to_string(Digits) +
                               " does not fit 64 bits");
}

Reading Read(const char* First, const char* Last, unsigned int Places, char Separator) noexcept {
  if (Places > 4) Places = 4;
  const char* P = First;
  bool Negative = false;
  if (P < Last && (*P == '+' || *P == '-')) {
    Negative = *P == '-';
    ++P;
  }
  // Saturates just above the limit, so that any number of digits is read without overflow.
  std::uint64_t Whole = 0;
  const char* WholeStart = P;
  for (; P < Last && IsDigit(*P); ++P) {
    Whole = Whole * 10 + static_cast<std::uint64_t>(*P - '0');
    if (Whole > MaxWhole) Whole = MaxWhole + 1;
  }
  Reading R{ReadStatus::Ok, 0, P, static_cast<std::size_t>(P - WholeStart), false, 0};

  std::uint64_t Fraction = 0;  // in ten-thousandths
  if (P < Last && *P == Separator) {
    R.HasSeparator = true;
    const char* FractionStart = ++P;
    const char* KeptEnd = Last - P > static_cast<std::ptrdiff_t>(Places) ? P + Places : Last;
    std::uint64_t Kept = 0;
    for (; P < KeptEnd && IsDigit(*P); ++P) Kept = Kept * 10 + static_cast<std::uint64_t>(*P - '0');
    const std::size_t KeptCount = static_cast<std::size_t>(P - FractionStart);
    // The first dropped digit decides: half away from zero on the exact decimal value.
    const bool Up = KeptCount == Places && P < Last && *P >= '5' && IsDigit(*P);
    while (P < Last && IsDigit(*P)) ++P;
    R.FractionDigits = static_cast<std::size_t>(P - FractionStart);
    Fraction = Kept * static_cast<std::uint64_t>(Pow10[4 - KeptCount]) +
               (Up ? static_cast<std::uint64_t>(Pow10[4 - Places]) : 0);
  }
  R.End = P;
  if (R.WholeDigits == 0 && R.FractionDigits == 0) {
    R.Status = ReadStatus::NoDigits;
    return R;
  }

  const std::uint64_t Limit = Negative ? MaxMagnitude + 1 : MaxMagnitude;
  if (Whole > MaxWhole || Whole * 10000 + Fraction > Limit) {
    R.Status = ReadStatus::OutOfRange;
    return R;
  }
  // Unsigned negation: exact for every magnitude down to the lowest value.
  const std::uint64_t Magnitude = Whole * 10000 + Fraction;
  R.Raw = static_cast<std::int64_t>(Negative ? 0 - Magnitude : Magnitude);
  return R;
}

char* Write(char* Out, std::int64_t Raw, char Separator, unsigned int Places) noexcept {
  // Whole and Rest both come from the signed value, so the minimum needs no magnitude of its own.
  const std::int64_t Whole = Raw / 10000;
  const std::int64_t Rest = Raw % 10000;
  if (Raw < 0) *Out++ = '-';
  const std::uint64_t WholeMagnitude =
      Whole < 0 ? 0 - static_cast<std::uint64_t>(Whole) : static_cast<std::uint64_t>(Whole);
  Out = std::to_chars(Out, Out + 20, WholeMagnitude).ptr;
  if (Rest != 0 || Places != 0) {
    const unsigned int F = static_cast<unsigned int>(Rest < 0 ? -Rest : Rest);
    *Out++ = Separator;
    Out[0] = static_cast<char>('0' + F / 1000);
    Out[1] = static_cast<char>('0' + F / 100 % 10);
    Out[2] = static_cast<char>('0' + F / 10 % 10);
    Out[3] = static_cast<char>('0' + F % 10);
    // No trailing zeros beyond Places.
    unsigned int Shown = F == 0 ? 0 : F % 1000 == 0 ? 1 : F % 100 == 0 ? 2 : F % 10 == 0 ? 3 : 4;
    if (Shown < Places) Shown = Places < 4 ? Places : 4;
    Out += Shown;
  }
  return Out;
}

}  // namespace Money
}  // namespace System
