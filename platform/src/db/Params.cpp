// TParam and TParams: the values of a query's :NAME parameters.
#include <cmath>

#include "vcl/DBTables.h"

namespace Dbtables {

// The typed setters store the type, the value and the bound flag together; the getters use the
// type to choose between FValue and FBcd.
void TParam::SetAsCurrency(Currency Value) {
  FDataType = Db::ftCurrency;
  FValue = Variant(Value);
  FBound = true;
}

Currency TParam::GetAsCurrency() const {
  // A BCD is converted from its exact digits in FBcd. A null one skips this, because Clear leaves
  // both the ftBCD type and the old digits in place.
  if (FDataType == Db::ftBCD && !GetIsNull()) {
    Currency c;
    if (!Bde::FMTBCDToCurr(FBcd, c))
      Db::DatabaseError("Parameter '" + FName + "' does not fit a Currency");
    return c;
  }
  return FValue.AsCurrency();
}

void TParam::SetAsInteger(int Value) {
  FDataType = Db::ftInteger;
  FValue = Variant(Value);
  FBound = true;
}

int TParam::GetAsInteger() const {
  return FValue.AsInteger();
}

void TParam::SetAsLargeInt(std::int64_t Value) {
  FDataType = Db::ftLargeint;
  FValue = Variant(Value);
  FBound = true;
}

void TParam::SetAsFloat(double Value) {
  // An engine would store NaN as null, or reject it later with a less clear message.
  if (!std::isfinite(Value))
    Db::DatabaseError("Parameter '" + FName + "' cannot take a value that is not a finite number");
  FDataType = Db::ftFloat;
  FValue = Variant(Value);
  FBound = true;
}

double TParam::GetAsFloat() const {
  // Goes through Currency, so a BCD that FMTBCDToCurr refuses raises here as well.
  if (FDataType == Db::ftBCD && !GetIsNull()) return static_cast<double>(GetAsCurrency());
  return FValue.AsDouble();
}

void TParam::SetAsString(const AnsiString& Value) {
  FDataType = Db::ftString;
  FValue = Variant(Value);
  FBound = true;
}

AnsiString TParam::GetAsString() const {
  if (FDataType == Db::ftBCD && !GetIsNull()) return Bde::FMTBCDToText(FBcd);
  return FValue.AsString();
}

void TParam::SetAsBoolean(bool Value) {
  FDataType = Db::ftBoolean;
  FValue = Variant(Value);
  FBound = true;
}

void TParam::SetAsDateTime(Db::TDateTime Value) {
  FDataType = Db::ftDateTime;
  FValue = Variant::FromDateTime(Value);
  FBound = true;
}

void TParam::SetAsBCD(const Bde::FMTBcd& Value) {
  // Checked before any member is assigned, so a refused value leaves the parameter as it was.
  if (!Bde::IsValidFMTBcd(Value))
    Db::DatabaseError("Invalid BCD value for parameter '" + FName + "'");
  FDataType = Db::ftBCD;
  FBcd = Value;
  // Replaces whatever FValue held before, such as the null left by Clear, with the same number as
  // text.
  FValue = Variant(Bde::FMTBCDToText(Value));
  FBound = true;
}

// The parameter's type follows the variant's: a varInt64 value makes it ftLargeint.
void TParam::SetAsVariant(const Variant& Value) {
  switch (Value.VarType()) {
    case varEmpty:
    case varNull:
      return Clear();
    case varInteger:
      return SetAsInteger(Value.AsInteger());
    case varInt64:
      return SetAsLargeInt(Value.AsInt64());
    case varDouble:
      return SetAsFloat(Value.AsDouble());
    case varCurrency:
      return SetAsCurrency(Value.AsCurrency());
    case varBoolean:
      return SetAsBoolean(Value.AsBoolean());
    case varDate:
      return SetAsDateTime(Value.AsDouble());
    case varString:
      return SetAsString(Value.AsString());
  }
}

// Null counts as a bound value, and FDataType stays what the last setter made it.
void TParam::Clear() {
  FValue = Variant::Null();
  FBound = true;
}

// The list keeps ownership; the pointer is good only while the item stays in FItems.
TParam* TParams::GetItem(int Index) const {
  if (Index < 0 || Index >= GetCount())
    throw Classes::EListError("List index out of bounds (" + Sysutils::IntToStr(Index) + ")");
  return FItems[static_cast<std::size_t>(Index)].get();
}

// Letter case is ignored, and among equal names the first in the list wins.
TParam* TParams::FindParam(const AnsiString& Name) const noexcept {
  for (const auto& p : FItems)
    if (Sysutils::SameText(p->GetName(), Name)) return p.get();
  return nullptr;
}

// Raises where FindParam would return null, so callers need not test the result.
TParam* TParams::ParamByName(const AnsiString& Name) const {
  TParam* p = FindParam(Name);
  if (!p) Db::DatabaseError("Parameter '" + Name + "' not found");
  return p;
}

}  // namespace Dbtables
