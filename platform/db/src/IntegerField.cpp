// TIntegerField and TSmallintField (32- and 16-bit values) and TLargeintField (64-bit).
#include <cmath>
#include <cstdint>
#include <limits>

#include "vcl/Db.h"
#include "vcl/Money.h"

namespace Db {

namespace {

// Converts 16-, 32- and 64-bit integer columns to and from the other value types, refusing values
// that do not fit instead of wrapping them. TIntegerField and TSmallintField write through
// SetAsInteger, which checks FMinValue and FMaxValue; their float and currency setters check
// earlier as well, because the cast to int comes before that call. TLargeintField writes through
// SetAsLargeInt and checks only conversions that can leave the range. Reads start at GetValue,
// whose false result means null.
AnsiString Number(double v) {
  return Sysutils::FloatToStr(v);
}

}  // namespace

VCL_IMPLEMENT_CLASS(TIntegerField, TNumericField) {}

TIntegerField::TIntegerField(Classes::TComponent* AOwner)
    : TIntegerField(AOwner, ftInteger, std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max()) {}

TIntegerField::TIntegerField(Classes::TComponent* AOwner, TFieldType Type, int MinValue,
                             int MaxValue)
    : TNumericField(AOwner), FMinValue(MinValue), FMaxValue(MaxValue) {
  SetDataType(Type);
}

bool TIntegerField::GetValue(int& Value) const {
  // The local variable must be as wide as the stored value. Reading a 16-bit value into an int
  // would leave its other two bytes unset.
  if (GetDataType() == ftSmallint) {
    std::int16_t v;
    if (!GetData(&v)) return false;
    Value = v;
    return true;
  }
  std::int32_t v;
  if (!GetData(&v)) return false;
  Value = v;
  return true;
}

int TIntegerField::GetAsInteger() const {
  int v = 0;
  GetValue(v);
  return v;
}

void TIntegerField::SetAsInteger(int Value) {
  if (Value < FMinValue || Value > FMaxValue)
    FieldError("cannot hold " + Sysutils::IntToStr(Value) + ": the allowed range is " +
               Sysutils::IntToStr(FMinValue) + " to " + Sysutils::IntToStr(FMaxValue));
  if (GetDataType() == ftSmallint) {
    // The cast loses nothing, because TSmallintField passes the 16-bit limits to the constructor:
    // 40000 exceeds 32767 and was refused above.
    const std::int16_t v = static_cast<std::int16_t>(Value);
    SetData(&v);
  } else {
    const std::int32_t v = Value;
    SetData(&v);
  }
}

double TIntegerField::GetAsFloat() const {
  return GetAsInteger();
}

void TIntegerField::SetAsFloat(double Value) {
  // Rounding comes before the range test, so for a Smallint 32767.4 is stored as 32767, while
  // 32767.5 becomes 32768 and is refused.
  const double r = std::nearbyint(Value);
  // Negated so that NaN is refused along with values outside the range.
  if (!(r >= FMinValue && r <= FMaxValue))
    FieldError("cannot hold " + Number(Value) + ": the allowed range is " +
               Sysutils::IntToStr(FMinValue) + " to " + Sysutils::IntToStr(FMaxValue));
  SetAsInteger(static_cast<int>(r));
}

Currency TIntegerField::GetAsCurrency() const {
  // Cannot overflow: the largest int, 2147483647, is 21474836470000 ten-thousandths, far below the
  // 64-bit limit.
  return Currency(GetAsInteger());
}

void TIntegerField::SetAsCurrency(Currency Value) {
  // Val counts ten-thousandths, so 120000 gives 12 units. The result stays 64 bits wide until it
  // has been checked; narrowing it sooner could wrap a large amount into the allowed range.
  const std::int64_t units = System::Money::RoundedQuotient(4, Value.Val);
  if (units < FMinValue || units > FMaxValue)
    FieldError("cannot hold " + Sysutils::CurrToStr(Value) + ": the allowed range is " +
               Sysutils::IntToStr(FMinValue) + " to " + Sysutils::IntToStr(FMaxValue));
  SetAsInteger(static_cast<int>(units));
}

AnsiString TIntegerField::GetAsString() const {
  int v;
  return GetValue(v) ? Sysutils::IntToStr(v) : AnsiString();
}

void TIntegerField::SetAsString(const AnsiString& Value) {
  if (Value.IsEmpty())
    Clear();
  else
    SetAsInteger(Sysutils::StrToInt(Value));
}

Variant TIntegerField::GetAsVariant() const {
  int v;
  return GetValue(v) ? Variant(v) : Variant::Null();
}

void TIntegerField::SetVarValue(const Variant& Value) {
  SetAsInteger(Value.AsInteger());
}

void TIntegerField::GetText(AnsiString& Text, bool DisplayText) const {
  // Null gives empty text even when a format is set, so it cannot be mistaken for a formatted
  // zero.
  int v;
  if (!GetValue(v)) {
    Text = AnsiString();
    return;
  }
  const AnsiString& format = TextFormat(DisplayText);
  Text = format.IsEmpty() ? Sysutils::IntToStr(v) : Sysutils::FormatFloat(format, v);
}

VCL_IMPLEMENT_CLASS(TSmallintField, TIntegerField) {}

TSmallintField::TSmallintField(Classes::TComponent* AOwner)
    : TIntegerField(AOwner, ftSmallint, std::numeric_limits<std::int16_t>::min(),
                    std::numeric_limits<std::int16_t>::max()) {}

VCL_IMPLEMENT_CLASS(TLargeintField, TNumericField) {}

TLargeintField::TLargeintField(Classes::TComponent* AOwner) : TNumericField(AOwner) {
  SetDataType(ftLargeint);
}

bool TLargeintField::GetValue(std::int64_t& Value) const {
  return GetData(&Value);
}

std::int64_t TLargeintField::GetAsLargeInt() const {
  std::int64_t v = 0;
  GetValue(v);
  return v;
}

void TLargeintField::SetAsLargeInt(std::int64_t Value) {
  SetData(&Value);
}

int TLargeintField::GetAsInteger() const {
  const std::int64_t v = GetAsLargeInt();
  // Compared as 64-bit values before the cast, which would otherwise drop the upper half without
  // notice.
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    FieldError("value " + Sysutils::IntToStr(v) + " does not fit an Integer");
  return static_cast<int>(v);
}

void TLargeintField::SetAsInteger(int Value) {
  SetAsLargeInt(Value);
}

double TLargeintField::GetAsFloat() const {
  // Exact up to 9007199254740992, which is 2 to the power 53; larger values may be rounded to the
  // nearest double.
  return static_cast<double>(GetAsLargeInt());
}

void TLargeintField::SetAsFloat(double Value) {
  const double r = std::nearbyint(Value);
  // The upper bound is exclusive because 2 to the power 63 is one more than the largest 64-bit
  // integer, and that integer has no exact double. The lower bound is a valid value and is let
  // through. NaN fails both comparisons and is refused.
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
    FieldError("cannot hold " + Number(Value));
  SetAsLargeInt(static_cast<std::int64_t>(r));
}

Currency TLargeintField::GetAsCurrency() const {
  std::int64_t raw;
  const std::int64_t v = GetAsLargeInt();
  // Scales whole units to ten-thousandths, so 12 becomes 120000. Values beyond 922337203685477
  // either way overflow 64 bits and raise an error instead of wrapping.
  if (__builtin_mul_overflow(v, std::int64_t{10000}, &raw))
    FieldError("value " + Sysutils::IntToStr(v) + " does not fit a Currency");
  return Currency::FromRaw(raw);
}

void TLargeintField::SetAsCurrency(Currency Value) {
  // Needs no range check, since dividing a 64-bit count by ten thousand always leaves a result
  // that fits.
  SetAsLargeInt(System::Money::RoundedQuotient(4, Value.Val));
}

AnsiString TLargeintField::GetAsString() const {
  std::int64_t v;
  return GetValue(v) ? Sysutils::IntToStr(v) : AnsiString();
}

void TLargeintField::SetAsString(const AnsiString& Value) {
  if (Value.IsEmpty())
    Clear();
  else
    SetAsLargeInt(Sysutils::StrToInt64(Value));
}

Variant TLargeintField::GetAsVariant() const {
  std::int64_t v;
  return GetValue(v) ? Variant(v) : Variant::Null();
}

void TLargeintField::SetVarValue(const Variant& Value) {
  SetAsLargeInt(Value.AsInt64());
}

void TLargeintField::GetText(AnsiString& Text, bool DisplayText) const {
  std::int64_t v;
  if (!GetValue(v)) {
    Text = AnsiString();
    return;
  }
  const AnsiString& format = TextFormat(DisplayText);
  // Only formatted text goes through a double; without a format all 19 digits are kept.
  Text = format.IsEmpty() ? Sysutils::IntToStr(v)
                          : Sysutils::FormatFloat(format, static_cast<double>(v));
}

}  // namespace Db
