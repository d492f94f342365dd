// TDecimalField: the BCD field that rounds to its Precision on the way in and out, with its
// default texts, and the registration of its unit.
#include "voskel/DecimalField.h"

#include <cstdint>

#include "value/RoundRaw.h"

namespace Decimalfield {

VCL_IMPLEMENT_CLASS(TDecimalField, Db::TBCDField) {
  d.Property("Precision", &TDecimalField::FPrecision, &TDecimalField::SetPrecision, 2u);
}

TDecimalField::TDecimalField(Classes::TComponent* AOwner) : TBCDField(AOwner), FPrecision(0) {
  SetPrecision(2);
}

TDecimalField::~TDecimalField() = default;

void TDecimalField::SetPrecision(unsigned int Value) {
  // Decimal owns the precision rule and its message; what it refuses is refused here the same
  // way, before FPrecision changes.
  FPrecision = Voskel::Decimal(std::int64_t{0}, Value).GetPrecision();
}

Currency TDecimalField::GetAsCurrency() const {
  Currency Value;
  TBCDField::GetValue(Value);
  return Currency::FromRaw(Voskel::RoundRaw(4 - FPrecision, Value.Val));
}

void TDecimalField::SetAsCurrency(Currency Value) {
  TBCDField::SetAsCurrency(Currency::FromRaw(Voskel::RoundRaw(4 - FPrecision, Value.Val)));
}

AnsiString TDecimalField::GetAsString() const {
  return Sysutils::CurrToStr(GetAsCurrency());
}

Voskel::Decimal TDecimalField::GetAsDecimal() const {
  Currency Value;
  TBCDField::GetValue(Value);
  return Voskel::Decimal(Value.Val, FPrecision);
}

void TDecimalField::SetAsDecimal(Voskel::Decimal Value) {
  SetAsCurrency(Currency::FromRaw(Value.GetRaw()));
}

namespace {

// True when Raw rounded to the precision of Digits still fits a Currency: a value that does fit,
// such as 922337203685477.58, rounds past the limit at precision 0 or 1.
bool RoundsInRange(unsigned int Digits, std::int64_t Raw) {
  try {
    Voskel::RoundRaw(Digits, Raw);
    return true;
  } catch (const Sysutils::EIntOverflow&) {
    return false;
  }
}

}  // namespace

void TDecimalField::GetText(AnsiString& Text, bool DisplayText) const {
  Bde::FMTBcd Bcd;
  if (!GetData(&Bcd)) {
    Text = AnsiString();
    return;
  }
  Currency Stored;
  if (!Bde::FMTBCDToCurr(Bcd, Stored)) {
    Text = "BCD Overflow";
    return;
  }
  const AnsiString& Format = TextFormat(DisplayText);
  if (!Format.IsEmpty()) {
    // A format shows the stored value with the digits the format asks for, unrounded.
    Text = Sysutils::FormatCurr(Format, Stored);
    return;
  }
  const unsigned int Digits = 4 - FPrecision;
  // The default texts show the rounded value; when that leaves the Currency range the text says
  // so, as it does for a stored value beyond the range, instead of raising in a display.
  if (!RoundsInRange(Digits, Stored.Val)) {
    Text = "BCD Overflow";
    return;
  }
  Sysutils::TFloatFormat FloatFormat = Sysutils::ffGeneral;
  int FloatDigits = 0;
  if (GetCurrency()) {
    FloatFormat = DisplayText ? Sysutils::ffCurrency : Sysutils::ffFixed;
    FloatDigits = Sysutils::CurrencyDecimals;
  }
  // The virtual read lets a subclass's GetAsCurrency show; the second rounding keeps its answer
  // to the precision too.
  const Currency Value = Currency::FromRaw(Voskel::RoundRaw(Digits, GetAsCurrency().Val));
  Text = Sysutils::CurrToStrF(Value, FloatFormat, FloatDigits);
}

void Register() {
  Classes::RegisterClass(TDecimalField::StaticClass());
  const Classes::TComponentClass Components[] = {TDecimalField::StaticClass()};
  Classes::RegisterNoIcon(Components, 0);
}

}  // namespace Decimalfield
