// Column totals.
#include "ColumnTotal.h"

#include <charconv>
#include <cmath>

#include "Arguments.h"
#include "Encoding.h"
#include "voskel/DecimalField.h"

namespace cli {

namespace {

// Currency of a value with at most four places; false beyond the Currency range.
bool ToCurrency(const LongDecimal& Value, Currency& Result) {
  // The value passes as text into a BCD and from there into a Currency, without going through a
  // double, which could not hold its decimal digits exactly.
  Bde::FMTBcd bcd;
  return Bde::TextToFMTBCD(Value.Text(), bcd) && Bde::FMTBCDToCurr(bcd, Result);
}

std::string DoubleText(double Value) {
  // The digits are the shortest that read back as the same double, written without an exponent, so
  // 1e-7 gives "0.0000001". The longest double needs about 330 characters in this form, which 400
  // hold.
  char buffer[400];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, Value, std::chars_format::fixed);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

std::string CurrencyText(Currency Value) {
  return Sysutils::CurrToStr(Value, Sysutils::TFormatSettings()).str();
}

LongDecimal RoundedAsShown(LongDecimal Value, const std::vector<int>& Rounding) {
  for (int places : Rounding) Value = Value.Rounded(places);
  return Value;
}

}  // namespace

std::optional<int> FormatPlaces(const std::string& Format) {
  // Stays empty until the first '.' outside quotes, so the digits before it are not counted:
  // "#,##0.0#" gives 2.
  std::optional<int> places;
  char quote = 0;
  for (std::size_t i = 0; i < Format.size(); ++i) {
    const char c = Format[i];
    // Inside a quoted part only the same quote character has a meaning; a '.', ';' or '0' there is
    // literal text.
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      break;
    } else if (c == '.' && !places) {
      places = 0;
    } else if ((c == '0' || c == '#') && places) {
      ++*places;
    } else if ((c == 'E' || c == 'e') && i + 1 < Format.size() &&
               (Format[i + 1] == '+' || Format[i + 1] == '-')) {
      return std::nullopt;
    }
  }
  // No '.' in the first section means 0 places. An empty result is kept for scientific formats,
  // whose places depend on the value.
  return places ? places : 0;
}

ColumnTotal::ColumnTotal(const Db::TField* Field, const std::string& Name, bool Raw, bool EditTexts)
    : FField(Field), FName(Name), FRaw(Raw), FEditTexts(EditTexts) {
  // TBCDField and TFloatField are themselves numeric fields, so they must be tested before
  // TNumericField, which takes the numbers that are left as Integer.
  if (Field->InheritsFrom(Db::TBCDField::StaticClass()))
    FKind = Kind::Bcd;
  else if (Field->InheritsFrom(Db::TFloatField::StaticClass()))
    FKind = Kind::Float;
  else if (Field->InheritsFrom(Db::TNumericField::StaticClass()))
    FKind = Kind::Integer;
  else
    throw UsageError("--total " + Name + ": the column is not a number (it is " +
                     ToTerminal(Db::FieldTypeName(Field->GetDataType())) + ")");
  // With Raw, FRounding stays empty; Add then leaves FShown alone and Warning skips the
  // comparison.
  if (!FRaw) FRounding = ShownRounding();
}

const AnsiString& ColumnTotal::Format() const {
  // The cast holds because the constructor refuses a field that is not a TNumericField. With edit
  // texts, an empty edit format falls back to the display format.
  const auto* f = static_cast<const Db::TNumericField*>(FField);
  return FEditTexts && !f->GetEditFormat().IsEmpty() ? f->GetEditFormat() : f->GetDisplayFormat();
}

std::optional<std::vector<int>> ColumnTotal::ShownRounding() const {
  const int currencyPlaces = Sysutils::CurrencyDecimals;
  if (FKind == Kind::Integer) return std::nullopt;  // whole numbers always add up
  if (!Format().IsEmpty()) {
    const std::optional<int> places = FormatPlaces(Format().str());
    if (!places) return std::nullopt;
    // A BCD value reaches the format as a Currency, at four places.
    if (FKind == Kind::Bcd) return std::vector<int>{4, *places};
    return std::vector<int>{*places};
  }
  if (FKind == Kind::Float) {
    // Without the currency flag the double is shown by significant digits, so the number of places
    // changes with the value.
    if (!static_cast<const Db::TFloatField*>(FField)->GetCurrency()) return std::nullopt;
    return std::vector<int>{currencyPlaces};
  }
  const auto* bcd = static_cast<const Db::TBCDField*>(FField);
  const int places =
      FField->InheritsFrom(TDecimalField::StaticClass())
          ? static_cast<int>(static_cast<const TDecimalField*>(FField)->GetPrecision())
          : 4;
  // The order matters: the value is first cut to the column's own places and only then to the
  // currency places, if those are fewer.
  std::vector<int> rounding{places};
  if (bcd->GetCurrency() && currencyPlaces < places) rounding.push_back(currencyPlaces);
  return rounding;
}

