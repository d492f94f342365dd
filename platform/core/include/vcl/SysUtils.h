// The SysUtils unit of the component framework: the exception family, the locale settings,
// text trimming, number and currency formatting, and the package loader's entry points.
#pragma once

#include <string>
#include <string_view>

#include "vcl/SysUtilsBase.h"
#include "vcl/System.h"
#include "vcl/Windows.h"

namespace Sysutils {

// Reads the locale settings of SysUtilsBase.h again from the process locale.
VCL_API void GetFormatSettings();

// A copy of the locale settings, for the overloads below that take them as a parameter: those
// never read the globals, so they suit other threads and fixed formats (such as text that must
// always use '.'). Default construction gives the US defaults.
struct VCL_API TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';  // '\0' writes no group separator
  AnsiString CurrencyString = "$";
  unsigned char CurrencyFormat = 0;  // outside 0..3 reads as 0
  unsigned char NegCurrFormat = 0;   // outside 0..15 reads as 0
  unsigned char CurrencyDecimals = 2;

  // The global settings as they stand now.
  static TFormatSettings Current();
  // Writes these settings into the globals.
  void MakeCurrent() const;
};

// What the C library's locale says about numbers and money (the fields of localeconv), with texts
// in the locale's codesets and any out-of-range number (such as CHAR_MAX) meaning "not given".
struct VCL_API TLocaleConventions {
  std::string NumericCodeset = "ANSI_X3.4-1968";
  std::string MonetaryCodeset = "ANSI_X3.4-1968";
  std::string DecimalPoint = ".";
  std::string ThousandsSep;
  std::string MonThousandsSep;
  std::string CurrencySymbol;
  std::string IntCurrSymbol;  // "EUR ", the fallback when CurrencySymbol has no 8-bit form
  int FracDigits = -1;
  int PCsPrecedes = -1;
  int PSepBySpace = -1;
  int NCsPrecedes = -1;
  int NSepBySpace = -1;
  int NSignPosn = -1;
};

// Text between the framework's 8-bit code page (Windows-1251) and UTF-8. Each character the
// other side has no form for, and each malformed UTF-8 sequence (its longest start that could
// have begun a character, or one byte), becomes '?'. The Try forms answer false when anything
// was replaced; Utf8ToAnsi with Out says what was. Text of plain ASCII is taken as it is.
enum TTextLoss {
  tlNone,              // every character converted
  tlMissingCharacter,  // a character the code page lacks became '?'
  tlNotUtf8            // a malformed sequence became '?' (other characters may be missing too)
};
VCL_API TTextLoss Utf8ToAnsi(std::string_view Text, std::string& Out);
VCL_API bool TryAnsiToUtf8(std::string_view Text, std::string& Out);
VCL_API bool TryUtf8ToAnsi(std::string_view Text, std::string& Out);
VCL_API std::string Utf8ToAnsi(std::string_view Text);
VCL_API std::string AnsiToUtf8(std::string_view Text);
// Whether every byte of Text is below 0x80, so that it reads the same in both.
VCL_API bool IsAsciiText(std::string_view Text) noexcept;

// Derives settings from locale conventions: texts converted to the 8-bit code page (Windows-1251),
// a separator that is not one byte there replaced (a space-like one by the no-break space 0xA0,
// others by the US default, never equal to the decimal separator), the currency layouts mapped
// onto CurrencyFormat and NegCurrFormat, and the US defaults wherever nothing usable is given.
VCL_API TFormatSettings FormatSettingsFromConventions(const TLocaleConventions& Conventions);

// Reads the settings of a named locale ("" is the user's environment: LC_ALL, LC_NUMERIC,
// LC_MONETARY, LANG) without touching the process's global locale. False when the locale cannot
// be loaded; Settings then holds the US defaults.
VCL_API bool GetLocaleFormatSettings(const char* LocaleName, TFormatSettings& Settings);

// Remove every character with code 0 to 32 from the ends (both, the start, the end).
VCL_API AnsiString Trim(const AnsiString& S);
VCL_API AnsiString TrimLeft(const AnsiString& S);
VCL_API AnsiString TrimRight(const AnsiString& S);

VCL_API AnsiString UpperCase(const AnsiString& S);
VCL_API AnsiString LowerCase(const AnsiString& S);
// Case-insensitive (ASCII) comparison: negative, zero or positive.
VCL_API int CompareText(const AnsiString& S1, const AnsiString& S2);
VCL_API bool SameText(const AnsiString& S1, const AnsiString& S2);

