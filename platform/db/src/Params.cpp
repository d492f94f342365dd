// TParam and TParams: the values of a query's :NAME parameters.
#include <cmath>
#include <utility>

#include "VariantSetter.h"
#include "vcl/DBTables.h"

namespace Dbtables {

// Keeps each parameter as a type, a variant and a bound flag, which the typed setters fill
// together through this method. A decimal is kept twice, as text in FValue and exactly in FBcd,
// and the currency, float and string getters use FBcd while the type is ftBCD. TParams owns the
// parameters and finds them by name without regard to case; FindParam returns null for an unknown
// name, where ParamByName raises.
void TParam::Bind(Db::TFieldType Type, Variant Value) {
  FDataType = Type;
  FValue = std::move(Value);
  FBound = true;
}

void TParam::SetAsCurrency(Currency Value) {
  Bind(Db::ftCurrency, Variant(Value));
}

Currency TParam::GetAsCurrency() const {
  // The null test is needed because Clear leaves the type and FBcd alone, so an earlier decimal
  // would otherwise be read back.
  if (FDataType == Db::ftBCD && !GetIsNull()) {
    Currency c;
    if (!Bde::FMTBCDToCurr(FBcd, c))
      Db::DatabaseError("Parameter '" + FName + "' does not fit a Currency");
    return c;
  }
  return FValue.AsCurrency();
}

void TParam::SetAsInteger(int Value) {
  Bind(Db::ftInteger, Variant(Value));
}

int TParam::GetAsInteger() const {
  return FValue.AsInteger();
}

void TParam::SetAsLargeInt(std::int64_t Value) {
  Bind(Db::ftLargeint, Variant(Value));
}

void TParam::SetAsFloat(double Value) {
  // An engine would store NaN as null, or reject it later with a less clear message.
  if (!std::isfinite(Value))
    Db::DatabaseError("Parameter '" + FName + "' cannot take a value that is not a finite number");
  Bind(Db::ftFloat, Variant(Value));
}

double TParam::GetAsFloat() const {
  if (FDataType == Db::ftBCD && !GetIsNull()) return static_cast<double>(GetAsCurrency());
  return FValue.AsDouble();
}

void TParam::SetAsString(const AnsiString& Value) {
  Bind(Db::ftString, Variant(Value));
}

AnsiString TParam::GetAsString() const {
  if (FDataType == Db::ftBCD && !GetIsNull()) return Bde::FMTBCDToText(FBcd);
  return FValue.AsString();
}

void TParam::SetAsBoolean(bool Value) {
  Bind(Db::ftBoolean, Variant(Value));
}

void TParam::SetAsDateTime(Db::TDateTime Value) {
  Bind(Db::ftDateTime, Variant::FromDateTime(Value));
}

void TParam::SetAsDate(Db::TDateTime Value) {
  // Drops the time of day: 45000.75 becomes 45000. Cutting toward zero also suits negative dates,
  // where -1.25 means 06:00 on day -1.
  Bind(Db::ftDate, Variant::FromDateTime(std::trunc(Value)));
}

void TParam::SetAsBCD(const Bde::FMTBcd& Value) {
  // Checked before Bind, so a refused decimal leaves the parameter's former value in place.
  if (!Bde::IsValidFMTBcd(Value))
    Db::DatabaseError("Invalid BCD value for parameter '" + FName + "'");
  Bind(Db::ftBCD, Variant(Bde::FMTBCDToText(Value)));
  FBcd = Value;
}

void TParam::SetAsVariant(const Variant& Value) {
  if (Value.IsEmpty() || Value.IsNull()) return Clear();
  SetByVariantType(*this, Value, [&] { SetAsLargeInt(Value.AsInt64()); });
}

// Null is a value like any other here, so the parameter counts as bound. FDataType keeps the type
// that was last set.
void TParam::Clear() {
  FValue = Variant::Null();
  FBound = true;
}

TParam* TParams::GetItem(int Index) const {
  if (Index < 0 || Index >= GetCount())
    throw Classes::EListError("List index out of bounds (" + Sysutils::IntToStr(Index) + ")");
  return FItems[static_cast<std::size_t>(Index)].get();
}

TParam* TParams::FindParam(const AnsiString& Name) const noexcept {
  for (const auto& p : FItems)
    if (Sysutils::SameText(p->GetName(), Name)) return p.get();
  return nullptr;
}

TParam* TParams::ParamByName(const AnsiString& Name) const {
  TParam* p = FindParam(Name);
  if (!p) Db::DatabaseError("Parameter '" + Name + "' not found");
  return p;
}

}  // namespace Dbtables
