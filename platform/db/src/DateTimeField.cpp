// TDateTimeField, TDateField and TTimeField: TDateTime values with ISO 8601 texts.
#include <cmath>

#include "engine/DateTimeText.h"
#include "vcl/Db.h"

namespace Db {

// Moves TDateTime values between the dataset's record and doubles, texts and variants. Reads start
// at GetValue, whose false result means null; each setter that stores a value ends in
// SetAsDateTime, which checks it first. The date and time classes add only their data type, which
// is passed on to the formatting.
VCL_IMPLEMENT_CLASS(TDateTimeField, TField) {}

TDateTimeField::TDateTimeField(Classes::TComponent* AOwner) : TDateTimeField(AOwner, ftDateTime) {}

TDateTimeField::TDateTimeField(Classes::TComponent* AOwner, TFieldType Type) : TField(AOwner) {
  SetDataType(Type);
}

bool TDateTimeField::GetValue(TDateTime& Value) const {
  return GetData(&Value);
}

TDateTime TDateTimeField::GetAsDateTime() const {
  TDateTime v = 0;
  GetValue(v);
  return v;
}

void TDateTimeField::SetAsDateTime(TDateTime Value) {
  // Validates the range the text form can hold.
  (void)Engine::FormatDateTime(Value, GetDataType());
  SetData(&Value);
}

double TDateTimeField::GetAsFloat() const {
  return GetAsDateTime();
}

void TDateTimeField::SetAsFloat(double Value) {
  SetAsDateTime(Value);
}

AnsiString TDateTimeField::GetAsString() const {
  TDateTime v;
  if (!GetValue(v)) return AnsiString();
  return AnsiString(Engine::FormatDateTime(v, GetDataType()));
}

void TDateTimeField::SetAsString(const AnsiString& Value) {
  const AnsiString t = Sysutils::Trim(Value);
  // Blank text stores null, even if it holds only spaces, because the test is made on the trimmed
  // copy.
  if (t.IsEmpty()) return Clear();
  TDateTime v;
  if (!Engine::ParseDateTime(t.str(), v))
    throw Sysutils::EConvertError("'" + Value + "' is not a valid date and time");
  SetAsDateTime(v);
}

Variant TDateTimeField::GetAsVariant() const {
  TDateTime v;
  return GetValue(v) ? Variant::FromDateTime(v) : Variant::Null();
}

void TDateTimeField::SetVarValue(const Variant& Value) {
  // Only strings are parsed; other variants are taken as a day count. Nulls do not come this way
  // from SetAsVariant, which clears the field itself.
  if (Value.VarType() == varString)
    SetAsString(Value.AsString());
  else
    SetAsDateTime(Value.AsDouble());
}

VCL_IMPLEMENT_CLASS(TDateField, TDateTimeField) {}

TDateField::TDateField(Classes::TComponent* AOwner) : TDateTimeField(AOwner, ftDate) {}

VCL_IMPLEMENT_CLASS(TTimeField, TDateTimeField) {}

TTimeField::TTimeField(Classes::TComponent* AOwner) : TDateTimeField(AOwner, ftTime) {}

}  // namespace Db
