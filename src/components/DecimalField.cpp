// TDecimalField: the BCD field that rounds to its Precision on the way in and out, with its
// default texts, and the registration of its unit.
#include "voskel/DecimalField.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "value/RoundRaw.h"
#include "vcl/Money.h"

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

// The places of ten-thousandths a precision (0 to 4) drops.
unsigned int RoundDigitsOf(unsigned int Precision) {
  return 4 - Precision;
}

// Raw rounded to Precision: the field's one rounding of a value in ten-thousandths.
std::int64_t RoundToPrecision(unsigned int Precision, std::int64_t Raw) {
  return Voskel::RoundRaw(RoundDigitsOf(Precision), Raw);
}

// Where the precision drops places (below 4) the places beyond the fourth are cut, not rounded,
// so that a value is rounded once, at the precision: the rounding boundaries of precisions 0 to 3
// are whole ten-thousandths, so the cut never moves a value across one.
Bde::TBcdPlaces BeyondFourPlaces(unsigned int RoundDigits) {
  return RoundDigits != 0 ? Bde::TBcdPlaces::Cut : Bde::TBcdPlaces::Round;
}

}  // namespace

// Inlined into the accessors, whose cost per call is mostly this.
[[gnu::always_inline]] inline bool TDecimalField::GetStoredValue(Currency& Value) const {
  // The record is read where it lies (an FMTBcd is bytes), with no copy.
  const Bde::FMTBcd* Stored;
  std::int64_t Raw;
  if (!GetBcdData(Stored, Raw)) return false;
  if (!Stored) {
    Value = Currency::FromRaw(Raw);
    return true;
  }
  if (Bde::FMTBCDToCurr(*Stored, Value, 4, BeyondFourPlaces(RoundDigitsOf(FPrecision))))
    return true;
  return TBCDField::GetValue(Value);  // raises for a value beyond the Currency range
}

Currency TDecimalField::GetAsCurrency() const {
  // The record cut to four places (no value reads as zero, one beyond the range raises), then
  // rounded once at the precision, which raises where the rounding leaves the range.
  Currency Value;
  GetStoredValue(Value);
  return Currency::FromRaw(FPrecision == 4 ? Value.Val : RoundToPrecision(FPrecision, Value.Val));
}

namespace {

// Decimal text ('.' as the point) read exactly and cut to four places, toward zero; false when
// it does not fit a record or a Currency.
bool CutTextToCurrency(std::string_view Text, Currency& Value) {
  Bde::FMTBcd Bcd;
  return Bde::TextToFMTBCD(Text, Bcd) && Bde::FMTBCDToCurr(Bcd, Value, 4, Bde::TBcdPlaces::Cut);
}

}  // namespace

// Below precision 4 a double or text is cut to four places and rounded once, at the precision
// (exact for the reason BeyondFourPlaces gives); at 4 the platform's conversions round once
// already.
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
  if (FPrecision == 4 || Value.IsEmpty())
    return TBCDField::SetAsString(Value);  // stores or clears, rounded once already
  // Read as StrToCurr reads it: blanks around, the separator of the moment, four places rounded
  // (so that the same texts are refused), in one pass.
  const char* First = Value.data();
  const char* Last = First + Value.str().size();
  while (First < Last && System::Money::IsBlank(*First)) ++First;
  while (Last > First && System::Money::IsBlank(Last[-1])) --Last;
  const System::Money::Reading Read =
      System::Money::Read(First, Last, 4, Sysutils::DecimalSeparator);
  if (Read.Status != System::Money::ReadStatus::Ok || Read.End != Last)
    return TBCDField::SetAsString(Value);  // raises StrToCurr's error, with the text as given
  // The value cut to four places instead: where the fifth place rounded the magnitude up, one
  // step back toward zero.
  std::int64_t Cut = Read.Raw;
  if (Read.Fraction && Read.End - Read.Fraction > 4 && Read.Fraction[4] >= '5')
    Cut -= Cut < 0 ? -1 : 1;
  SetAsCurrency(Currency::FromRaw(Cut));
}

void TDecimalField::SetAsCurrency(Currency Value) {
  TBCDField::SetAsCurrency(Currency::FromRaw(RoundToPrecision(FPrecision, Value.Val)));
}

AnsiString TDecimalField::GetAsString() const {
  return Sysutils::CurrToStr(GetAsCurrency());
}

Voskel::Decimal TDecimalField::GetAsDecimal() const {
  Currency Value;
  GetStoredValue(Value);
  return Voskel::Decimal(Value.Val, FPrecision);  // rounded by RoundRaw's rule, once
}

void TDecimalField::SetAsDecimal(Voskel::Decimal Value) {
  SetAsCurrency(Currency::FromRaw(Value.GetRaw()));
}

void TDecimalField::GetText(AnsiString& Text, bool DisplayText) const {
  const Bde::FMTBcd* Stored;
  std::int64_t Raw;
  if (!GetBcdData(Stored, Raw)) {
    Text = AnsiString();
    return;
  }
  const AnsiString& Format = TextFormat(DisplayText);
  Currency Value;
  if (!Format.IsEmpty()) {
    // A format shows the stored value with the digits the format asks for, unrounded.
    if (!Stored)
      Text = Sysutils::FormatCurr(Format, Currency::FromRaw(Raw));
    else if (Bde::FMTBCDToCurr(*Stored, Value))
      Text = Sysutils::FormatCurr(Format, Value);
    else
      Text = "BCD Overflow";
    return;
  }
  // The default texts show the value rounded to the precision. "BCD Overflow" stands both for a
  // stored value beyond the Currency range (as read at four places, rounded) and for one whose
  // rounding to the precision leaves it, instead of an exception in a display. One reading of the
  // record, cut as GetStoredValue cuts it, tells both.
  const Bde::TBcdPlaces Beyond = BeyondFourPlaces(RoundDigitsOf(FPrecision));
  bool RoundsAway = false;
  std::int64_t Rounded;
  if (!Stored) Value = Currency::FromRaw(Raw);
  if ((Stored && (!Bde::FMTBCDToCurr(*Stored, Value, 4, Beyond, &RoundsAway) ||
                  (Beyond == Bde::TBcdPlaces::Cut && RoundsAway &&
                   (Value.Val == INT64_MAX || Value.Val == INT64_MIN)))) ||
      !Voskel::TryRoundRaw(RoundDigitsOf(FPrecision), Value.Val, Rounded)) {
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
  const Currency Shown = Currency::FromRaw(RoundToPrecision(FPrecision, GetAsCurrency().Val));
  Text = Sysutils::CurrToStrF(Shown, FloatFormat, FloatDigits);
}

void Register() {
  Classes::RegisterClass(TDecimalField::StaticClass());
  const Classes::TComponentClass Components[] = {TDecimalField::StaticClass()};
  Classes::RegisterNoIcon(Components, 0);
}

}  // namespace Decimalfield
