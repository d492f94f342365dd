// The SysUtils unit of the component framework: the exception family, the locale settings,
// text trimming, number and currency formatting, and the package loader's entry points.
#pragma once

#include <exception>

#include "vcl/System.h"
#include "vcl/Windows.h"

namespace Sysutils {

// Every error the framework and its packages raise. Message holds 8-bit text in the process
// code page; what() returns the same bytes.
class Exception : public std::exception {
 public:
  explicit Exception(const AnsiString& Msg) : Message(Msg) {}
  const char* what() const noexcept override { return Message.c_str(); }

  AnsiString Message;
};

#define VCL_DECLARE_EXCEPTION(Name, Base) \
  class Name : public Base {              \
    using inherited = Base;               \
                                          \
   public:                                \
    using inherited::inherited;           \
  }

VCL_DECLARE_EXCEPTION(EConvertError, Exception);
VCL_DECLARE_EXCEPTION(EIntError, Exception);
VCL_DECLARE_EXCEPTION(EDivByZero, EIntError);
VCL_DECLARE_EXCEPTION(EIntOverflow, EIntError);
VCL_DECLARE_EXCEPTION(ERangeError, EIntError);
VCL_DECLARE_EXCEPTION(EMathError, Exception);
VCL_DECLARE_EXCEPTION(EInvalidOp, EMathError);
VCL_DECLARE_EXCEPTION(EZeroDivide, EMathError);
VCL_DECLARE_EXCEPTION(EOverflow, EMathError);
VCL_DECLARE_EXCEPTION(EPackageError, Exception);
VCL_DECLARE_EXCEPTION(EOutOfMemory, Exception);

// Locale settings. They are filled from the process locale (LC_NUMERIC, LC_MONETARY) when the
// library starts, fall back to the US defaults where the locale gives nothing, may be written by
// the application at any time and are read anew by every routine that uses them.
extern char DecimalSeparator;           // '.'
extern char ThousandSeparator;          // ','
extern AnsiString CurrencyString;       // "$", 8-bit code page
extern unsigned char CurrencyFormat;    // 0: $1, 1: 1$, 2: $ 1, 3: 1 $
extern unsigned char NegCurrFormat;     // 0..15, the framework's negative layouts
extern unsigned char CurrencyDecimals;  // 2

// Reads the settings above again from the process locale.
void GetFormatSettings();

// Remove every character with code 0 to 32 from the ends (both, the start, the end).
AnsiString Trim(const AnsiString& S);
AnsiString TrimLeft(const AnsiString& S);
AnsiString TrimRight(const AnsiString& S);

AnsiString UpperCase(const AnsiString& S);
AnsiString LowerCase(const AnsiString& S);
// Case-insensitive (ASCII) comparison: negative, zero or positive.
int CompareText(const AnsiString& S1, const AnsiString& S2);
bool SameText(const AnsiString& S1, const AnsiString& S2);

AnsiString IntToStr(int Value);
AnsiString IntToStr(std::int64_t Value);
// Strict: optional sign and decimal digits, surrounding blanks allowed; EConvertError otherwise.
int StrToInt(const AnsiString& S);
std::int64_t StrToInt64(const AnsiString& S);

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// Currency to text, exact over the whole range (no floating point), half away from zero.
AnsiString CurrToStr(Currency Value);
AnsiString CurrToStrF(Currency Value, TFloatFormat Format, int Digits);
AnsiString FormatCurr(const AnsiString& Format, Currency Value);
// Strict reading of a plain number with DecimalSeparator; EConvertError on anything else.
Currency StrToCurr(const AnsiString& S);
bool TryStrToCurr(const AnsiString& S, Currency& Value);

AnsiString FloatToStr(double Value);
AnsiString FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits);
AnsiString FormatFloat(const AnsiString& Format, double Value);
double StrToFloat(const AnsiString& S);

// Packages: a package is a shared module whose PACKAGEINFO resource lists what it requires and
// contains, and which exports Initialize and Finalize.
enum TNameType { ntContainsUnit, ntRequiresPackage };
typedef void (*TPackageInfoProc)(const AnsiString& Name, TNameType NameType, unsigned char Flags,
                                 void* Param);

HMODULE LoadPackage(const AnsiString& Name);
void UnloadPackage(HMODULE Module);
void GetPackageInfo(HMODULE Module, void* Param, int& Flags, TPackageInfoProc InfoProc);
AnsiString GetPackageDescription(const char* ModuleName);

}  // namespace Sysutils

#if !defined(VCL_NO_IMPLICIT_NAMESPACE_USE)
using namespace Sysutils;
#endif
