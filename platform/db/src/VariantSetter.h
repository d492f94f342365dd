// A Variant handed to the setter of its type, as a field's and a parameter's SetAsVariant do.
#pragma once

#include "vcl/Variant.h"

namespace Db {

// Value, neither empty nor null, through Target's SetAs... for its type; a 64-bit integer through
// SetInt64, since a field has no setter for one and a parameter has.
template <class Target, class Int64Setter>
void SetByVariantType(Target& Into, const System::Variant& Value, Int64Setter&& SetInt64) {
  switch (Value.VarType()) {
    case System::varInteger:
      return Into.SetAsInteger(Value.AsInteger());
    case System::varInt64:
      return SetInt64();
    case System::varDouble:
      return Into.SetAsFloat(Value.AsDouble());
    case System::varCurrency:
      return Into.SetAsCurrency(Value.AsCurrency());
    case System::varBoolean:
      return Into.SetAsBoolean(Value.AsBoolean());
    case System::varDate:
      return Into.SetAsDateTime(Value.AsDouble());
    default:
      return Into.SetAsString(Value.AsString());
  }
}

}  // namespace Db
