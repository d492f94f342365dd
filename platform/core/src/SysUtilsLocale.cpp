// The locale settings of SysUtils: US defaults, replaced when the library starts by what the
// user's environment locale says, read through a private locale object so that the process's
// global C locale is never changed. On Windows they come from the user locale (WindowsLocale.cpp).
#if defined(_WIN32)
#include "WindowsLocale.h"
#else
#include <langinfo.h>
#include <locale.h>
#endif

#include <cstdint>

#include "Iconv.h"
#include "vcl/SysUtils.h"

namespace Sysutils {

char DecimalSeparator = '.';
char ThousandSeparator = ',';
AnsiString CurrencyString = "$";
unsigned char CurrencyFormat = 0;
unsigned char NegCurrFormat = 0;
unsigned char CurrencyDecimals = 2;

namespace {

// The single-byte code page of the framework's texts.
constexpr const char* kCodePage = "CP1251";
constexpr char kNoBreakSpace = '\xa0';

using Vclcore::TIconv;

const char* CodesetOrAscii(const std::string& codeset) {
  return codeset.empty() ? "ANSI_X3.4-1968" : codeset.c_str();
}

bool ToCodePage(const std::string& text, const std::string& codeset, std::string& out) {
  return TIconv(kCodePage, CodesetOrAscii(codeset)).Convert(text, out);
}

// Unicode space separators (general category Zs) other than the plain space.
bool IsSpaceLike(std::uint32_t cp) {
  return cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// One 8-bit character for a separator text; 0 when the locale gives none that fits.
char SeparatorChar(const std::string& text, const std::string& codeset) {
  if (text.empty()) return 0;
  std::string out;
  if (ToCodePage(text, codeset, out) && out.size() == 1) return out[0];
  // Groups set apart by a thin or narrow space read best with the code page's no-break space.
  std::string wide;
  if (TIconv("UTF-32LE", CodesetOrAscii(codeset)).Convert(text, wide) && wide.size() == 4) {
    const auto b = [&](int i) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(wide[i]));
    };
    if (IsSpaceLike(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24)) return kNoBreakSpace;
  }
  return 0;
}

AnsiString TrimmedAscii(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c > ' ' && c < 127) out += c;
  return AnsiString(std::move(out));
}

unsigned char PositiveLayout(int csPrecedes, int sepBySpace) {
  if (csPrecedes != 0 && csPrecedes != 1) return 0;
  const bool space = sepBySpace == 1 || sepBySpace == 2;
  return static_cast<unsigned char>(csPrecedes ? (space ? 2 : 0) : (space ? 3 : 1));
}

// The sixteen negative layouts indexed by sign position (0 parentheses, 1 sign first, 2 sign
// last, 3 sign just before the symbol, 4 sign just after it), symbol first or last, and a space
// between symbol and number or not. Where the framework has no layout with exactly the locale's
// spacing, the nearest one that keeps the order of sign, number and symbol is taken.
unsigned char NegativeLayout(int csPrecedes, int sepBySpace, int signPosn) {
  static const unsigned char table[5][2][2] = {
      // {symbol last: no space, space}, {symbol first: no space, space}
      {{4, 15}, {0, 14}},   // (1$) (1 $)   ($1) ($ 1)
      {{5, 8}, {1, 9}},     // -1$ -1 $     -$1 -$ 1
      {{7, 10}, {3, 11}},   // 1$- 1 $-     $1- $ 1-
      {{6, 13}, {1, 9}},    // 1-$ 1- $     -$1 -$ 1
      {{7, 10}, {2, 12}}};  // 1$- 1 $-     $-1 $ -1
  if (csPrecedes != 0 && csPrecedes != 1) return 0;
  if (signPosn < 0 || signPosn > 4) signPosn = 1;  // unspecified: the sign comes first
  const bool space = sepBySpace == 1 || sepBySpace == 2;
  return table[signPosn][csPrecedes][space ? 1 : 0];
}

#if !defined(_WIN32)
// The locale's text for an item, or "" when the item is absent.
std::string Item(locale_t loc, nl_item item) {
  const char* s = nl_langinfo_l(item, loc);
  return s ? std::string(s) : std::string();
}

// A numeric item: the first byte as a signed number (glibc reports "not given" as -1 or CHAR_MAX).
int NumberItem(locale_t loc, nl_item item) {
  const char* s = nl_langinfo_l(item, loc);
  return s ? static_cast<signed char>(s[0]) : -1;
}

TLocaleConventions ReadConventions(locale_t loc) {
  TLocaleConventions c;
  const std::string ctype = Item(loc, CODESET);
  c.NumericCodeset = Item(loc, _NL_NUMERIC_CODESET);
  if (c.NumericCodeset.empty()) c.NumericCodeset = ctype;
  c.MonetaryCodeset = Item(loc, _NL_MONETARY_CODESET);
  if (c.MonetaryCodeset.empty()) c.MonetaryCodeset = ctype;
  c.DecimalPoint = Item(loc, RADIXCHAR);
  c.ThousandsSep = Item(loc, THOUSEP);
  c.MonThousandsSep = Item(loc, MON_THOUSANDS_SEP);
  c.CurrencySymbol = Item(loc, CURRENCY_SYMBOL);
  c.IntCurrSymbol = Item(loc, INT_CURR_SYMBOL);
  c.FracDigits = NumberItem(loc, FRAC_DIGITS);
  c.PCsPrecedes = NumberItem(loc, P_CS_PRECEDES);
  c.PSepBySpace = NumberItem(loc, P_SEP_BY_SPACE);
  c.NCsPrecedes = NumberItem(loc, N_CS_PRECEDES);
  c.NSepBySpace = NumberItem(loc, N_SEP_BY_SPACE);
  c.NSignPosn = NumberItem(loc, N_SIGN_POSN);
  return c;
}
#endif

}  // namespace

