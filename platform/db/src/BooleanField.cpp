// TBooleanField: one byte, 0 or 1.
#include <cstdint>

#include "vcl/Db.h"

namespace Db {

VCL_IMPLEMENT_CLASS(TBooleanField, TField) {}

TBooleanField::TBooleanField(Classes::TComponent* AOwner) : TField(AOwner) {
  SetDataType(ftBoolean);
}

// A null field reads as false, because the && stops before the byte is tested; GetAsString and
// GetAsVariant are the reads that keep null apart.
bool TBooleanField::GetAsBoolean() const {
  std::uint8_t v = 0;
  return GetData(&v) && v != 0;
}

void TBooleanField::SetAsBoolean(bool Value) {
  const std::uint8_t v = Value ? 1 : 0;
  SetData(&v);
}

// Null gives an empty string, which SetAsString turns back into a cleared field.
AnsiString TBooleanField::GetAsString() const {
  std::uint8_t v = 0;
  if (!GetData(&v)) return AnsiString();
  return v ? "True" : "False";
}

// Blank text clears the field. Otherwise the trimmed text must match a listed word, ignoring case:
// " yes " sets true, while "2" throws and leaves the field as it was.
void TBooleanField::SetAsString(const AnsiString& Value) {
  const AnsiString t = Sysutils::Trim(Value);
  if (t.IsEmpty()) return Clear();
  for (const char* yes : {"True", "T", "Yes", "Y", "1"})
    if (Sysutils::SameText(t, yes)) return SetAsBoolean(true);
  for (const char* no : {"False", "F", "No", "N", "0"})
    if (Sysutils::SameText(t, no)) return SetAsBoolean(false);
  throw Sysutils::EConvertError("'" + Value + "' is not a valid boolean value");
}

int TBooleanField::GetAsInteger() const {
  return GetAsBoolean() ? 1 : 0;
}

// Any nonzero number is stored as 1, so 5 reads back as 1.
void TBooleanField::SetAsInteger(int Value) {
  SetAsBoolean(Value != 0);
}

Variant TBooleanField::GetAsVariant() const {
  std::uint8_t v = 0;
  if (!GetData(&v)) return Variant::Null();
  return Variant(v != 0);
}

void TBooleanField::SetVarValue(const Variant& Value) {
  SetAsBoolean(Value.AsBoolean());
}

}  // namespace Db
