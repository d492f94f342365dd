// TDecimalField: the BCD field that rounds to its Precision on the way in and out, with its
// default texts, and the registration of its unit.
#include "voskel/DecimalField.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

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

namespace {

// A record of more than four places cut to four, toward zero; false when it has four or fewer
// or is not a record that can be cut.
bool CutToFourPlaces(Bde::FMTBcd& Bcd) {
  const int places = Bcd.iSignSpecialPlaces & Bde::FMTBcdPlacesMask;
  const int digits = Bcd.iPrecision;
  if (places <= 4 || places > digits || digits > Bde::MaxFMTBcdDigits) return false;
  const int kept = digits - (places - 4);
  for (int i = kept; i < digits; ++i)
    Bcd.iFraction[i / 2] &= static_cast<std::uint8_t>(i % 2 ? 0xF0 : 0x0F);
  Bcd.iPrecision = static_cast<std::uint8_t>(kept);
  Bcd.iSignSpecialPlaces =
      static_cast<std::uint8_t>((Bcd.iSignSpecialPlaces & ~Bde::FMTBcdPlacesMask) | 4);
  return true;
}

}  // namespace

bool TDecimalField::GetStoredValue(Currency& Value) const {
  // Below precision 4 a record with more places is cut to four instead of rounded, so that the
  // value is rounded once, at the precision: the rounding boundaries of precisions 0 to 3 are
  // whole ten-thousandths, so the cut never moves a value across one.
  const void* Data = GetDataPointer();
  if (!Data) return false;
  // The record is read where it lies (an FMTBcd is bytes), copied only to be cut.
  const Bde::FMTBcd& Stored = *static_cast<const Bde::FMTBcd*>(Data);
  if (FPrecision < 4 && (Stored.iSignSpecialPlaces & Bde::FMTBcdPlacesMask) > 4) {
    Bde::FMTBcd Bcd = Stored;
    if (CutToFourPlaces(Bcd) && Bde::FMTBCDToCurr(Bcd, Value)) return true;
  } else if (Bde::FMTBCDToCurr(Stored, Value)) {
    return true;
  }
  return TBCDField::GetValue(Value);  // raises for a value beyond the Currency range
}

Currency TDecimalField::GetAsCurrency() const {
  Currency Value;
  GetStoredValue(Value);
  return Currency::FromRaw(Voskel::RoundRaw(4 - FPrecision, Value.Val));
}

namespace {

// Decimal text ('.' as the point) read exactly and cut to four places, toward zero; false when
// it does not fit a record or a Currency.
bool CutTextToCurrency(std::string_view Text, Currency& Value) {
  Bde::FMTBcd Bcd;
  if (!Bde::TextToFMTBCD(Text, Bcd)) return false;
  CutToFourPlaces(Bcd);
  return Bde::FMTBCDToCurr(Bcd, Value);
}

}  // namespace

// Below precision 4 a double or text is cut to four places and rounded once, at the precision
// (exact for the reason GetStoredValue gives); at 4 the platform's conversions round once already.
void TDecimalField::SetAsFloat(double Value) {
  const Currency Nearest(Value);  // raises for NaN, infinities and values beyond the range
  if (FPrecision == 4) return SetAsCurrency(Nearest);
  // A double stands for the shortest decimal that reads back as it (2.675 is 2.675), as the
  // platform's texts show it; what lies below 0.00001 is cut away entirely.
  if (std::fabs(Value) < 1e-5) return SetAsCurrency(Currency());
  char Text[64];
  const std::to_chars_result Written =
      std::to_chars(Text, Text + sizeof Text, Value, std::chars_format::fixed);
  Currency Cut;
  if (Written.ec != std::errc() ||
      !CutTextToCurrency(std::string_view(Text, static_cast<std::size_t>(Written.ptr - Text)), Cut))
    return SetAsCurrency(Nearest);
  SetAsCurrency(Cut);
}

void TDecimalField::SetAsString(const AnsiString& Value) {
  Currency Checked;
  if (FPrecision == 4 || Value.IsEmpty() || !Sysutils::TryStrToCurr(Value, Checked))
    return TBCDField::SetAsString(Value);  // stores, clears, or raises with the text as given
  std::string Text = Value.str();
  std::replace(Text.begin(), Text.end(), Sysutils::DecimalSeparator, '.');  // at most one
  Currency Cut;
  if (!CutTextToCurrency(Text, Cut)) return TBCDField::SetAsString(Value);
  SetAsCurrency(Cut);
}

void TDecimalField::SetAsCurrency(Currency Value) {
  TBCDField::SetAsCurrency(Currency::FromRaw(Voskel::RoundRaw(4 - FPrecision, Value.Val)));
}

AnsiString TDecimalField::GetAsString() const {
  return Sysutils::CurrToStr(GetAsCurrency());
}

Voskel::Decimal TDecimalField::GetAsDecimal() const {
  Currency Value;
  GetStoredValue(Value);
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
  // Cut as GetStoredValue cuts, from the record in hand.
  if (FPrecision < 4 && CutToFourPlaces(Bcd)) Bde::FMTBCDToCurr(Bcd, Stored);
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
