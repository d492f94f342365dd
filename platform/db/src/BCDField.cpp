// TBCDField: a DECIMAL or NUMERIC value held as an FMTBcd and handed out as a Currency.
#include <cstring>
#include <limits>

#include "vcl/Db.h"
#include "vcl/Money.h"

namespace Db {

// Converts a decimal field's value between a packed FMTBcd record and Currency. The typed getters
// go through GetValue, where false means null. The typed setters end in SetAsCurrency, which
// writes the record, except that empty text clears the field. GetText fetches its own copy of the
// record and shows an overflow as text where GetValue reports an error.
VCL_IMPLEMENT_CLASS(TBCDField, TNumericField) {
  d.Property("Currency", &TBCDField::FCurrency, &TBCDField::SetCurrency, false)
      .Property("Precision", &TBCDField::FPrecision, &TBCDField::SetPrecision, 0)
      .Property("Size", &TBCDField::GetSize, &TBCDField::SetSize, 4);
}

TBCDField::TBCDField(Classes::TComponent* AOwner) : TNumericField(AOwner) {
  SetDataType(ftBCD);
  SetSize(4);
}

void TBCDField::CheckTypeSize(int Value) const {
  if (Value < 0 || Value > Bde::MaxFMTBcdPlaces)
    FieldError("Invalid field size " + Sysutils::IntToStr(Value));
}

void TBCDField::SetPrecision(int Value) {
  if (GetDataSet()) GetDataSet()->CheckInactive();
  // Zero is accepted and means no stated precision; DefaultDisplayWidth then falls back to 10.
  if (Value < 0 || Value > Bde::MaxFMTBcdDigits)
    FieldError("Invalid precision " + Sysutils::IntToStr(Value));
  FPrecision = Value;
}

int TBCDField::DefaultDisplayWidth() const {
  return FPrecision > 0 ? FPrecision + 2 : 10;
}

bool TBCDField::GetValue(Currency& Value) const {
  // Converted where it lies (an FMTBcd is bytes, so it may sit unaligned), with no copy.
  const Bde::FMTBcd* stored;
  std::int64_t raw;
  if (!GetBcdData(stored, raw)) return false;
  // Without a record the value arrives as raw ten-thousandths, so 12345 becomes 1.2345 with no BCD
  // conversion.
  if (!stored) {
    Value = Currency::FromRaw(raw);
    return true;
  }
  const Bde::FMTBcd& bcd = *stored;
  Currency c;
  // Places past the fourth round half away from zero, so 1.23455 reads as 1.2346; a malformed
  // record fails here as well as one too large.
  if (!Bde::FMTBCDToCurr(bcd, c))
    FieldError("value " + Bde::FMTBCDToText(bcd) + " does not fit a Currency (BCD overflow)");
  Value = c;
  return true;
}

Currency TBCDField::GetAsCurrency() const {
  Currency c;
  GetValue(c);
  return c;
}

void TBCDField::SetAsCurrency(Currency Value) {
  Bde::FMTBcd bcd;
  // The field's own precision and size play no part: 1.5 is stored as 1.5000.
  Bde::CurrToFMTBCD(Value, bcd, 32, 4);  // 32 digits and 4 places hold every Currency
  SetData(&bcd);
}

double TBCDField::GetAsFloat() const {
  return static_cast<double>(GetAsCurrency());
}

void TBCDField::SetAsFloat(double Value) {
  SetAsCurrency(Currency(Value));
}

int TBCDField::GetAsInteger() const {
  const Currency c = GetAsCurrency();
  const std::int64_t units = System::Money::RoundedQuotient(4, c.Val);
  // The quotient stays in 64 bits until this check, because a Currency reaches about 922 trillion,
  // far beyond an int.
  if (units < std::numeric_limits<int>::min() || units > std::numeric_limits<int>::max())
    FieldError("value " + Sysutils::CurrToStr(c) + " does not fit an Integer");
  return static_cast<int>(units);
}

void TBCDField::SetAsInteger(int Value) {
  SetAsCurrency(Currency(Value));
}

AnsiString TBCDField::GetAsString() const {
  Currency c;
  return GetValue(c) ? Sysutils::CurrToStr(c) : AnsiString();
}

void TBCDField::SetAsString(const AnsiString& Value) {
  if (Value.IsEmpty())
    Clear();
  else
    SetAsCurrency(Sysutils::StrToCurr(Value));
}

Variant TBCDField::GetAsVariant() const {
  Currency c;
  return GetValue(c) ? Variant(c) : Variant::Null();
}

void TBCDField::SetVarValue(const Variant& Value) {
  SetAsCurrency(Value.AsCurrency());
}

void TBCDField::GetText(AnsiString& Text, bool DisplayText) const {
  Bde::FMTBcd bcd;
  if (!GetData(&bcd)) {
    Text = AnsiString();
    return;
  }
  Currency c;
  if (!Bde::FMTBCDToCurr(bcd, c)) {
    Text = "BCD Overflow";
    return;
  }
  const AnsiString& format = TextFormat(DisplayText);
  // A format string wins over FCurrency; without one, the currency style is for display only and
  // text for editing gets plain fixed notation.
  if (!format.IsEmpty()) {
    Text = Sysutils::FormatCurr(format, c);
  } else if (FCurrency) {
    Text = Sysutils::CurrToStrF(c, DisplayText ? Sysutils::ffCurrency : Sysutils::ffFixed,
                                Sysutils::CurrencyDecimals);
  } else {
    Text = Sysutils::CurrToStrF(c, Sysutils::ffGeneral, 0);
  }
}

}  // namespace Db
