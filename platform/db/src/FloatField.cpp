// TFloatField and TCurrencyField: doubles, with the framework's default texts.
#include <cmath>
#include <cstring>
#include <limits>

#include "vcl/Db.h"

namespace Db {

// Serves double columns, and currency columns whose record value is a 64-bit count of
// ten-thousandths. Setters of TFloatField that store a value end in SetAsFloat, which refuses NaN
// and infinities. TCurrencyField replaces the currency, text and variant accessors so that they
// work on the exact amount, and inherits the float and integer ones. In TFloatField the Currency
// property affects only how the text looks.
VCL_IMPLEMENT_CLASS(TFloatField, TNumericField) {
  d.Property("Currency", &TFloatField::FCurrency, &TFloatField::SetCurrency, false)
      .Property("Precision", &TFloatField::FPrecision, &TFloatField::SetPrecision, 15);
}

TFloatField::TFloatField(Classes::TComponent* AOwner) : TFloatField(AOwner, ftFloat, false) {}

TFloatField::TFloatField(Classes::TComponent* AOwner, TFieldType Type, bool IsCurrency)
    : TNumericField(AOwner), FCurrency(IsCurrency) {
  SetDataType(Type);
}

void TFloatField::SetPrecision(int Value) {
  // Out-of-range values are clamped, not refused: 0 becomes 2 and 20 becomes 15, the number of
  // decimal digits a double can be relied on to hold.
  FPrecision = Value < 2 ? 2 : (Value > 15 ? 15 : Value);
}

bool TFloatField::GetValue(double& Value) const {
  return GetData(&Value);
}

double TFloatField::GetAsFloat() const {
  double v = 0;
  GetValue(v);
  return v;
}

void TFloatField::SetAsFloat(double Value) {
  if (!std::isfinite(Value)) FieldError("cannot hold a value that is not a finite number");
  SetData(&Value);
}

Currency TFloatField::GetAsCurrency() const {
  return Currency(GetAsFloat());
}

void TFloatField::SetAsCurrency(Currency Value) {
  SetAsFloat(static_cast<double>(Value));
}

int TFloatField::GetAsInteger() const {
  // Under the default rounding mode ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
  const double r = std::nearbyint(GetAsFloat());
  // The test is negated so that NaN, which fails every comparison, is refused too. Casting such a
  // value to int would be undefined.
  if (!(r >= std::numeric_limits<int>::min() && r <= std::numeric_limits<int>::max()))
    FieldError("value " + Sysutils::FloatToStr(GetAsFloat()) + " does not fit an Integer");
  return static_cast<int>(r);
}

void TFloatField::SetAsInteger(int Value) {
  SetAsFloat(Value);
}

AnsiString TFloatField::GetAsString() const {
  double v;
  return GetValue(v) ? Sysutils::FloatToStr(v) : AnsiString();
}

void TFloatField::SetAsString(const AnsiString& Value) {
  if (Value.IsEmpty())
    Clear();
  else
    SetAsFloat(Sysutils::StrToFloat(Value));
}

Variant TFloatField::GetAsVariant() const {
  double v;
  return GetValue(v) ? Variant(v) : Variant::Null();
}

void TFloatField::SetVarValue(const Variant& Value) {
  SetAsFloat(Value.AsDouble());
}

void TFloatField::GetText(AnsiString& Text, bool DisplayText) const {
  double v;
  if (!GetValue(v)) {
    Text = AnsiString();
    return;
  }
  // A format string takes precedence over the currency flag. Without one, currency edit text uses
  // the fixed form, as the currency symbol and thousands separators of the display form would get
  // in the way when the text is parsed back.
  const AnsiString& format = TextFormat(DisplayText);
  if (!format.IsEmpty()) {
    Text = Sysutils::FormatFloat(format, v);
  } else if (FCurrency) {
    Text = Sysutils::FloatToStrF(v, DisplayText ? Sysutils::ffCurrency : Sysutils::ffFixed,
                                 FPrecision, Sysutils::CurrencyDecimals);
  } else {
    Text = Sysutils::FloatToStrF(v, Sysutils::ffGeneral, FPrecision, 0);
  }
}

VCL_IMPLEMENT_CLASS(TCurrencyField, TFloatField) {}

TCurrencyField::TCurrencyField(Classes::TComponent* AOwner)
    : TFloatField(AOwner, ftCurrency, true) {}

bool TCurrencyField::GetCurrencyValue(Currency& Value) const {
  if (!GetData(nullptr)) return false;  // null, or raises for a value that could not be read
  std::int64_t raw;
  // Copying the bytes avoids any demand on the alignment of the record. An amount of 12.34 is held
  // as 123400.
  std::memcpy(&raw, GetDataPointer(), sizeof raw);
  Value = Currency::FromRaw(raw);
  return true;
}

Currency TCurrencyField::GetAsCurrency() const {
  Currency v;
  return GetCurrencyValue(v) ? v : Currency();
}

void TCurrencyField::SetAsCurrency(Currency Value) {
  // Handed on as a Currency, so the amount does not pass through a double and keeps its four
  // decimals exactly.
  SetCurrencyData(Value);
}

AnsiString TCurrencyField::GetAsString() const {
  Currency v;
  return GetCurrencyValue(v) ? Sysutils::CurrToStr(v) : AnsiString();
}

void TCurrencyField::SetAsString(const AnsiString& Value) {
  if (Value.IsEmpty()) return Clear();
  SetAsCurrency(Sysutils::StrToCurr(Value));
}

Variant TCurrencyField::GetAsVariant() const {
  Currency v;
  return GetCurrencyValue(v) ? Variant(v) : Variant::Null();
}

void TCurrencyField::SetVarValue(const Variant& Value) {
  SetAsCurrency(Value.AsCurrency());
}

// Follows the same order as the base version but formats the exact amount. FPrecision plays no
// part here; only the number of decimals is given.
void TCurrencyField::GetText(AnsiString& Text, bool DisplayText) const {
  Currency v;
  if (!GetCurrencyValue(v)) {
    Text = AnsiString();
    return;
  }
  const AnsiString& format = TextFormat(DisplayText);
  if (!format.IsEmpty())
    Text = Sysutils::FormatCurr(format, v);
  else if (GetCurrency())
    Text = Sysutils::CurrToStrF(v, DisplayText ? Sysutils::ffCurrency : Sysutils::ffFixed,
                                Sysutils::CurrencyDecimals);
  else
    Text = Sysutils::CurrToStr(v);
}

}  // namespace Db
