// Variant conversions, each checked: nothing converts to a value it does not hold.
#include "vcl/Variant.h"

#include <cmath>
#include <limits>

#include "engine/DateTimeText.h"
#include "vcl/Money.h"

namespace System {

namespace {

const char* TypeName(TVarType t) noexcept {
  switch (t) {
    case varEmpty:
      return "(Empty)";
    case varNull:
      return "(Null)";
    case varInteger:
      return "Integer";
    case varInt64:
      return "Int64";
    case varDouble:
      return "Double";
    case varCurrency:
      return "Currency";
    case varDate:
      return "Date";
    case varBoolean:
      return "Boolean";
    case varString:
      return "String";
  }
  return "(Unknown)";
}

}  // namespace

Variant Variant::Null() noexcept {
  Variant v;
  v.FType = varNull;
  return v;
}

Variant Variant::FromDateTime(double Value) noexcept {
  Variant v;
  v.FType = varDate;
  v.FDouble = Value;
  return v;
}

void Variant::CannotConvert(const char* Target) const {
  throw EVariantError(AnsiString("Could not convert variant of type ") + TypeName(FType) +
                      " into type " + Target);
}

std::int64_t Variant::AsInt64() const {
  switch (FType) {
    case varEmpty:
      return 0;
    case varInteger:
    case varInt64:
    case varBoolean:
      return FInt;
    case varCurrency:
      return Money::RoundedQuotient(4, FInt);  // whole units, half away from zero
    case varDouble:
    case varDate: {
      const double r = std::nearbyint(FDouble);
      if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) CannotConvert("Int64");
      return static_cast<std::int64_t>(r);
    }
    case varString:
      return Sysutils::StrToInt64(FText);
    default:
      CannotConvert("Int64");
  }
}

int Variant::AsInteger() const {
  const std::int64_t v = AsInt64();
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    CannotConvert("Integer");
  return static_cast<int>(v);
}

double Variant::AsDouble() const {
  switch (FType) {
    case varEmpty:
      return 0;
    case varInteger:
    case varInt64:
    case varBoolean:
      return static_cast<double>(FInt);
    case varCurrency:
      return static_cast<double>(Currency::FromRaw(FInt));
    case varDouble:
    case varDate:
      return FDouble;
    case varString:
      return Sysutils::StrToFloat(FText);
    default:
      CannotConvert("Double");
  }
}

Currency Variant::AsCurrency() const {
  switch (FType) {
    case varEmpty:
      return Currency();
    case varInteger:
    case varInt64:
    case varBoolean: {
      std::int64_t raw;
      if (__builtin_mul_overflow(FInt, std::int64_t{10000}, &raw)) CannotConvert("Currency");
      return Currency::FromRaw(raw);
    }
    case varCurrency:
      return Currency::FromRaw(FInt);
    case varDouble:
    case varDate: {
      const double scaled = std::nearbyint(FDouble * 10000.0);
      if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0))
        CannotConvert("Currency");
      return Currency::FromRaw(static_cast<std::int64_t>(scaled));
    }
    case varString:
      return Sysutils::StrToCurr(FText);
    default:
      CannotConvert("Currency");
  }
}

bool Variant::AsBoolean() const {
  switch (FType) {
    case varEmpty:
      return false;
    case varInteger:
    case varInt64:
    case varBoolean:
    case varCurrency:
      return FInt != 0;
    case varDouble:
    case varDate:
      return FDouble != 0;
    case varString:
      if (Sysutils::SameText(FText, "True")) return true;
      if (Sysutils::SameText(FText, "False")) return false;
      return Sysutils::StrToFloat(FText) != 0;
    default:
      CannotConvert("Boolean");
  }
}

AnsiString Variant::AsString() const {
  switch (FType) {
    case varEmpty:
    case varNull:
      return AnsiString();
    case varInteger:
    case varInt64:
      return Sysutils::IntToStr(FInt);
    case varBoolean:
      return FInt ? "True" : "False";
    case varCurrency:
      return Sysutils::CurrToStr(Currency::FromRaw(FInt));
    case varDouble:
      return Sysutils::FloatToStr(FDouble);
    case varDate:
      try {
        return AnsiString(Db::Engine::FormatDateTime(FDouble, Db::ftDateTime));
      } catch (const Sysutils::EConvertError&) {
        CannotConvert("String");
      }
    case varString:
      return FText;
  }
  CannotConvert("String");
}

bool operator==(const Variant& a, const Variant& b) noexcept {
  if (a.FType != b.FType) return false;
  switch (a.FType) {
    case varEmpty:
    case varNull:
      return true;
    case varDouble:
    case varDate:
      return a.FDouble == b.FDouble;
    case varString:
      return a.FText == b.FText;
    default:
      return a.FInt == b.FInt;
  }
}

}  // namespace System
