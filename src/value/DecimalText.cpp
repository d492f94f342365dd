// Reading and writing the plain decimal text of raw values.
#include "value/DecimalText.h"

#include <charconv>

namespace Voskel {

namespace {

constexpr std::uint64_t Pow10[5] = {1, 10, 100, 1000, 10000};
// The whole units of the largest raw value, 922337203685477.5807.
constexpr std::uint64_t MaxWhole = 922337203685477;
constexpr std::uint64_t MaxMagnitude = 9223372036854775807u;

bool IsBlank(char C) {
  return static_cast<unsigned char>(C) <= 32;
}
bool IsDigit(char C) {
  return C >= '0' && C <= '9';
}

}  // namespace

TextReading ReadDecimalText(const char* Text, std::size_t Length, unsigned int Precision,
                            char Separator, bool Strict) noexcept {
  const char* P = Text;
  const char* End = Text + Length;
  while (P < End && IsBlank(*P)) ++P;
  while (End > P && IsBlank(End[-1])) --End;
  const auto Malformed = [Text](const char* At) {
    return TextReading{TextStatus::Malformed, 0, static_cast<std::size_t>(At - Text)};
  };

  bool Negative = false;
  if (P < End && (*P == '+' || *P == '-')) {
    Negative = *P == '-';
    ++P;
  }
  // Saturates just above the limit, so that any number of digits is read without overflow.
  std::uint64_t Whole = 0;
  const char* WholeStart = P;
  for (; P < End && IsDigit(*P); ++P) {
    Whole = Whole * 10 + static_cast<std::uint64_t>(*P - '0');
    if (Whole > MaxWhole) Whole = MaxWhole + 1;
  }
  if (Strict && P == WholeStart) return Malformed(P);

  std::uint64_t Fraction = 0;  // in ten-thousandths
  if (P < End && *P == Separator) {
    ++P;
    const char* FractionStart = P;
    unsigned int Count = 0;
    std::uint64_t Kept = 0;
    bool Up = false;
    // The first dropped digit decides: half away from zero on the exact decimal value.
    for (; P < End && IsDigit(*P); ++P, ++Count) {
      if (Count < Precision)
        Kept = Kept * 10 + static_cast<std::uint64_t>(*P - '0');
      else if (Count == Precision)
        Up = *P >= '5';
    }
    if (Strict && P == FractionStart) return Malformed(P);
    const unsigned int KeptCount = Count < Precision ? Count : Precision;
    Fraction = Kept * Pow10[4 - KeptCount] + (Up ? Pow10[4 - Precision] : 0);
  }
  if (Strict && P != End) return Malformed(P);

  const std::uint64_t Limit = Negative ? MaxMagnitude + 1 : MaxMagnitude;
  if (Whole > MaxWhole || Whole * 10000 + Fraction > Limit)
    return TextReading{TextStatus::OutOfRange, 0, 0};
  const std::uint64_t Magnitude = Whole * 10000 + Fraction;
  std::int64_t Raw = static_cast<std::int64_t>(Magnitude - (Negative && Magnitude != 0));
  if (Negative && Magnitude != 0) Raw = -Raw - 1;
  return TextReading{TextStatus::Ok, Raw, 0};
}

char* WriteDecimalText(char* Out, std::int64_t Raw, char Separator, unsigned int Places) noexcept {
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

}  // namespace Voskel