void ColumnTotal::Add(std::size_t Row) {
  // The first unreadable row settles the outcome, so later rows are skipped. Zero stands for
  // "none", which is why Row must count from 1.
  if (FField->IsNull() || FUnreadableRow) return;
  if (FField->GetValueState() != Db::vsValue) {
    FUnreadableRow = Row;
    return;
  }
  Bde::FMTBcd bcd{};
  char digits[Bde::MaxFMTBcdTextLength];
  std::string text;
  switch (FKind) {
    case Kind::Bcd: {
      if (!FField->GetData(&bcd)) return;
      text.assign(digits, Bde::FMTBCDToChars(bcd, digits));
      break;
    }
    case Kind::Float: {
      double value = 0;
      // NaN and the infinities have no decimal digits to add.
      if (!FField->GetData(&value) || !std::isfinite(value)) {
        FUnreadableRow = Row;
        return;
      }
      if (FField->InheritsFrom(Db::TCurrencyField::StaticClass())) {
        // Money is its Currency value, as --raw writes it.
        Currency money;
        try {
          money = FField->GetAsCurrency();
        } catch (const Sysutils::Exception&) {
          FUnreadableRow = Row;
          return;
        }
        text = CurrencyText(money);
      } else {
        text = DoubleText(value);
      }
      break;
    }
    case Kind::Integer:
      text = FField->GetAsString().str();
      break;
  }
  // A text the sum does not take makes the whole total unknown; leaving the value out would give a
  // wrong total without a word.
  if (!FTotal.Add(text)) {
    FUnreadableRow = Row;
    return;
  }
  if (!FRounding) return;
  // For the Bcd kind bcd already holds the value; the other kinds parse it from the text.
  if (FKind != Kind::Bcd && !Bde::TextToFMTBCD(text, bcd)) return;
  // Each value is rounded before it is added: at 2 places, 0.005 and 0.005 add up to 0.02 in
  // FShown but to 0.01 in FTotal, and this is the difference Warning reports.
  for (int places : *FRounding) Bde::RoundFMTBCD(bcd, places);
  FShown.Add(std::string_view(digits, Bde::FMTBCDToChars(bcd, digits)));
}

AnsiString ColumnTotal::FormatBcd(const LongDecimal& Value, bool& Shown) const {
  Currency money;
  if (!Format().IsEmpty()) {
    // FormatCurr takes a Currency, so the total is rounded to 4 places first, the same first step
    // ShownRounding lists for a BCD column with a format.
    Shown = ToCurrency(Value.Rounded(4), money);
    return Shown ? Sysutils::FormatCurr(Format(), money) : AnsiString(Db::BcdOverflowText);
  }
  const bool decimal = FField->InheritsFrom(TDecimalField::StaticClass());
  const int places =
      decimal ? static_cast<int>(static_cast<const TDecimalField*>(FField)->GetPrecision()) : 4;
  // These are the places ShownRounding starts from for a BCD column without a format; the two must
  // stay in step or Warning compares the wrong figures.
  Shown = ToCurrency(Value.Rounded(places), money);
  if (!Shown) return Db::BcdOverflowText;
  if (!static_cast<const Db::TBCDField*>(FField)->GetCurrency())
    return Sysutils::CurrToStrF(money, Sysutils::ffGeneral, 0);
  return Sysutils::CurrToStrF(money, FEditTexts ? Sysutils::ffFixed : Sysutils::ffCurrency,
                              Sysutils::CurrencyDecimals);
}

AnsiString ColumnTotal::FormatDouble(const LongDecimal& Value, bool& Shown) const {
  const std::string text = Value.Text();
  double value = 0;
  // The exact sum becomes a double only here, after the adding is done, so rounding errors do not
  // build up from row to row.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  Shown = ec == std::errc() && std::isfinite(value);
  if (!Shown) return Db::UnreadableValueText;
  if (!Format().IsEmpty()) return Sysutils::FormatFloat(Format(), value);
  // Only a Float column gets this far: Text sends an Integer column here only when it has a
  // format, and that case has returned above.
  const auto* f = static_cast<const Db::TFloatField*>(FField);
  if (f->GetCurrency())
    return Sysutils::FloatToStrF(value, FEditTexts ? Sysutils::ffFixed : Sysutils::ffCurrency,
                                 f->GetPrecision(), Sysutils::CurrencyDecimals);
  return Sysutils::FloatToStrF(value, Sysutils::ffGeneral, f->GetPrecision(), 0);
}

AnsiString ColumnTotal::Text(bool& Shown) const {
  Shown = !FUnreadableRow;
  if (!Shown) return Db::UnreadableValueText;
  if (FRaw) return FTotal.Text();
  switch (FKind) {
    case Kind::Bcd:
      return FormatBcd(FTotal, Shown);
    case Kind::Float:
      return FormatDouble(FTotal, Shown);
    case Kind::Integer:
      break;
  }
  // Without a format the exact digits go out, so a sum of whole numbers may be longer than a
  // double can hold.
  if (Format().IsEmpty()) return FTotal.Text();
  return FormatDouble(FTotal, Shown);
}

std::string ColumnTotal::Warning() const {
  if (FUnreadableRow) {
    return "--total " + FName + ": row " + std::to_string(FUnreadableRow) +
           " holds a value that cannot be read, so the total is not known";
  }
  if (!FRounding) return "";
  bool shown = false;
  const AnsiString text = Text(shown);
  if (!shown) return "";
  // The total goes through the same roundings as each value did, so the two sums are compared at
  // the same places.
  const LongDecimal total = RoundedAsShown(FTotal, *FRounding);
  if (FShown == total) return "";
  return "--total " + FName + ": the values as shown add up to " + FShown.Text() +
         ", but the total of the stored values, " + FTotal.Text() + ", shows as " +
         ToTerminal(text) + " (stored values have more places than the column shows)";
}

}  // namespace cli