VCL_API AnsiString IntToStr(int Value);
VCL_API AnsiString IntToStr(std::int64_t Value);
// Strict: optional sign and decimal digits, surrounding blanks allowed; EConvertError otherwise.
VCL_API int StrToInt(const AnsiString& S);
VCL_API std::int64_t StrToInt64(const AnsiString& S);

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// Currency to text, exact over the whole range (no floating point), half away from zero.
//   CurrToStr(1234.5678)                    -> "1234.5678" (shortest, never scientific)
//   CurrToStrF(1234.5678, ffFixed, 2)       -> "1234.57"   (Digits 0..18 decimals)
//   CurrToStrF(1234.5678, ffNumber, 2)      -> "1,234.57"
//   CurrToStrF(-1234.5678, ffCurrency, 2)   -> "($1,234.57)" (CurrencyFormat / NegCurrFormat)
//   CurrToStrF(1234.5678, ffExponent, 2)    -> "1.2345678000000000E+03" (17 digits; Digits 0..4
//                                              is the minimum number of exponent digits)
// A value that rounds to zero is written without a sign.
VCL_API AnsiString CurrToStr(Currency Value);
VCL_API AnsiString CurrToStrF(Currency Value, TFloatFormat Format, int Digits);
// Format strings: up to three sections "positive;negative;zero" of 0 # . , E+ E- e+ e-, quoted
// text ('...' or "...") and literal characters. The section, and the '-' that a negative value
// gets when there is no negative section, follow the value before rounding. Any format text is
// accepted; none is read beyond its end.
//   FormatCurr("#,##0.00;(#,##0.00)", -1234.5678) -> "(1,234.57)"
//   FormatCurr("0.000E+00", 1234.5678)            -> "1.235E+03"
//   FormatCurr("0.00", -0.001)                    -> "-0.00"
VCL_API AnsiString FormatCurr(const AnsiString& Format, Currency Value);
// Strict reading: blanks, an optional sign, digits with an optional DecimalSeparator and more
// digits (either side of it may be empty, not both), blanks. More than four decimals round half
// away from zero. EConvertError quoting the text on anything else or outside the Currency range.
VCL_API Currency StrToCurr(const AnsiString& S);
VCL_API bool TryStrToCurr(const AnsiString& S, Currency& Value);

// Doubles: a double is taken as the shortest decimal that reads back as the same double (so
// 2.675 is 2.675 and rounds to 2.68), rounded half away from zero. FloatToStr is the general
// format with 15 significant digits ("1234.5", "1E20", "1E-6", "NAN", "INF", "-INF").
// FloatToStrF clamps Precision to 1..18, Digits as for Currency. FormatFloat takes the
// FormatCurr grammar on the value rounded to 15 significant digits.
VCL_API AnsiString FloatToStr(double Value);
VCL_API AnsiString FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits);
VCL_API AnsiString FormatFloat(const AnsiString& Format, double Value);
// Strict reading as for StrToCurr, with an optional exponent (E or e, sign, digits). A value too
// large for a double raises EConvertError; one too small for it reads as zero.
VCL_API double StrToFloat(const AnsiString& S);

// The same routines with explicit settings instead of the globals.
VCL_API AnsiString CurrToStr(Currency Value, const TFormatSettings& Settings);
VCL_API AnsiString CurrToStrF(Currency Value, TFloatFormat Format, int Digits,
                              const TFormatSettings& Settings);
VCL_API AnsiString FormatCurr(const AnsiString& Format, Currency Value,
                              const TFormatSettings& Settings);
VCL_API Currency StrToCurr(const AnsiString& S, const TFormatSettings& Settings);
VCL_API bool TryStrToCurr(const AnsiString& S, Currency& Value, const TFormatSettings& Settings);
VCL_API AnsiString FloatToStr(double Value, const TFormatSettings& Settings);
VCL_API AnsiString FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits,
                               const TFormatSettings& Settings);
VCL_API AnsiString FormatFloat(const AnsiString& Format, double Value,
                               const TFormatSettings& Settings);
VCL_API double StrToFloat(const AnsiString& S, const TFormatSettings& Settings);

// Packages: a package is a shared module whose PACKAGEINFO resource lists what it requires and
// contains, and which exports Initialize and Finalize.
enum TNameType { ntContainsUnit, ntRequiresPackage };
typedef void (*TPackageInfoProc)(const AnsiString& Name, TNameType NameType, unsigned char Flags,
                                 void* Param);

VCL_API HMODULE LoadPackage(const AnsiString& Name);
VCL_API void UnloadPackage(HMODULE Module);
VCL_API void GetPackageInfo(HMODULE Module, void* Param, int& Flags, TPackageInfoProc InfoProc);
VCL_API AnsiString GetPackageDescription(const char* ModuleName);

}  // namespace Sysutils

#if !defined(VCL_NO_IMPLICIT_NAMESPACE_USE)
using namespace Sysutils;
#endif
