// Currency and floating-point values to text: the TFloatFormat layouts and the format-string
// grammar of FormatCurr and FormatFloat. Every value is first turned into its decimal digits
// (exactly for Currency) and all rounding is done on those digits, half away from zero.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "vcl/Money.h"
#include "vcl/SysUtils.h"

namespace Sysutils {

namespace {

// |value| = 0.D1 D2 ... Dn x 10^Exponent, with neither a leading nor a trailing zero digit;
// no digits at all is zero (Exponent 0).
struct TDigits {
  bool Negative = false;
  std::string Digits;
  int Exponent = 0;

  bool IsZero() const { return Digits.empty(); }
  // The digit worth 10^power ('0' outside the significant digits).
  char At(long long power) const {
    const long long index = static_cast<long long>(Exponent) - 1 - power;
    return index >= 0 && index < static_cast<long long>(Digits.size())
               ? Digits[static_cast<std::size_t>(index)]
               : '0';
  }
  // Digits before the decimal point.
  int IntegerDigits() const { return IsZero() || Exponent < 0 ? 0 : Exponent; }
};

void Normalize(TDigits& d) {
  const std::size_t lead = d.Digits.find_first_not_of('0');
  if (lead == std::string::npos) {
    d.Digits.clear();
    d.Exponent = 0;
    return;
  }
  d.Digits.erase(0, lead);
  d.Exponent -= static_cast<int>(lead);
  d.Digits.erase(d.Digits.find_last_not_of('0') + 1);
}

// Keeps the first `keep` significant digits (none when keep <= 0), rounding half away from zero.
void RoundAt(TDigits& d, long long keep) {
  if (keep >= static_cast<long long>(d.Digits.size())) return;
  if (keep < 0) {
    d.Digits.clear();
    d.Exponent = 0;
    return;
  }
  const std::size_t n = static_cast<std::size_t>(keep);
  const bool up = d.Digits[n] >= '5';
  d.Digits.resize(n);
  if (up) {
    std::size_t i = n;
    while (i > 0 && d.Digits[i - 1] == '9') --i;
    if (i == 0) {
      d.Digits = "1";
      ++d.Exponent;
    } else {
      d.Digits.resize(i);
      ++d.Digits[i - 1];
    }
  }
  Normalize(d);
}

void RoundToDecimals(TDigits& d, long long decimals) {
  if (!d.IsZero()) RoundAt(d, d.Exponent + decimals);
}

TDigits DigitsOf(Currency value) {
  TDigits d;
  d.Negative = value.Val < 0;
  // Unsigned negation: the magnitude of the lowest value does not fit a signed 64-bit integer.
  const std::uint64_t magnitude = d.Negative ? 0 - static_cast<std::uint64_t>(value.Val)
                                             : static_cast<std::uint64_t>(value.Val);
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, magnitude);
  d.Digits.assign(buf, res.ptr);
  d.Exponent = static_cast<int>(d.Digits.size()) - 4;
  Normalize(d);
  return d;
}

// Reads the "d.ddde+xx" text of std::to_chars.
TDigits ParseScientific(const char* begin, const char* end) {
  TDigits d;
  const char* e = std::find(begin, end, 'e');
  for (const char* p = begin; p < e; ++p)
    if (*p != '.') d.Digits += *p;
  int exponent = 0;
  const char* expBegin = e + 1 < end && e[1] == '+' ? e + 2 : e + 1;
  std::from_chars(expBegin, end, exponent);
  d.Exponent = exponent + 1;
  Normalize(d);
  return d;
}

// A double stands for the shortest decimal that reads back as the same double (2.675, not the
// 2.67499999999999982236431605997495353221893310546875 it holds in binary), rounded half away
// from zero to `significant` digits. Requires a finite value.
TDigits DigitsOf(double value, int significant) {
  TDigits d;
  if (value == 0) return d;
  char buf[32];
  const auto res =
      std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
  d = ParseScientific(buf, res.ptr);
  RoundAt(d, significant);
  d.Negative = value < 0;
  return d;
}

int Clamp(int v, int lo, int hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// The integer part, at least minDigits long, with a group separator every three digits when
// group is not '\0'.
void AppendInteger(std::string& out, const TDigits& d, int minDigits, char group) {
  const int count = std::max(d.IntegerDigits(), minDigits);
  for (int k = count - 1; k >= 0; --k) {
    out += d.At(k);
    if (group && k > 0 && k % 3 == 0) out += group;
  }
}

void AppendFraction(std::string& out, const TDigits& d, int decimals, char separator) {
  if (decimals <= 0) return;
  out += separator;
  for (int k = 1; k <= decimals; ++k) out += d.At(-k);
}

void AppendExponent(std::string& out, char letter, int exponent, bool alwaysSign, int minDigits) {
  out += letter;
  if (exponent < 0)
    out += '-';
  else if (alwaysSign)
    out += '+';
  char buf[16];
  const auto res = std::to_chars(buf, buf + sizeof buf, exponent < 0 ? -exponent : exponent);
  const int len = static_cast<int>(res.ptr - buf);
  if (len < minDigits) out.append(static_cast<std::size_t>(minDigits - len), '0');
  out.append(buf, res.ptr);
}

// The shortest text of the digits, in scientific notation when the point lies more than
// `precision` digits to the right of the first digit or the value is below 0.00001
// (precision 0: never scientific).
std::string GeneralText(const TDigits& d, int precision, int expDigits, const TFormatSettings& s) {
  if (d.IsZero()) return "0";
  std::string out = d.Negative ? "-" : "";
  if (precision > 0 && (d.Exponent > precision || d.Exponent < -4)) {
    out += d.Digits[0];
    if (d.Digits.size() > 1) {
      out += s.DecimalSeparator;
      out.append(d.Digits, 1, std::string::npos);
    }
    AppendExponent(out, 'E', d.Exponent - 1, false, expDigits);
    return out;
  }
  AppendInteger(out, d, 1, 0);
  AppendFraction(out, d, static_cast<int>(d.Digits.size()) - d.Exponent, s.DecimalSeparator);
  return out;
}

// d.ddd...E+xx with `precision` significant digits.
std::string ExponentText(TDigits d, int precision, int expDigits, const TFormatSettings& s) {
  RoundAt(d, precision);
  std::string out = d.Negative && !d.IsZero() ? "-" : "";
  const int power = d.IsZero() ? 0 : d.Exponent - 1;
  out += d.IsZero() ? '0' : d.Digits[0];
  if (precision > 1) {
    out += s.DecimalSeparator;
    for (int k = 1; k < precision; ++k) out += d.At(power - k);
  }
  AppendExponent(out, 'E', power, true, expDigits);
  return out;
}

// The number text (already grouped, without sign) wrapped by the currency layouts.
std::string CurrencyText(const std::string& number, bool negative, const TFormatSettings& s) {
  static const char* const positive[4] = {"$1", "1$", "$ 1", "1 $"};
  static const char* const negatives[16] = {"($1)", "-$1",  "$-1",   "$1-",  "(1$)", "-1$",
                                            "1-$",  "1$-",  "-1 $",  "-$ 1", "1 $-", "$ 1-",
                                            "$ -1", "1- $", "($ 1)", "(1 $)"};
  const char* layout = negative ? negatives[s.NegCurrFormat < 16 ? s.NegCurrFormat : 0]
                                : positive[s.CurrencyFormat < 4 ? s.CurrencyFormat : 0];
  std::string out;
  for (const char* p = layout; *p; ++p) {
    if (*p == '$')
      out += s.CurrencyString.str();
    else if (*p == '1')
      out += number;
    else
      out += *p;
  }
  return out;
}

// ffFixed, ffNumber and ffCurrency: exactly `decimals` decimals.
std::string FixedText(TDigits d, TFloatFormat format, int decimals, const TFormatSettings& s) {
  RoundToDecimals(d, decimals);
  std::string number;
  AppendInteger(number, d, 1, format == ffFixed ? '\0' : s.ThousandSeparator);
  AppendFraction(number, d, decimals, s.DecimalSeparator);
  const bool negative = d.Negative && !d.IsZero();
  if (format == ffCurrency) return CurrencyText(number, negative, s);
  return negative ? "-" + number : number;
}

// The format-string grammar. A section is the part of the format between semicolons.
struct TSection {
  std::size_t Begin = 0, End = 0;
  bool Empty() const { return Begin == End; }
};

bool IsQuote(char c) {
  return c == '"' || c == '\'';
}

// Position just after the quoted text that opens at `at`; the end when it is never closed.
std::size_t SkipQuoted(const std::string& f, std::size_t at, std::size_t end) {
  const char quote = f[at];
  std::size_t i = at + 1;
  while (i < end && f[i] != quote) ++i;
  return i < end ? i + 1 : end;
}

// E+ E- e+ e- at `at`: true with the position after its '0's and their count (at most 4).
bool ScanExponent(const std::string& f, std::size_t at, std::size_t end, std::size_t& next,
                  int& digits) {
  if ((f[at] != 'E' && f[at] != 'e') || at + 1 >= end || (f[at + 1] != '+' && f[at + 1] != '-'))
    return false;
  std::size_t i = at + 2;
  int zeros = 0;
  while (i < end && f[i] == '0') {
    ++i;
    ++zeros;
  }
  next = i;
  digits = std::min(zeros, 4);
  return true;
}

int SplitSections(const std::string& f, TSection (&sections)[3]) {
  int count = 0;
  std::size_t begin = 0, i = 0;
  while (i < f.size() && count < 2) {
    if (IsQuote(f[i])) {
      i = SkipQuoted(f, i, f.size());
    } else if (f[i] == ';') {
      sections[count++] = {begin, i};
      begin = ++i;
    } else {
      ++i;
    }
  }
  // The last section runs to the next semicolon; anything after a third one is ignored.
  i = begin;
  while (i < f.size() && f[i] != ';') i = IsQuote(f[i]) ? SkipQuoted(f, i, f.size()) : i + 1;
  sections[count++] = {begin, i};
  return count;
}

struct TLayout {
  int IntPlaces = 0;   // digit placeholders before the point
  int IntForced = 0;   // of those, from the first '0' on
  int FracPlaces = 0;  // digit placeholders after the point
  int FracForced = 0;  // up to the last '0' after the point
  bool Grouping = false;
  bool Scientific = false;
};

TLayout ScanSection(const std::string& f, TSection sec) {
  TLayout l;
  bool point = false;
  int firstZero = -1;
  for (std::size_t i = sec.Begin; i < sec.End;) {
    const char c = f[i];
    if (IsQuote(c)) {
      i = SkipQuoted(f, i, sec.End);
      continue;
    }
    std::size_t next;
    int digits;
    if (ScanExponent(f, i, sec.End, next, digits)) {
      l.Scientific = true;  // what follows the exponent is plain text
      break;
    }
    if (c == '0' || c == '#') {
      if (point) {
        ++l.FracPlaces;
        if (c == '0') l.FracForced = l.FracPlaces;
      } else {
        if (c == '0' && firstZero < 0) firstZero = l.IntPlaces;
        ++l.IntPlaces;
      }
    } else if (c == '.') {
      point = true;
    } else if (c == ',' && !point) {
      l.Grouping = true;
    }
    ++i;
  }
  l.IntForced = firstZero < 0 ? 0 : l.IntPlaces - firstZero;
  return l;
}

// Writes |d| (the caller has chosen the section and the sign) as the section lays it out.
std::string RenderSection(const std::string& f, TSection sec, TDigits d, bool minus,
                          const TFormatSettings& s) {
  const TLayout l = ScanSection(f, sec);
  int power = 0;
  if (l.Scientific) {
    RoundAt(d, std::max(l.IntPlaces + l.FracPlaces, 1));
    if (!d.IsZero()) {
      power = d.Exponent - l.IntPlaces;
      d.Exponent = l.IntPlaces;
    }
  } else {
    RoundToDecimals(d, l.FracPlaces);
  }
  int fracLen = l.FracPlaces;
  while (fracLen > l.FracForced && d.At(-fracLen) == '0') --fracLen;
  const int intDigits = d.IntegerDigits();
  const char group = l.Grouping && !l.Scientific ? s.ThousandSeparator : '\0';

  std::string out = minus ? "-" : "";
  auto emitInteger = [&](int k) {
    if (k < intDigits)
      out += d.At(k);
    else if (k < l.IntForced)
      out += '0';
    else
      return;
    if (group && k > 0 && k % 3 == 0) out += group;
  };

  bool point = false, exponentDone = false;
  int intOrdinal = 0, fracOrdinal = 0;
  for (std::size_t i = sec.Begin; i < sec.End;) {
    const char c = f[i];
    if (IsQuote(c)) {
      std::size_t close = i + 1;
      while (close < sec.End && f[close] != c) ++close;
      out.append(f, i + 1, close - i - 1);
      i = close < sec.End ? close + 1 : sec.End;
      continue;
    }
    if (exponentDone) {
      out += c;
      ++i;
      continue;
    }
    std::size_t next;
    int digits;
    if (ScanExponent(f, i, sec.End, next, digits)) {
      AppendExponent(out, c, power, f[i + 1] == '+', std::max(digits, 1));
      exponentDone = true;
      i = next;
      continue;
    }
    if (c == '0' || c == '#') {
      if (!point) {
        // Integer digits beyond the placeholders all go where the first one stands.
        if (intOrdinal == 0)
          for (int k = intDigits - 1; k >= l.IntPlaces; --k) emitInteger(k);
        emitInteger(l.IntPlaces - 1 - intOrdinal);
        ++intOrdinal;
      } else if (++fracOrdinal <= fracLen) {
        out += d.At(-fracOrdinal);
      }
    } else if (c == '.') {
      if (!point) {
        point = true;
        if (l.IntPlaces == 0)
          for (int k = intDigits - 1; k >= 0; --k) emitInteger(k);
        if (fracLen > 0) out += s.DecimalSeparator;
      }
    } else if (c != ',') {
      out += c;
    }
    ++i;
  }
  return out;
}

template <class General>
std::string FormatDigits(const std::string& f, const TDigits& d, const TFormatSettings& s,
                         General general) {
  if (f.empty()) return general();
  // Keeps every placeholder count and digit position well inside int.
  if (f.size() > 0x3fffffff) throw EConvertError("Format string too long");
  TSection sections[3];
  const int count = SplitSections(f, sections);
  // The section follows the value as given, before any rounding.
  int chosen = 0;
  bool minus = false;
  if (d.Negative && !d.IsZero()) {
    if (count >= 2 && !sections[1].Empty())
      chosen = 1;
    else
      minus = true;
  } else if (d.IsZero() && count >= 3 && !sections[2].Empty()) {
    chosen = 2;
  }
  if (sections[chosen].Empty()) return general();
  return RenderSection(f, sections[chosen], d, minus, s);
}

AnsiString NonFiniteText(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

// The general format needs only the decimal separator, so the forms that read the globals pass
// that alone instead of a copy of every setting.
AnsiString GeneralCurrText(Currency Value, char Separator) {
  char Text[System::Money::MaxText];
  const char* End = System::Money::Write(Text, Value.Val, Separator);
  return AnsiString(Text, static_cast<int>(End - Text));
}

}  // namespace

AnsiString CurrToStr(Currency Value, const TFormatSettings& Settings) {
  return GeneralCurrText(Value, Settings.DecimalSeparator);
}

AnsiString CurrToStrF(Currency Value, TFloatFormat Format, int Digits,
                      const TFormatSettings& Settings) {
  switch (Format) {
    case ffExponent:
      return ExponentText(DigitsOf(Value), 17, Clamp(Digits, 0, 4), Settings);
    case ffFixed:
    case ffNumber:
    case ffCurrency:
      return FixedText(DigitsOf(Value), Format, Clamp(Digits, 0, 18), Settings);
    case ffGeneral:
    default:
      return CurrToStr(Value, Settings);
  }
}

AnsiString FormatCurr(const AnsiString& Format, Currency Value, const TFormatSettings& Settings) {
  return FormatDigits(Format.str(), DigitsOf(Value), Settings,
                      [&] { return CurrToStr(Value, Settings).str(); });
}

AnsiString FloatToStr(double Value, const TFormatSettings& Settings) {
  return FloatToStrF(Value, ffGeneral, 15, 0, Settings);
}

AnsiString FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits,
                       const TFormatSettings& Settings) {
  if (!std::isfinite(Value)) return NonFiniteText(Value);
  Precision = Clamp(Precision, 1, 18);
  const TDigits d = DigitsOf(Value, Precision);
  switch (Format) {
    case ffExponent:
      return ExponentText(d, Precision, Clamp(Digits, 0, 4), Settings);
    case ffFixed:
    case ffNumber:
      // More integer digits than the precision can show: the general layout, in scientific.
      if (d.Exponent > Precision) return GeneralText(d, Precision, 0, Settings);
      return FixedText(d, Format, Clamp(Digits, 0, 18), Settings);
    case ffCurrency:
      return FixedText(d, Format, Clamp(Digits, 0, 18), Settings);
    case ffGeneral:
    default:
      return GeneralText(d, Precision, Clamp(Digits, 0, 4), Settings);
  }
}

AnsiString FormatFloat(const AnsiString& Format, double Value, const TFormatSettings& Settings) {
  if (!std::isfinite(Value)) return NonFiniteText(Value);
  return FormatDigits(Format.str(), DigitsOf(Value, 15), Settings,
                      [&] { return FloatToStr(Value, Settings).str(); });
}

AnsiString CurrToStr(Currency Value) {
  return GeneralCurrText(Value, DecimalSeparator);
}

AnsiString CurrToStrF(Currency Value, TFloatFormat Format, int Digits) {
  switch (Format) {
    case ffExponent:
    case ffFixed:
    case ffNumber:
    case ffCurrency:
      return CurrToStrF(Value, Format, Digits, TFormatSettings::Current());
    case ffGeneral:
    default:
      return GeneralCurrText(Value, DecimalSeparator);
  }
}

AnsiString FormatCurr(const AnsiString& Format, Currency Value) {
  return FormatCurr(Format, Value, TFormatSettings::Current());
}

AnsiString FloatToStr(double Value) {
  return FloatToStr(Value, TFormatSettings::Current());
}

AnsiString FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits) {
  return FloatToStrF(Value, Format, Precision, Digits, TFormatSettings::Current());
}

AnsiString FormatFloat(const AnsiString& Format, double Value) {
  return FormatFloat(Format, Value, TFormatSettings::Current());
}

}  // namespace Sysutils
