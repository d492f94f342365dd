// Conversions between engine values, record slots and bind values.
#include "Values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "DateTimeText.h"
#include "vcl/Blanks.h"
#include "vcl/Money.h"
#include "vcl/SysUtils.h"

namespace Db::Engine {

namespace {

// For error messages: a long value is cut to its first 60 bytes.
std::string Quoted(std::string_view text) {
  std::string s(text.substr(0, 60));
  if (text.size() > 60) s += "...";
  return "'" + s + "'";
}

// The range is checked in 64 bits ahead of the narrowing cast: 40000 for a 16-bit signed field is
// an error, where the cast alone would store -25536.
template <class Int>
void StoreRanged(const TSlot& Slot, TRecordBuffer& Record, std::int64_t Value) {
  if (Value < std::numeric_limits<Int>::min() || Value > std::numeric_limits<Int>::max())
    ColumnError(Slot, "value " + std::to_string(Value) + " does not fit its " +
                          FieldTypeName(Slot.DataType).str() + " field (" +
                          std::to_string(std::numeric_limits<Int>::min()) + " to " +
                          std::to_string(std::numeric_limits<Int>::max()) + ")");
  PutSlot(Slot, Record, static_cast<Int>(Value));
}

// The whole of t as a number of Number's type, with an optional '+' that from_chars does not take.
template <class Number>
bool ParseNumber(std::string_view t, Number& v) noexcept {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return false;
  const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The number has to reach the last byte, so "12abc" is refused, and so is a number outside the
  // range of v's type.
  return ec == std::errc() && p == t.data() + t.size();
}

using System::TrimBlanks;

// Only a is folded, so b must be in small letters. Both must end together: "tr" is not "true".
bool EqualsNoCase(std::string_view a, const char* b) noexcept {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return i == a.size() && b[i] == 0;
}

// Seventeen significant digits read back as the same double, and the longest such text, 24
// characters, fits buf. The price is that 0.1 reads 0.10000000000000001.
std::string DoubleText(double v) {
  char buf[32];
  const int n = std::snprintf(buf, sizeof buf, "%.17g", v);
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string CurrencyText(std::int64_t raw) {
  char buf[System::Money::MaxText];
  return std::string(buf, System::Money::Write(buf, raw, '.'));
}

// A number taken for a date: one beyond the years 1..9999 is no date a field can show.
void StoreDateTime(const TSlot& Slot, TRecordBuffer& Record, TDateTime Value) {
  // StoreInt64 and StoreDouble come here after turning their number into days; a text takes its
  // own way through ParseDateTime.
  if (!DateTimeInRange(Value)) ColumnError(Slot, "value is not a date in the years 1 to 9999");
  PutSlot(Slot, Record, Value);
}

// StoreText stores a Cut value, and decides by the field's type what TooLarge means: an error for
// a Currency, the overflow state for a BCD.
enum class TWideNumber { NotANumber, TooLarge, Cut };

// A number TextToFMTBCD refuses for its digits: with more integer digits than a record holds,
// TooLarge; otherwise Cut, and Bcd holds it with the places beyond those a record holds cut off.
TWideNumber CutToFMTBCD(std::string_view Text, Bde::FMTBcd& Bcd) {
  // Takes the text apart into sign, digits without leading zeros and the place of the point, then
  // writes it out again without exponent and cut to size. "00123.45e1" gives the digits 12345 with
  // intDigits 3, the exponent makes that 4, and the plain text is 1234.5.
  const std::string_view t = TrimBlanks(Text);
  std::size_t i = 0;
  const bool negative = i < t.size() && t[i] == '-';
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  std::string digits;          // from the first non-zero digit on
  std::int64_t intDigits = 0;  // of the value 0.digits x 10^intDigits
  bool point = false, any = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      any = true;
      if (digits.empty() && c == '0') {
        // A zero between the point and the first other digit moves the value down one place:
        // 0.0012 leaves the digits 12 and intDigits -2.
        if (point) --intDigits;
      } else {
        digits += c;
        if (!point) ++intDigits;
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // A sign or a point alone, or a word, has no digit to its name.
  if (!any) return TWideNumber::NotANumber;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    const bool expNegative = i < t.size() && t[i] == '-';
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    // An exponent needs digits after its letter: "1e" and "1e+" are refused.
    if (i == t.size()) return TWideNumber::NotANumber;
    std::int64_t exponent = 0;
    // Further digits are passed but no longer counted once the exponent reaches a million. It
    // stays below ten million, so a long run of digits cannot overflow it.
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
      if (exponent < 1000000) exponent = exponent * 10 + (t[i] - '0');
    intDigits += expNegative ? -exponent : exponent;
  }
  if (i != t.size()) return TWideNumber::NotANumber;
  // Tested after the exponent is added, so that 1e3 counts as four integer digits and not one.
  if (!digits.empty() && intDigits > Bde::MaxFMTBcdDigits) return TWideNumber::TooLarge;
  const std::int64_t whole = intDigits > 0 ? intDigits : 0;
  // Integer digits and places share one total, so a long integer part leaves fewer places than the
  // usual limit.
  const std::int64_t places =
      std::min<std::int64_t>(Bde::MaxFMTBcdPlaces, Bde::MaxFMTBcdDigits - whole);
  std::string plain = negative ? "-" : "";
  if (whole == 0) {
    plain += '0';
  } else {
    plain.append(digits, 0, static_cast<std::size_t>(whole));
    // Zeros fill the places an exponent adds beyond the digits: 12e3 has two digits and five
    // integer places, so three zeros make it 12000.
    plain.append(static_cast<std::size_t>(whole) - std::min(digits.size(), std::size_t(whole)),
                 '0');
  }
  std::string fraction;
  // Puts back the zeros that were counted but not kept: intDigits -2 gives "00" ahead of the
  // digits 12. Limiting them to places keeps the string short when the exponent is a large
  // negative one.
  if (intDigits < 0) fraction.assign(static_cast<std::size_t>(std::min(-intDigits, places)), '0');
  if (digits.size() > static_cast<std::size_t>(whole))
    fraction.append(digits, static_cast<std::size_t>(whole), std::string::npos);
  // The places beyond the limit are dropped without rounding.
  if (fraction.size() > static_cast<std::size_t>(places))
    fraction.resize(static_cast<std::size_t>(places));
  if (!fraction.empty()) plain += "." + fraction;
  if (!Bde::TextToFMTBCD(plain, Bcd)) return TWideNumber::NotANumber;
  return TWideNumber::Cut;
}

// Money held exactly, as a Currency's count of ten-thousandths, places beyond four rounded half
// away from zero; a value beyond the Currency range is no value of the field.
void StoreCurrency(const TSlot& Slot, TRecordBuffer& Record, const Bde::FMTBcd& Value) {
  Currency c;
  if (!Bde::IsValidFMTBcd(Value) || !Bde::FMTBCDToCurr(Value, c))
    ColumnError(Slot, "the value does not fit a Currency");
  // The slot takes the raw 64-bit count, which SlotBindValue reads back for bkCurrency.
  PutSlot(Slot, Record, c.Val);
}

}  // namespace

// The Store functions count on DatabaseError not returning: in StoreText a case that ends in this
// call would otherwise run on into the next one.
void ColumnError(const TSlot& Slot, const std::string& Message) {
  DatabaseError("Column '" + AnsiString(Slot.Name) + "': " + AnsiString(Message));
}

// Stores an integer in whatever form the field's type asks for. StoreDouble and StoreText end here
// for integer fields, so the range of each type is checked in one place.
void StoreInt64(const TSlot& Slot, TRecordBuffer& Record, std::int64_t Value) {
  switch (Slot.DataType) {
    case ftSmallint:
      return StoreRanged<std::int16_t>(Slot, Record, Value);
    case ftWord:
      return StoreRanged<std::uint16_t>(Slot, Record, Value);
    case ftInteger:
    case ftAutoInc:
      return StoreRanged<std::int32_t>(Slot, Record, Value);
    case ftLargeint:
      return PutSlot(Slot, Record, Value);
    case ftBoolean:
      // Any number but zero is stored as 1, so that two true values have the same bytes for
      // SameSlotValue.
      return PutSlot(Slot, Record, static_cast<std::uint8_t>(Value != 0));
    case ftFloat:
      return PutSlot(Slot, Record, static_cast<double>(Value));
    case ftCurrency: {
      Bde::FMTBcd b;
      // Taken through a BCD because multiplying Value by 10000 could overflow 64 bits;
      // StoreCurrency then refuses what a Currency cannot hold.
      Bde::Int64ToFMTBCD(Value, b);
      return StoreCurrency(Slot, Record, b);
    }
    case ftBCD: {
      Bde::FMTBcd b;
      Bde::Int64ToFMTBCD(Value, b);
      return PutSlot(Slot, Record, b);
    }
    case ftDate:
    case ftTime:
    case ftDateTime:  // seconds since 1970-01-01
      // Day 25569 of a TDateTime, which counts from 1899-12-30, is 1970-01-01. So 43200 seconds
      // become 25569.5, noon of that day.
      return StoreDateTime(Slot, Record, static_cast<double>(Value) / 86400.0 + 25569.0);
    default:
      if (Slot.StringIndex >= 0) {
        SlotString(Slot, Record) = std::to_string(Value);
        // A text slot has its text among the record's strings and its state in this byte, so both
        // must be set.
        Record.Data[Slot.Offset] = 1;
        return;
      }
      ColumnError(Slot, "cannot hold an integer");
  }
}

void StoreDouble(const TSlot& Slot, TRecordBuffer& Record, double Value) {
  switch (Slot.DataType) {
    case ftSmallint:
    case ftWord:
    case ftInteger:
    case ftAutoInc:
    case ftLargeint:
      // Written as a negation so that a NaN, which fails every comparison, is refused too. The
      // upper bound is exclusive because the largest 64-bit integer has no exact double, and
      // casting 2^63 itself would be undefined.
      if (!(std::trunc(Value) == Value && Value >= -9223372036854775808.0 &&
            Value < 9223372036854775808.0))
        ColumnError(Slot, "value " + DoubleText(Value) + " is not an integer");
      // Narrower fields still have their own range checked there.
      return StoreInt64(Slot, Record, static_cast<std::int64_t>(Value));
    case ftBoolean:
      return PutSlot(Slot, Record, static_cast<std::uint8_t>(Value != 0));
    case ftFloat:
      return PutSlot(Slot, Record, Value);
    case ftCurrency:
    case ftBCD: {
      // The engine's own text of a double: 15 significant digits.
      char buf[32];
      // StoreText reads the decimal digits, so the sum of 0.1 and 0.2 is stored as 0.3 and not as
      // 0.30000000000000004.
      const int n = std::snprintf(buf, sizeof buf, "%.15g", Value);
      return StoreText(Slot, Record, std::string_view(buf, static_cast<std::size_t>(n)));
    }
    case ftDate:
    case ftTime:
    case ftDateTime:  // a Julian day number
      // Julian days begin at noon, hence the half: 2440587.5 less 2415018.5 is 25569, midnight of
      // 1970-01-01.
      return StoreDateTime(Slot, Record, Value - 2415018.5);
    default:
      if (Slot.StringIndex >= 0) {
        char buf[32];
        const int n = std::snprintf(buf, sizeof buf, "%.15g", Value);
        SlotString(Slot, Record).assign(buf, static_cast<std::size_t>(n));
        Record.Data[Slot.Offset] = 1;
        return;
      }
      ColumnError(Slot, "cannot hold a number");
  }
}

// Reads a text as the field's type asks. Numbers and dates must fill the whole text apart from
// blanks around them, while a text or blob field takes the bytes as they are.
void StoreText(const TSlot& Slot, TRecordBuffer& Record, std::string_view Text) {
  switch (Slot.DataType) {
    case ftSmallint:
    case ftWord:
    case ftInteger:
    case ftAutoInc:
    case ftLargeint: {
      std::int64_t v;
      if (!ParseNumber(TrimBlanks(Text), v)) ColumnError(Slot, Quoted(Text) + " is not an integer");
      // The text only has to fit 64 bits so far: "70000" passes here and is refused by StoreInt64
      // for an ftWord field.
      return StoreInt64(Slot, Record, v);
    }
    case ftBoolean: {
      const std::string_view t = TrimBlanks(Text);
      // These words, in either case, are the whole choice; an empty text is neither true nor false
      // and ends in the error.
      for (const char* yes : {"t", "true", "1", "y", "yes"})
        if (EqualsNoCase(t, yes)) return PutSlot(Slot, Record, std::uint8_t{1});
      for (const char* no : {"f", "false", "0", "n", "no"})
        if (EqualsNoCase(t, no)) return PutSlot(Slot, Record, std::uint8_t{0});
      ColumnError(Slot, Quoted(Text) + " is not a Boolean");
    }
    case ftCurrency: {
      Bde::FMTBcd b;
      // The exact reading is tried first. When it fails, a number with too many places is cut to
      // what a BCD holds, and StoreCurrency then rounds it to four places.
      if (Bde::TextToFMTBCD(Text, b) || CutToFMTBCD(Text, b) == TWideNumber::Cut)
        return StoreCurrency(Slot, Record, b);
      // Asked again only to choose the message: a number too large for a BCD is too large for a
      // Currency as well.
      if (CutToFMTBCD(Text, b) == TWideNumber::TooLarge)
        ColumnError(Slot, "the value does not fit a Currency");
      ColumnError(Slot, Quoted(Text) + " is not a number");
    }
    case ftFloat: {
      double v;
      // A number beyond the range of a double, such as 1e400, is refused with the same message as
      // a word.
      if (!ParseNumber(TrimBlanks(Text), v)) ColumnError(Slot, Quoted(Text) + " is not a number");
      return PutSlot(Slot, Record, v);
    }
    case ftBCD: {
      Bde::FMTBcd b;
      // The cut is the second choice, since it can lose digits.
      if (Bde::TextToFMTBCD(Text, b)) return PutSlot(Slot, Record, b);
      switch (CutToFMTBCD(Text, b)) {
        case TWideNumber::Cut:
          return PutSlot(Slot, Record, b);
        case TWideNumber::TooLarge:
          // No error is raised here, so the rest of the row can still be read. The state stays
          // with the slot, and SlotBindValue refuses to write such a value back.
          return SetSlotState(Slot, Record, ssOverflow);
        case TWideNumber::NotANumber:
          break;
      }
      ColumnError(Slot, Quoted(Text) + " is not a number a BCD field can hold");
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
      TDateTime v;
      if (!ParseDateTime(TrimBlanks(Text), v))
        ColumnError(Slot, Quoted(Text) + " is not a date or time");
      return PutSlot(Slot, Record, v);
    }
    default:
      if (Slot.StringIndex >= 0) {
        // The length comes with the text, so a blob's zero bytes are kept.
        SlotString(Slot, Record).assign(Text.data(), Text.size());
        Record.Data[Slot.Offset] = 1;
        return;
      }
      ColumnError(Slot, "cannot hold text");
  }
}

// Stores a text the engine gave in UTF-8. String and memo fields are converted to the code page
// with a note of what was lost; the other types go on to StoreText.
void StoreUtf8Text(const TSlot& Slot, TRecordBuffer& Record, std::string_view Text) {
  if (Slot.DataType == ftString || Slot.DataType == ftMemo) {
    // Converted straight into the slot's string. The state byte then has to be written whole, or a
    // flag from the slot's previous text would remain.
    const Sysutils::TTextLoss loss = Sysutils::Utf8ToAnsi(Text, SlotString(Slot, Record));
    Record.Data[Slot.Offset] =
        ssValue | (loss == Sysutils::tlNone               ? 0
                   : loss == Sysutils::tlMissingCharacter ? kTextMissingCharacter
                                                          : kTextNotUtf8);
    // Characters the code page lacks are lost from the slot, so the engine's text is kept beside
    // it for SlotBindValue to write back. Text that is not UTF-8 is flagged but not kept.
    if (loss == Sysutils::tlMissingCharacter) KeepEngineText(Slot, Record, Text);
    return;
  }
  // No number or date needs converting; a text that is none is quoted readably in the error.
  if (Slot.DataType == ftBlob || Sysutils::IsAsciiText(Text)) return StoreText(Slot, Record, Text);
  StoreText(Slot, Record, Sysutils::Utf8ToAnsi(Text));
}

// Fields other than BCD take the value through its text, and so get the range checks and rounding
// of StoreText.
void StoreBcd(const TSlot& Slot, TRecordBuffer& Record, const Bde::FMTBcd& Value) {
  if (Slot.DataType == ftBCD) return PutSlot(Slot, Record, Value);
  char buf[Bde::MaxFMTBcdTextLength];
  const std::size_t n = Bde::FMTBCDToChars(Value, buf);
  // A length of zero is how FMTBCDToChars reports a BCD it cannot write.
  if (n == 0) ColumnError(Slot, "invalid BCD value");
  StoreText(Slot, Record, std::string_view(buf, n));
}

// Keeps at most one engine text for a slot, found by StringIndex, and flags the slot, without
// which SlotEngineText would not return it.
void KeepEngineText(const TSlot& Slot, TRecordBuffer& Record, std::string_view Text) {
  Record.Data[Slot.Offset] = ssValue | kTextMissingCharacter;
  auto& kept = Record.EngineTexts;
  auto at = std::find_if(kept.begin(), kept.end(),
                         [&](const auto& Entry) { return Entry.first == Slot.StringIndex; });
  // Growing the list moves its entries, so the iterator is taken from emplace.
  if (at == kept.end()) at = kept.emplace(kept.end(), Slot.StringIndex, std::string());
  at->second.assign(Text.data(), Text.size());
}

const std::string* SlotEngineText(const TSlot& Slot, const TRecordBuffer& Record) noexcept {
  // The state byte decides, not the list: StoreText leaves an older entry in EngineTexts when it
  // puts a new text in the slot, and that entry must not be taken for the new text's.
  if (Slot.StringIndex < 0 || Record.Data[Slot.Offset] != (ssValue | kTextMissingCharacter))
    return nullptr;
  for (const auto& [index, text] : Record.EngineTexts)
    if (index == Slot.StringIndex) return &text;
  return nullptr;
}

// Turns a BCD whose making was put off into a finished one, in place. A slot that holds no such
// value is left as it is.
void SettleBcd(const TSlot& Slot, TRecordBuffer& Record) noexcept {
  TDeferredBcd deferred;
  if (!IsDeferredBcd(Slot, Record)) return;
  // Copied out first because PutSlot writes the finished BCD into the same slot. memcpy also
  // spares the bytes from having to be aligned.
  std::memcpy(&deferred, SlotBytes(Slot, Record), sizeof deferred);
  Bde::FMTBcd bcd;
  // When Make cannot produce the BCD, Raw is taken as a Currency's count of ten-thousandths.
  if (!deferred.Make(deferred, bcd)) Bde::CurrToFMTBCD(Currency::FromRaw(deferred.Raw), bcd);
  PutSlot(Slot, Record, bcd);
}

void SettleRow(const TRecordLayout& Layout, TRecordBuffer& Record) noexcept {
  for (int c = 0; c < Layout.GetCount(); ++c) SettleBcd(Layout[c], Record);
}

void ReadRow(const TCursor& Cursor, const TRecordLayout& Layout, TRecordBuffer& Record,
             bool Forward) {
  // With Forward the row is read by the cursor's own ReadRowForward; otherwise ReadRowOf<false>
  // does it here.
  if (Forward)
    Cursor.ReadRowForward(Layout, Record);
  else
    ReadRowOf<false>(Cursor, Layout, Record);
}

void TCursor::ReadRowForward(const TRecordLayout& Layout, TRecordBuffer& Record) const {
  ReadRowOf<true>(*this, Layout, Record);
}

bool TCursor::NextForward(const TRecordLayout& Layout, TRecordBuffer& Record) {
  return NextForwardOf(*this, Layout, Record);
}

// Turns a slot into a value to bind to a statement. The integer types widen to one 64-bit kind,
// and a null slot gives TBindValue as constructed, the same as OriginalBindValue gives for a null.
TBindValue SlotBindValue(const TSlot& Slot, const TRecordBuffer& Record) {
  TBindValue v;
  if (SlotIsNull(Slot, Record)) return v;
  // A slot in a state such as ssOverflow does not hold what the database holds, so binding it
  // would replace the stored value with a wrong one.
  if (GetSlotState(Slot, Record) != ssValue)
    ColumnError(Slot, "holds a stored value that could not be read, so it cannot be written back");
  switch (Slot.DataType) {
    case ftSmallint:
      v.Kind = TBindValue::bkInteger;
      v.Int = GetSlot<std::int16_t>(Slot, Record);
      break;
    case ftWord:
      v.Kind = TBindValue::bkInteger;
      // Read as unsigned before it is widened, so 65535 does not become -1.
      v.Int = GetSlot<std::uint16_t>(Slot, Record);
      break;
    case ftInteger:
    case ftAutoInc:
      v.Kind = TBindValue::bkInteger;
      v.Int = GetSlot<std::int32_t>(Slot, Record);
      break;
    case ftLargeint:
      v.Kind = TBindValue::bkInteger;
      v.Int = GetSlot<std::int64_t>(Slot, Record);
      break;
    case ftBoolean:
      v.Kind = TBindValue::bkBoolean;
      v.Int = GetSlot<std::uint8_t>(Slot, Record) ? 1 : 0;
      break;
    case ftFloat:
      v.Kind = TBindValue::bkFloat;
      v.Float = GetSlot<double>(Slot, Record);
      break;
    case ftCurrency:
      v.Kind = TBindValue::bkCurrency;
      // This is the raw count of ten-thousandths: 12500 stands for 1.25.
      v.Int = GetSlot<std::int64_t>(Slot, Record);
      break;
    case ftBCD:
      v.Kind = TBindValue::bkBcd;
      v.Bcd = GetSlot<Bde::FMTBcd>(Slot, Record);
      break;
    case ftDate:
    case ftTime:
    case ftDateTime:
      // All three carry the same double; the kind alone tells BindValueText whether to write a
      // date, a time or both.
      v.Kind = Slot.DataType == ftDate   ? TBindValue::bkDate
               : Slot.DataType == ftTime ? TBindValue::bkTime
                                         : TBindValue::bkDateTime;
      v.Float = GetSlot<double>(Slot, Record);
      break;
    case ftBlob:
    case ftGraphic:
    case ftTypedBinary:
    case ftBytes:
    case ftVarBytes:
      v.Kind = TBindValue::bkBlob;
      v.Text = SlotString(Slot, Record);
      break;
    default:
      if (const std::string* engine = SlotEngineText(Slot, Record)) {
        // The whole text, where the slot holds it with '?' for what the code page lacks.
        v.Kind = TBindValue::bkEngineText;
        v.Text = *engine;
      } else {
        v.Kind = TBindValue::bkText;
        v.Text = SlotString(Slot, Record);
      }
      break;
  }
  return v;
}

// Whether a slot is unchanged between two records. The state bytes are compared first, so a null
// never equals a value, whatever bytes lie under it.
bool SameSlotValue(const TSlot& Slot, const TRecordBuffer& A, const TRecordBuffer& B) noexcept {
  if (A.Data[Slot.Offset] != B.Data[Slot.Offset]) return false;  // a replaced text assigned
  // Two nulls, or two values that both overflowed, count as the same, since neither has a value to
  // compare.
  if (GetSlotState(Slot, A) != ssValue) return true;
  if (Slot.StringIndex >= 0) return SlotString(Slot, A) == SlotString(Slot, B);
  const int size = ValueSize(Slot.DataType);
  // Bits are compared, not numbers: 0.0 and -0.0 differ, and a NaN equals itself when its bits are
  // the same.
  return std::memcmp(SlotBytes(Slot, A), SlotBytes(Slot, B), static_cast<std::size_t>(size)) == 0;
}

namespace {

// The tag before each kept value; text and blobs carry a 32-bit length, text its compare form
// after the tag.
enum TOriginalTag : char { otNull, otInteger, otFloat, otText, otIncomparable, otBlob };

// Values follow one another with no padding and so lie at any offset; memcpy here and in ReadBits
// avoids reading them through an unaligned pointer.
template <class T>
void AppendBits(std::string& Row, const T& Value) {
  char bytes[sizeof Value];
  std::memcpy(bytes, &Value, sizeof Value);
  Row.append(bytes, sizeof Value);
}

// Needs sizeof(T) bytes in Row from At on; the tag read before tells the caller which type lies
// there.
template <class T>
T ReadBits(const std::string& Row, std::size_t At) noexcept {
  T v;
  std::memcpy(&v, Row.data() + At, sizeof v);
  return v;
}

}  // namespace

// A row holds one entry for each column, in column order, because OriginalBindValue finds a column
// by counting entries. A null therefore still takes its tag.
void AppendOriginalNull(std::string& Row) {
  Row += otNull;
}

// Nine bytes: the tag and the 64-bit value, whose size OriginalBindValue relies on to step over
// it.
void AppendOriginalInteger(std::string& Row, std::int64_t Value) {
  Row += otInteger;
  AppendBits(Row, Value);
}

void AppendOriginalFloat(std::string& Row, double Value) {
  Row += otFloat;
  AppendBits(Row, Value);
}

// The tag, the compare form, a 32-bit length and the bytes: "ab" takes 1 + 1 + 4 + 2 = 8.
void AppendOriginalText(std::string& Row, std::string_view Text, TCompareForm Form) {
  // A length beyond 32 bits could not be written, so the column is kept as incomparable and the
  // later ones stay in their places.
  if (Text.size() > UINT32_MAX) return AppendOriginalIncomparable(Row);
  Row += otText;
  Row += static_cast<char>(Form);
  AppendBits(Row, static_cast<std::uint32_t>(Text.size()));
  Row.append(Text.data(), Text.size());
}

void AppendOriginalBlob(std::string& Row, std::string_view Bytes) {
  if (Bytes.size() > UINT32_MAX) return AppendOriginalIncomparable(Row);
  Row += otBlob;
  AppendBits(Row, static_cast<std::uint32_t>(Bytes.size()));
  Row.append(Bytes.data(), Bytes.size());
}

// Holds the column's place without a value; OriginalBindValue returns false for it.
void AppendOriginalIncomparable(std::string& Row) {
  Row += otIncomparable;
}

// Entries differ in size, so the row is walked from its start. With an integer and then the text
// "ab", column 1 is found by stepping from 1 over 8 bytes to the tag at 9; the form is at 10, the
// length at 11 and the text at 15. False means that there is no value to compare with.
bool OriginalBindValue(const std::string& Row, int Column, TBindValue& Value, TCompareForm* Form) {
  std::size_t at = 0;
  for (int c = 0;; ++c) {
    // The row has fewer entries than Column asks for; Value and Form are left as they were.
    if (at >= Row.size()) return false;
    const char tag = Row[at++];
    TCompareForm form = cfEquals;
    std::size_t size = 0;
    switch (tag) {
      case otInteger:
      case otFloat:
        size = 8;
        break;
      case otText:
        // The form is read for skipped columns too, because at must move past it to reach the
        // length.
        form = static_cast<TCompareForm>(Row[at++]);
        // The size takes in the four bytes of the length itself, which the reads below pass over
        // again.
        size = 4 + ReadBits<std::uint32_t>(Row, at);
        break;
      case otBlob:
        size = 4 + ReadBits<std::uint32_t>(Row, at);
        break;
      // A null or an incomparable entry is its tag alone, so nothing is added to step over it.
      default:
        break;
    }
    if (c < Column) {
      at += size;
      continue;
    }
    // Cleared so that nothing of the caller's previous value remains, also when the column turns
    // out to be incomparable.
    Value = TBindValue();
    if (Form) *Form = form;
    switch (tag) {
      case otNull:
        return true;
      case otInteger:
        Value.Kind = TBindValue::bkInteger;
        Value.Int = ReadBits<std::int64_t>(Row, at);
        return true;
      case otFloat:
        Value.Kind = TBindValue::bkFloat;
        Value.Float = ReadBits<double>(Row, at);
        return true;
      case otText:
        // The text was kept as given and not converted, so it goes back under the kind
        // SlotBindValue uses for an engine's own text.
        Value.Kind = TBindValue::bkEngineText;
        Value.Text.assign(Row, at + 4, size - 4);
        return true;
      case otBlob:
        Value.Kind = TBindValue::bkBlob;
        Value.Text.assign(Row, at + 4, size - 4);
        return true;
      default:
        return false;
    }
  }
}

// The value written as text. Null and an empty text both give an empty string, so a caller that
// must tell them apart has to look at Kind.
std::string BindValueText(const TBindValue& Value) {
  switch (Value.Kind) {
    case TBindValue::bkNull:
      return std::string();
    case TBindValue::bkInteger:
      return std::to_string(Value.Int);
    case TBindValue::bkBoolean:
      return Value.Int ? "true" : "false";
    case TBindValue::bkFloat:
      // Written with 17 digits, so that the text reads back as the same double.
      return DoubleText(Value.Float);
    case TBindValue::bkCurrency:
      return CurrencyText(Value.Int);
    case TBindValue::bkBcd: {
      char buf[Bde::MaxFMTBcdTextLength];
      const std::size_t n = Bde::FMTBCDToChars(Value.Bcd, buf);
      if (n == 0) DatabaseError("Invalid BCD value");
      return std::string(buf, n);
    }
    case TBindValue::bkDate:
      return FormatDateTime(Value.Float, ftDate);
    case TBindValue::bkTime:
      return FormatDateTime(Value.Float, ftTime);
    case TBindValue::bkDateTime:
      return FormatDateTime(Value.Float, ftDateTime);
    case TBindValue::bkText:
    case TBindValue::bkBlob:
    case TBindValue::bkEngineText:
      return Value.Text;
  }
  // Reached when Kind is none of the values listed above.
  return std::string();
}

}  // namespace Db::Engine
