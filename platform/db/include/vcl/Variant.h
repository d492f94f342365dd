// A small Variant: the value of a field or parameter when its type is not known at compile time
// (AsVariant, Value). It holds nothing (Unassigned), Null, an integer, a double, a Currency, a
// date-time, 8-bit text or a Boolean.
//
//   Variant v = Currency::FromRaw(12345);   // varCurrency
//   v.AsString();                           // "1.2345" (DecimalSeparator)
//   Variant::Null().IsNull();               // true
//   Variant().AsInteger();                  // raises EVariantError: no value to convert
//
// Conversions never lose a value silently: an integer out of range, a double that is not finite
// or too large, or text that is not a number raise EVariantError (text conversions raise
// EConvertError from the SysUtils readers).
#pragma once

#include <cstdint>

#include "vcl/SysUtils.h"
#include "vcl/System.h"

namespace System {

// The units this one uses, named unqualified here as framework code names them.
using namespace Sysutils;

VCL_DECLARE_EXCEPTION(EVariantError, Sysutils::Exception);

// The framework's type codes, so VarType() compares with the usual constants.
enum TVarType : int {
  varEmpty = 0x0000,
  varNull = 0x0001,
  varInteger = 0x0003,
  varDouble = 0x0005,
  varCurrency = 0x0006,
  varDate = 0x0007,
  varBoolean = 0x000B,
  varInt64 = 0x0014,
  varString = 0x0100
};

class VCLDB_API Variant {
 public:
  Variant() noexcept = default;  // Unassigned
  Variant(int Value) noexcept : FType(varInteger), FInt(Value) {}
  Variant(std::int64_t Value) noexcept : FType(varInt64), FInt(Value) {}
  Variant(double Value) noexcept : FType(varDouble), FDouble(Value) {}
  Variant(Currency Value) noexcept : FType(varCurrency), FInt(Value.Val) {}
  Variant(bool Value) noexcept : FType(varBoolean), FInt(Value ? 1 : 0) {}
  Variant(const AnsiString& Value) : FType(varString), FText(Value) {}
  Variant(const char* Value) : FType(varString), FText(Value) {}

  static Variant Null() noexcept;
  // A date-time: days since 1899-12-30, the fraction being the time of day.
  static Variant FromDateTime(double Value) noexcept;

  TVarType VarType() const noexcept { return FType; }
  bool IsNull() const noexcept { return FType == varNull; }
  bool IsEmpty() const noexcept { return FType == varEmpty; }

  int AsInteger() const;
  std::int64_t AsInt64() const;
  double AsDouble() const;
  Currency AsCurrency() const;
  bool AsBoolean() const;
  // Numbers as CurrToStr/FloatToStr write them, Booleans as "True"/"False"; Unassigned and Null
  // give "" as the framework's string conversion does.
  AnsiString AsString() const;

  // Same type and same value (Null equals Null; an integer never equals a double here).
  friend VCLDB_API bool operator==(const Variant& a, const Variant& b) noexcept;
  friend bool operator!=(const Variant& a, const Variant& b) noexcept { return !(a == b); }

 private:
  [[noreturn]] void CannotConvert(const char* Target) const;

  TVarType FType = varEmpty;
  std::int64_t FInt = 0;  // integers, Booleans, and the raw value of a Currency
  double FDouble = 0;     // doubles and date-times
  AnsiString FText;
};

}  // namespace System

#if !defined(VCL_NO_IMPLICIT_NAMESPACE_USE)
using namespace System;
#endif