TFormatSettings TFormatSettings::Current() {
  TFormatSettings s;
  s.DecimalSeparator = Sysutils::DecimalSeparator;
  s.ThousandSeparator = Sysutils::ThousandSeparator;
  s.CurrencyString = Sysutils::CurrencyString;
  s.CurrencyFormat = Sysutils::CurrencyFormat;
  s.NegCurrFormat = Sysutils::NegCurrFormat;
  s.CurrencyDecimals = Sysutils::CurrencyDecimals;
  return s;
}

void TFormatSettings::MakeCurrent() const {
  Sysutils::DecimalSeparator = DecimalSeparator;
  Sysutils::ThousandSeparator = ThousandSeparator;
  Sysutils::CurrencyString = CurrencyString;
  Sysutils::CurrencyFormat = CurrencyFormat;
  Sysutils::NegCurrFormat = NegCurrFormat;
  Sysutils::CurrencyDecimals = CurrencyDecimals;
}

TFormatSettings FormatSettingsFromConventions(const TLocaleConventions& c) {
  TFormatSettings s;
  if (char d = SeparatorChar(c.DecimalPoint, c.NumericCodeset)) s.DecimalSeparator = d;

  char t = SeparatorChar(c.ThousandsSep, c.NumericCodeset);
  if (!t) t = SeparatorChar(c.MonThousandsSep, c.MonetaryCodeset);
  if (!t || t == s.DecimalSeparator) t = 0;
  // A group separator equal to the decimal point would make every grouped number ambiguous.
  if (!t) t = s.DecimalSeparator == ',' ? '.' : ',';
  s.ThousandSeparator = t;

  std::string symbol;
  if (!c.CurrencySymbol.empty() && ToCodePage(c.CurrencySymbol, c.MonetaryCodeset, symbol) &&
      !symbol.empty())
    s.CurrencyString = AnsiString(std::move(symbol));
  else if (!c.CurrencySymbol.empty() && !TrimmedAscii(c.IntCurrSymbol).IsEmpty())
    s.CurrencyString = TrimmedAscii(c.IntCurrSymbol);

  if (c.FracDigits >= 0 && c.FracDigits <= 9)
    s.CurrencyDecimals = static_cast<unsigned char>(c.FracDigits);
  s.CurrencyFormat = PositiveLayout(c.PCsPrecedes, c.PSepBySpace);
  s.NegCurrFormat = NegativeLayout(c.NCsPrecedes, c.NSepBySpace, c.NSignPosn);
  return s;
}

#if defined(_WIN32)
bool GetLocaleFormatSettings(const char* LocaleName, TFormatSettings& Settings) {
  Settings = TFormatSettings();
  Vclcore::TWindowsLocale w;
  if (!Vclcore::ReadWindowsLocale(LocaleName, w)) return false;
  TFormatSettings s;
  const std::string utf8 = "UTF-8";
  if (char d = SeparatorChar(w.DecimalSeparator, utf8)) s.DecimalSeparator = d;
  char t = SeparatorChar(w.ThousandSeparator, utf8);
  // A group separator equal to the decimal point would make every grouped number ambiguous.
  if (!t || t == s.DecimalSeparator) t = s.DecimalSeparator == ',' ? '.' : ',';
  s.ThousandSeparator = t;
  std::string symbol;
  if (!w.CurrencyString.empty() && ToCodePage(w.CurrencyString, utf8, symbol) && !symbol.empty())
    s.CurrencyString = AnsiString(std::move(symbol));
  else if (!w.CurrencyString.empty() && !TrimmedAscii(w.IntlSymbol).IsEmpty())
    s.CurrencyString = TrimmedAscii(w.IntlSymbol);
  // Windows numbers the layouts as the framework does.
  if (w.CurrencyDigits >= 0 && w.CurrencyDigits <= 9)
    s.CurrencyDecimals = static_cast<unsigned char>(w.CurrencyDigits);
  if (w.CurrencyFormat >= 0 && w.CurrencyFormat <= 3)
    s.CurrencyFormat = static_cast<unsigned char>(w.CurrencyFormat);
  if (w.NegCurrFormat >= 0 && w.NegCurrFormat <= 15)
    s.NegCurrFormat = static_cast<unsigned char>(w.NegCurrFormat);
  Settings = s;
  return true;
}
#else
bool GetLocaleFormatSettings(const char* LocaleName, TFormatSettings& Settings) {
  Settings = TFormatSettings();
  const char* name = LocaleName ? LocaleName : "";
  // A broken LC_MESSAGES or LC_TIME in the environment must not cost us the numeric settings.
  locale_t loc = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
  if (!loc)
    loc = newlocale(LC_CTYPE_MASK | LC_NUMERIC_MASK | LC_MONETARY_MASK, name,
                    static_cast<locale_t>(0));
  if (!loc) return false;
  try {
    Settings = FormatSettingsFromConventions(ReadConventions(loc));
  } catch (...) {
    freelocale(loc);
    throw;
  }
  freelocale(loc);
  return true;
}

#endif

void GetFormatSettings() {
  TFormatSettings s;
  GetLocaleFormatSettings("", s);
  s.MakeCurrent();
}

namespace {

// Library start-up: the definitions above are initialised first, being earlier in this unit.
const bool kFormatSettingsRead = [] {
  try {
    GetFormatSettings();
  } catch (...) {
    // Out of memory while starting: the US defaults stay.
  }
  return true;
}();

}  // namespace

}  // namespace Sysutils
