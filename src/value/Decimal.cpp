// The out-of-line part of Decimal: its errors, the exact 128-bit paths taken when a 64-bit
// intermediate overflows, doubles, and the conversions with text.
#include "voskel/Decimal.h"

#include <cmath>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "value/DecimalText.h"
#include "vcl/Int128.h"
#include "vcl/Money.h"
#include "vcl/SysUtils.h"

namespace Voskel {

using detail::Fail;
using detail::Fault;

namespace {

using Wide = System::Int128;

constexpr std::int64_t Steps[5] = {1, 10, 100, 1000, 10000};
constexpr long double Scales[5] = {10000.0L, 1000.0L, 100.0L, 10.0L, 1.0L};

// The messages, Windows-1251.
constexpr const char* PrecisionMessage =  // "Неправильная точность."
    "\xcd\xe5\xef\xf0\xe0\xe2\xe8\xeb\xfc\xed\xe0\xff \xf2\xee\xf7\xed\xee\xf1\xf2\xfc.";
constexpr const char* OverflowMessage =  // "Переполнение: значение не помещается в Decimal."
    "\xcf\xe5\xf0\xe5\xef\xee\xeb\xed\xe5\xed\xe8\xe5: \xe7\xed\xe0\xf7\xe5\xed\xe8\xe5 \xed\xe5 "
    "\xef\xee\xec\xe5\xf9\xe0\xe5\xf2\xf1\xff \xe2 Decimal.";
constexpr const char* DivByZeroMessage =  // "Деление на ноль."
    "\xc4\xe5\xeb\xe5\xed\xe8\xe5 \xed\xe0 \xed\xee\xeb\xfc.";
// "Недопустимое число с плавающей точкой: не число, бесконечность или вне диапазона Decimal."
constexpr const char* BadDoubleMessage =
    "\xcd\xe5\xe4\xee\xef\xf3\xf1\xf2\xe8\xec\xee\xe5 \xf7\xe8\xf1\xeb\xee \xf1 "
    "\xef\xeb\xe0\xe2\xe0\xfe\xf9\xe5\xe9 \xf2\xee\xf7\xea\xee\xe9: \xed\xe5 \xf7\xe8\xf1\xeb\xee, "
    "\xe1\xe5\xf1\xea\xee\xed\xe5\xf7\xed\xee\xf1\xf2\xfc \xe8\xeb\xe8 \xe2\xed\xe5 "
    "\xe4\xe8\xe0\xef\xe0\xe7\xee\xed\xe0 Decimal.";
constexpr const char* IntRangeMessage =  // "Целая часть не помещается в int."
    "\xd6\xe5\xeb\xe0\xff \xf7\xe0\xf1\xf2\xfc \xed\xe5 \xef\xee\xec\xe5\xf9\xe0\xe5\xf2\xf1\xff "
    "\xe2 int.";
constexpr const char* TextRangeMessage =  // "вне диапазона Decimal."
    "\xe2\xed\xe5 \xe4\xe8\xe0\xef\xe0\xe7\xee\xed\xe0 Decimal.";
constexpr const char* NotNumberMessage =  // "не является числом: ошибка в позиции"
    "\xed\xe5 \xff\xe2\xeb\xff\xe5\xf2\xf1\xff \xf7\xe8\xf1\xeb\xee\xec: \xee\xf8\xe8\xe1\xea\xe0 "
    "\xe2 \xef\xee\xe7\xe8\xf6\xe8\xe8";

// Text errors: "'12x' не является числом: ошибка в позиции 3." or "'1e99...' вне диапазона".
[[noreturn]] void RaiseTextError(const AnsiString& Text, const TextReading& Reading) {
  AnsiString Message = AnsiString("'") + Text + "' ";
  if (Reading.Status == TextStatus::OutOfRange)
    Message += TextRangeMessage;
  else
    Message += AnsiString(NotNumberMessage) + " " +
               IntToStr(static_cast<std::int64_t>(Reading.ErrorIndex) + 1) + ".";
  throw EConvertError(Message);
}

// The writer of Raw's text with at least Places fraction digits, for the string makers: at most
// System::Money::MaxText characters at Out, returning their end.
auto TextWriter(std::int64_t Raw, unsigned int Places) {
  return [Raw, Places, Separator = DecimalSeparator](char* Out) {
    return System::Money::Write(Out, Raw, Separator, Places);
  };
}

}  // namespace

void detail::Fail(Fault Kind) {
  switch (Kind) {
    case Fault::Precision:
      throw Exception(PrecisionMessage);
    case Fault::Overflow:
      throw EIntOverflow(OverflowMessage);
    case Fault::DivByZero:
      throw EDivByZero(DivByZeroMessage);
    case Fault::BadDouble:
      throw EInvalidOp(BadDoubleMessage);
    case Fault::IntRange:
      throw EIntOverflow(IntRangeMessage);
  }
  throw Exception(OverflowMessage);  // not reached: every fault has its case
}

namespace {

// Half away from zero to a multiple of 10^RoundDigits; false when the result does not fit 64 bits.
bool RoundNarrow(unsigned int RoundDigits, Wide Value, std::int64_t& Result) {
  return System::Money::TryRoundWide(RoundDigits, Value, Result);
}

}  // namespace

std::int64_t detail::WideSum(unsigned int RoundDigits, std::int64_t A, std::int64_t B,
                             bool Subtract) {
  std::int64_t Result;
  if (!RoundNarrow(RoundDigits, Subtract ? Wide(A) - B : Wide(A) + B, Result))
    Fail(Fault::Overflow);
  return Result;
}

std::int64_t detail::WideProduct(unsigned int RoundDigits, std::int64_t A, std::int64_t B) {
  // |A * B| <= 2^126 always fits; the quotient truncates toward zero like the 64-bit path.
  std::int64_t Result;
  if (!RoundNarrow(RoundDigits, Wide(A) * B / 10000, Result)) Fail(Fault::Overflow);
  return Result;
}

std::int64_t detail::WideQuotient(unsigned int RoundDigits, std::int64_t A, std::int64_t B) {
  std::int64_t Result;
  if (!RoundNarrow(RoundDigits, Wide(A) * 10000 / B, Result)) Fail(Fault::Overflow);
  return Result;
}

std::int64_t detail::FromDoubleExact(unsigned int RoundDigits, double Value) {
  if (RoundDigits > 4) Fail(Fault::Precision);
  // A 53-bit significand times 10^p (p <= 4, 5^4 < 2^10) needs at most 63 bits, so the extended
  // product is the exact scaled value; at magnitudes of 2^62 and above it is a whole number.
  const long double Scaled = static_cast<long double>(Value) * Scales[RoundDigits];
  if (!(Scaled >= -0x1p63L && Scaled < 0x1p63L)) Fail(Fault::BadDouble);  // NaN fails too
  // Nearest in the current rounding mode, which the package never changes: ties to even.
  const std::int64_t Count = std::llrint(Scaled);
  std::int64_t Result;
  if (__builtin_mul_overflow(Count, Steps[RoundDigits], &Result)) Fail(Fault::BadDouble);
  return Result;
}

Decimal::Decimal(const AnsiString& Text, unsigned int Precision)
    : FRoundDigits(detail::RoundDigitsOf(Precision)), FValue(0) {
  const TextReading Reading =
      ReadLenientText(Text.data(), Text.str().size(), Precision, DecimalSeparator);
  if (Reading.Status != TextStatus::Ok) RaiseTextError(Text, Reading);
  FValue = Reading.Raw;
}

Decimal::operator AnsiString() const {
  return AnsiString::Written<System::Money::MaxText>(TextWriter(FValue, 0));
}

AnsiString Decimal::ToString() const {
  return AnsiString::Written<System::Money::MaxText>(TextWriter(FValue, GetPrecision()));
}

bool TryStrToDecimal(const AnsiString& Text, unsigned int Precision, Decimal& Value) {
  const unsigned int RoundDigits =
      detail::RoundDigitsOf(Precision);  // the precision error comes first
  const TextReading Reading =
      ReadStrictText(Text.data(), Text.str().size(), Precision, DecimalSeparator);
  if (Reading.Status != TextStatus::Ok) return false;
  Value.FRoundDigits = RoundDigits;
  Value.FValue = Reading.Raw;
  return true;
}

Decimal StrToDecimal(const AnsiString& Text, unsigned int Precision) {
  Decimal Value;
  if (!TryStrToDecimal(Text, Precision, Value))
    RaiseTextError(Text,
                   ReadStrictText(Text.data(), Text.str().size(), Precision, DecimalSeparator));
  return Value;
}

std::ostream& operator<<(std::ostream& Stream, const Decimal& Value) {
  char Buffer[System::Money::MaxText];
  const char* End = System::Money::Write(Buffer, Value.GetRaw(), DecimalSeparator);
  return Stream << std::string_view(Buffer, static_cast<std::size_t>(End - Buffer));
}

std::istream& operator>>(std::istream& Stream, Decimal& Value) {
  std::string Word;
  if (!(Stream >> Word)) return Stream;
  Decimal Read(Value);
  if (TryStrToDecimal(AnsiString(std::move(Word)), Value.GetPrecision(), Read))
    Value = Read;
  else
    Stream.setstate(std::ios_base::failbit);
  return Stream;
}

std::string to_string(const Decimal& Value) {
  char Buffer[System::Money::MaxText];
  const char* End = TextWriter(Value.GetRaw(), 0)(Buffer);
  return std::string(Buffer, static_cast<std::size_t>(End - Buffer));
}

}  // namespace Voskel
