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
  // Leading zeros, then the significant digits: 19 always fit 64 bits, and more than 15 are
  // beyond the range, so the count alone decides and the sum may wrap (unsigned) beyond that.
  const char* WholeStart = P;
  while (P < Last && *P == '0') ++P;
  const char* Significant = P;
  std::uint64_t Whole = 0;
  for (; P < Last && IsDigit(*P); ++P) Whole = Whole * 10 + static_cast<unsigned char>(*P - '0');
  if (P - Significant > 15) Whole = MaxWhole + 1;
  Reading R{ReadStatus::Ok, 0, P, WholeStart, nullptr};

  std::uint64_t Fraction = 0;  // in ten-thousandths
  if (P < Last && *P == Separator) {
    R.Fraction = ++P;
    unsigned int Kept = 0;
    std::uint64_t Digits = 0;
    for (; Kept < Places && P < Last && IsDigit(*P); ++Kept, ++P)
      Digits = Digits * 10 + static_cast<unsigned char>(*P - '0');
    Fraction = Digits * static_cast<std::uint64_t>(Pow10[4 - Kept]);
    if (P < Last && IsDigit(*P)) {
      // The first dropped digit decides: half away from zero on the exact decimal value.
      if (*P >= '5') Fraction += static_cast<std::uint64_t>(Pow10[4 - Places]);
      ++P;
      while (P < Last && IsDigit(*P)) ++P;
    }
  }
  R.End = P;
  if (P == R.Whole + (R.Fraction ? 1 : 0)) {  // the separator at most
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
  // The magnitude by unsigned negation, exact for the minimum too.
  const std::uint64_t Magnitude =
      Raw < 0 ? 0 - static_cast<std::uint64_t>(Raw) : static_cast<std::uint64_t>(Raw);
  if (Raw < 0) *Out++ = '-';
  Out = std::to_chars(Out, Out + 20, Magnitude / 10000).ptr;
  const unsigned int F = static_cast<unsigned int>(Magnitude % 10000);
  if (F != 0 || Places != 0) {
    const unsigned int High = F / 100, Low = F % 100;
    *Out++ = Separator;
    Out[0] = static_cast<char>('0' + High / 10);
    Out[1] = static_cast<char>('0' + High % 10);
    Out[2] = static_cast<char>('0' + Low / 10);
    Out[3] = static_cast<char>('0' + Low % 10);
    // No trailing zeros beyond Places.
    unsigned int Shown = Low != 0         ? (Low % 10 != 0 ? 4 : 3)
                         : High % 10 != 0 ? 2
                         : High != 0      ? 1
                                          : 0;
    if (Shown < Places) Shown = Places < 4 ? Places : 4;
    Out += Shown;
  }
  return Out;
}

}  // namespace Money
}  // namespace System
