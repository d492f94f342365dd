// Text to Currency and to double: a strict grammar with the decimal separator of the settings,
// exact for Currency (integer arithmetic only) and independent of the process's C locale.
#include <locale.h>
#include <stdlib.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <string>

#include "vcl/Money.h"
#include "vcl/SysUtils.h"

namespace Sysutils {

namespace {

using System::Money::IsBlank;
using System::Money::IsDigit;

// The pieces of "  -12.345E+6  "; the digit runs are positions in the text.
struct TNumberText {
  // True only for a leading '-'; a leading '+' is consumed and leaves it false.
  bool Negative = false;
  std::size_t IntBegin = 0, IntEnd = 0;
  std::size_t FracBegin = 0, FracEnd = 0;
  bool HasExponent = false;
  std::size_t ExpBegin = 0, ExpEnd = 0;  // sign included
};

// The offsets stored in n count from the start of the untrimmed text. For "  -12.345E+6  " the
// integer run is 3 to 5, the fraction 6 to 9 and the exponent 10 to 12, each end being one past
// the last character. On false, n may be partly filled and must not be used.
bool SplitNumber(const std::string& s, char separator, bool allowExponent, TNumberText& n) {
  std::size_t p = 0, end = s.size();
  while (p < end && IsBlank(s[p])) ++p;
  while (end > p && IsBlank(s[end - 1])) --end;
  if (p < end && (s[p] == '-' || s[p] == '+')) n.Negative = s[p++] == '-';
  n.IntBegin = p;
  while (p < end && IsDigit(s[p])) ++p;
  // Without a separator the fraction stays an empty run here, so a caller can append it
  // unconditionally.
  n.IntEnd = n.FracBegin = n.FracEnd = p;
  if (p < end && s[p] == separator) {
    n.FracBegin = ++p;
    while (p < end && IsDigit(s[p])) ++p;
    n.FracEnd = p;
  }
  // One side may be empty, so "5." and ".5" pass, but a lone sign, a lone separator or blank text
  // has no digit on either side and fails.
  if (n.IntBegin == n.IntEnd && n.FracBegin == n.FracEnd) return false;
  if (allowExponent && p < end && (s[p] == 'E' || s[p] == 'e')) {
    n.HasExponent = true;
    n.ExpBegin = ++p;
    if (p < end && (s[p] == '-' || s[p] == '+')) ++p;
    const std::size_t digits = p;
    while (p < end && IsDigit(s[p])) ++p;
    // "1E" and "1E+" end up here: once the letter is taken, at least one digit must follow.
    if (p == digits) return false;
    n.ExpEnd = p;
  }
  // Anything left over, such as a second separator, an inner blank or an exponent that was not
  // allowed, makes the whole text invalid.
  return p == end;
}

[[noreturn]] void RaiseNotFloat(const AnsiString& S) {
  throw EConvertError("'" + S + "' is not a valid floating point value");
}

#if defined(_WIN32)
typedef _locale_t locale_t;
locale_t ClassicNumericLocale() {
  static const locale_t loc = _create_locale(LC_NUMERIC, "C");
  return loc;
}
double strtod_l(const char* Text, char** End, locale_t Locale) {
  return _strtod_l(Text, End, Locale);
}
#else
locale_t ClassicNumericLocale() {
  // Created once, on the first call, and kept for the life of the process, so callers must not
  // free it.
  static const locale_t loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  return loc;
}
#endif

}  // namespace

// Reports failure by returning false and then leaves Value as it was; StrToCurr turns the same
// failure into EConvertError.
bool TryStrToCurr(const AnsiString& S, Currency& Value, const TFormatSettings& Settings) {
  const char* p = S.data();
  const char* end = p + S.str().size();
  while (p < end && IsBlank(*p)) ++p;
  while (end > p && IsBlank(end[-1])) --end;
  const System::Money::Reading r = System::Money::Read(p, end, 4, Settings.DecimalSeparator);
  // The reader may succeed on a leading part of the text, so it must also have stopped exactly at
  // the trimmed end.
  if (r.Status != System::Money::ReadStatus::Ok || r.End != end) return false;
  Value = Currency::FromRaw(r.Raw);
  return true;
}

Currency StrToCurr(const AnsiString& S, const TFormatSettings& Settings) {
  Currency value;
  if (!TryStrToCurr(S, value, Settings)) RaiseNotFloat(S);
  return value;
}

double StrToFloat(const AnsiString& S, const TFormatSettings& Settings) {
  const std::string& s = S.str();
  TNumberText n;
  if (!SplitNumber(s, Settings.DecimalSeparator, true, n)) RaiseNotFloat(S);
  // Rebuilt in the C library's own notation, so the separator setting never reaches strtod.
  std::string text = n.Negative ? "-" : "";
  text.append(s, n.IntBegin, n.IntEnd - n.IntBegin);
  // ".5" is rebuilt as "0.5", and "12" as "12.", which strtod reads as plain 12.
  if (n.IntBegin == n.IntEnd) text += '0';
  text += '.';
  text.append(s, n.FracBegin, n.FracEnd - n.FracBegin);
  if (n.HasExponent) {
    text += 'e';
    text.append(s, n.ExpBegin, n.ExpEnd - n.ExpBegin);
  }
  const locale_t loc = ClassicNumericLocale();
  if (!loc) throw EOutOfMemory("Out of memory");
  char* end = nullptr;
  // strtod sets errno only on an error, so a stale ERANGE from an earlier call has to be cleared
  // first.
  errno = 0;
  const double value = strtod_l(text.c_str(), &end, loc);
  // ERANGE is also set on underflow; the test for infinity lets a result that is tiny or zero
  // through and rejects only overflow, such as "1E999".
  if (end != text.c_str() + text.size() || (errno == ERANGE && std::isinf(value))) RaiseNotFloat(S);
  return value;
}

bool TryStrToCurr(const AnsiString& S, Currency& Value) {
  return TryStrToCurr(S, Value, TFormatSettings::Current());
}

Currency StrToCurr(const AnsiString& S) {
  return StrToCurr(S, TFormatSettings::Current());
}

double StrToFloat(const AnsiString& S) {
  return StrToFloat(S, TFormatSettings::Current());
}

}  // namespace Sysutils
