// The light part of the SysUtils unit: the exception family and the locale settings that text
// routines read, for headers (such as value types) that need no more of SysUtils than these.
#pragma once

// std::exception is the base of std::bad_alloc, so <new> defines it; <string> already has <new>,
// while <exception> would add exception_ptr, nested_exception and typeinfo to every includer.
#include <new>
#include <string>

#include "vcl/System.h"

namespace Sysutils {

// The units this one uses, named unqualified here as framework code names them.
using namespace System;

// Every error the framework and its packages raise. Message holds 8-bit text in the
// framework's code page (Windows-1251); what() gives the same text in UTF-8, for C++ callers and
// logs. The UTF-8 copy is made when the message is set, so what() never allocates: change the
// message with SetMessage (a Message assigned directly shows in what() as its bytes).
class VCL_API Exception : public std::exception {
 public:
  explicit Exception(const AnsiString& Msg);
  const char* what() const noexcept override;
  void SetMessage(const AnsiString& Msg);

  AnsiString Message;

 private:
  std::string FWhat;        // Message in UTF-8
  std::string FWhatSource;  // the Message FWhat was made from
};

#define VCL_DECLARE_EXCEPTION(Name, Base) \
  class VCL_VISIBLE Name : public Base {  \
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
extern VCL_API char DecimalSeparator;           // '.'
extern VCL_API char ThousandSeparator;          // ','
extern VCL_API AnsiString CurrencyString;       // "$", 8-bit code page
extern VCL_API unsigned char CurrencyFormat;    // 0: $1, 1: 1$, 2: $ 1, 3: 1 $
extern VCL_API unsigned char NegCurrFormat;     // 0..15, the framework's negative layouts
extern VCL_API unsigned char CurrencyDecimals;  // 2

}  // namespace Sysutils

#if !defined(VCL_NO_IMPLICIT_NAMESPACE_USE)
using namespace Sysutils;
#endif
