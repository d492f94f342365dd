// Decimal's lenient and strict readings: the blanks around the number and the strict grammar's
// checks; the number itself is the money kernel's.
#include "value/DecimalText.h"

#include "vcl/Money.h"

namespace Voskel {

namespace Money = System::Money;

namespace {

// The reading of the text between its blanks, and that range's end.
Money::Reading ReadTrimmed(const char* Text, std::size_t Length, unsigned int Precision,
                           char Separator, const char*& End) noexcept {
  const char* P = Text;
  End = Text + Length;
  while (P < End && Money::IsBlank(*P)) ++P;
  while (End > P && Money::IsBlank(End[-1])) --End;
  return Money::Read(P, End, Precision, Separator);
}

TextReading Result(const Money::Reading& R) noexcept {
  if (R.Status == Money::ReadStatus::OutOfRange) return TextReading{TextStatus::OutOfRange, 0, 0};
  return TextReading{TextStatus::Ok, R.Raw, 0};  // no digits is 0
}

}  // namespace

TextReading ReadLenientText(const char* Text, std::size_t Length, unsigned int Precision,
                            char Separator) noexcept {
  const char* End;
  return Result(ReadTrimmed(Text, Length, Precision, Separator, End));
}

TextReading ReadStrictText(const char* Text, std::size_t Length, unsigned int Precision,
                           char Separator) noexcept {
  const char* End;
  const Money::Reading R = ReadTrimmed(Text, Length, Precision, Separator, End);
  // The first fault in reading order: missing whole digits (where they should start), a
  // separator without digits after it, anything after the number.
  const char* Fault = nullptr;
  if ((R.Fraction ? R.Fraction - 1 : R.End) == R.Whole)
    Fault = R.Whole;
  else if (R.Fraction == R.End || R.End != End)
    Fault = R.End;
  if (Fault) return TextReading{TextStatus::Malformed, 0, static_cast<std::size_t>(Fault - Text)};
  return Result(R);
}

}  // namespace Voskel
