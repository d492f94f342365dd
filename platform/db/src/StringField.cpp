// TStringField: text values held whole in the record.
#include "vcl/Db.h"

namespace Db {

namespace {

// Holds a text value and converts it to and from the other field types. Setters format their value
// and end in SetAsString; the numeric and boolean getters test for null first, then parse what
// GetAsString returns. ParseBoolean ignores case and outer spaces, and leaves Value alone when it
// returns false.
bool ParseBoolean(const AnsiString& S, bool& Value) {
  const AnsiString t = Sysutils::Trim(S);
  for (const char* yes : {"True", "T", "Yes", "Y", "1"})
    if (Sysutils::SameText(t, yes)) return Value = true, true;
  for (const char* no : {"False", "F", "No", "N", "0"})
    if (Sysutils::SameText(t, no)) return Value = false, true;
  return false;
}

}  // namespace

VCL_IMPLEMENT_CLASS(TStringField, TField) {
  d.Property("Size", &TStringField::GetSize, &TStringField::SetSize, 20);
}

TStringField::TStringField(Classes::TComponent* AOwner) : TField(AOwner) {
  SetDataType(ftString);
  // Matches the default declared for the Size property, so a form stored without a Size still gets
  // 20.
  SetSize(20);
}

// Zero is allowed and means no declared size: the display width falls back to 20 and GetDataSize
// measures the value itself.
void TStringField::CheckTypeSize(int Value) const {
  if (Value < 0) FieldError("Invalid field size " + Sysutils::IntToStr(Value));
}

int TStringField::DefaultDisplayWidth() const {
  return GetSize() > 0 ? GetSize() : 20;
}

int TStringField::GetDataSize() const {
  // One byte more for the terminator: size 20 gives 21, and "abc" in an unsized field gives 4.
  if (GetSize() > 0) return GetSize() + 1;
  std::string s;
  GetStringData(s);
  return static_cast<int>(s.size()) + 1;
}

AnsiString TStringField::GetAsString() const {
  std::string s;
  // Null reads as empty text here; GetAsVariant keeps the two apart.
  if (!GetStringData(s)) return AnsiString();
  return AnsiString(std::move(s));
}

void TStringField::SetAsString(const AnsiString& Value) {
  SetStringData(&Value.str());
}

int TStringField::GetAsInteger() const {
  // Only null gives 0. Empty text is parsed and raises a conversion error.
  return IsNull() ? 0 : Sysutils::StrToInt(GetAsString());
}
void TStringField::SetAsInteger(int Value) {
  SetAsString(Sysutils::IntToStr(Value));
}
double TStringField::GetAsFloat() const {
  return IsNull() ? 0.0 : Sysutils::StrToFloat(GetAsString());
}
void TStringField::SetAsFloat(double Value) {
  SetAsString(Sysutils::FloatToStr(Value));
}
Currency TStringField::GetAsCurrency() const {
  return IsNull() ? Currency() : Sysutils::StrToCurr(GetAsString());
}
void TStringField::SetAsCurrency(Currency Value) {
  SetAsString(Sysutils::CurrToStr(Value));
}

bool TStringField::GetAsBoolean() const {
  if (IsNull()) return false;
  const AnsiString s = GetAsString();
  bool v = false;
  if (!ParseBoolean(s, v))
    throw Sysutils::EConvertError("'" + s + "' is not a valid boolean value");
  return v;
}

void TStringField::SetAsBoolean(bool Value) {
  SetAsString(Value ? "True" : "False");
}

Variant TStringField::GetAsVariant() const {
  std::string s;
  if (!GetStringData(s)) return Variant::Null();
  return Variant(AnsiString(std::move(s)));
}

void TStringField::SetVarValue(const Variant& Value) {
  SetAsString(Value.AsString());
}

}  // namespace Db
