// Reading and writing the plain decimal text of raw values.
#include "value/DecimalText.h"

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

namespace {

constexpr std::uint64_t Pow10Wide[20] = {1u,
                                         10u,
                                         100u,
                                         1000u,
                                         10000u,
                                         100000u,
                                         1000000u,
                                         10000000u,
                                         100000000u,
                                         1000000000u,
                                         10000000000u,
                                         100000000000u,
                                         1000000000000u,
                                         10000000000000u,
                                         100000000000000u,
                                         1000000000000000u,
                                         10000000000000000u,
                                         100000000000000000u,
                                         1000000000000000000u,
                                         10000000000000000000u};

// Decimal digits of V: the bit length times log10(2) (1233 / 4096) is the count or one less.
unsigned int DigitCount(std::uint64_t V) {
  const unsigned int Guess = static_cast<unsigned int>((64 - __builtin_clzll(V | 1)) * 1233 >> 12);
  return Guess + (V >= Pow10Wide[Guess]);
}

constexpr char DigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace

DecimalTextParts SplitDecimalText(std::int64_t Raw, unsigned int Places) noexcept {
  // Whole and Rest both come from the signed value, so the minimum needs no magnitude of its own.
  const std::int64_t Whole = Raw / 10000;
  const std::int64_t Rest = Raw % 10000;
  DecimalTextParts Parts;
  Parts.Negative = Raw < 0;
  Parts.Whole =
      Whole < 0 ? 0 - static_cast<std::uint64_t>(Whole) : static_cast<std::uint64_t>(Whole);
  Parts.WholeDigits = Parts.Whole == 0 ? 1 : DigitCount(Parts.Whole);
  const unsigned int F = static_cast<unsigned int>(Rest < 0 ? -Rest : Rest);
  Parts.Fraction = F;
  // No trailing zeros beyond Places.
  unsigned int Shown = F == 0 ? 0 : F % 1000 == 0 ? 1 : F % 100 == 0 ? 2 : F % 10 == 0 ? 3 : 4;
  if (Shown < Places) Shown = Places < 4 ? Places : 4;
  Parts.Shown = Shown;
  return Parts;
}

void PutDecimalText(char* Out, const DecimalTextParts& Parts, char Separator) noexcept {
  // Backwards from the end, two digits at a time.
  char* P = Out + Parts.Length();
  if (Parts.Shown != 0) {
    char Fraction[4] = {
        DigitPairs[2 * (Parts.Fraction / 100)], DigitPairs[2 * (Parts.Fraction / 100) + 1],
        DigitPairs[2 * (Parts.Fraction % 100)], DigitPairs[2 * (Parts.Fraction % 100) + 1]};
    for (unsigned int I = Parts.Shown; I > 0; --I) *--P = Fraction[I - 1];
    *--P = Separator;
  }
  std::uint64_t W = Parts.Whole;
  while (W >= 100) {
    const unsigned int Pair = static_cast<unsigned int>(W % 100);
    W /= 100;
    *--P = DigitPairs[2 * Pair + 1];
    *--P = DigitPairs[2 * Pair];
  }
  if (W >= 10) {
    *--P = DigitPairs[2 * W + 1];
    *--P = DigitPairs[2 * W];
  } else {
    *--P = static_cast<char>('0' + W);
  }
  if (Parts.Negative) *--P = '-';
}

char* WriteDecimalText(char* Out, std::int64_t Raw, char Separator, unsigned int Places) noexcept {
  const DecimalTextParts Parts = SplitDecimalText(Raw, Places);
  PutDecimalText(Out, Parts, Separator);
  return Out + Parts.Length();
}

}  // namespace Voskel
