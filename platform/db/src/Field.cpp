// TField: names, display properties, the link to its dataset and the default accessors.
#include "vcl/Db.h"

#include "VariantSetter.h"
#include "engine/Engine.h"

namespace Db {

namespace {

// Holds what all field classes share: names, display settings, the link to a dataset and raw value
// access, which is passed on to that dataset because the field keeps no value itself. Typed
// accessors raise an access error until a subclass overrides them, except the currency pair, which
// goes through the float pair. Display and edit texts look first for a value that cannot be shown,
// then for an event handler, then to GetText. Field name, size and dataset can change only while
// the dataset is inactive.
const char* const kFieldTypeNames[] = {
    "Unknown",     "String", "Smallint",  "Integer",    "Word",     "Boolean",    "Float",
    "Currency",    "BCD",    "Date",      "Time",       "DateTime", "Bytes",      "VarBytes",
    "AutoInc",     "Blob",   "Memo",      "Graphic",    "FmtMemo",  "ParadoxOle", "DBaseOle",
    "TypedBinary", "Cursor", "FixedChar", "WideString", "Largeint"};

}  // namespace

void DatabaseError(const AnsiString& Message, const Classes::TComponent* Component) {
  if (Component && !Component->GetName().IsEmpty())
    throw EDatabaseError(Component->GetName() + ": " + Message);
  throw EDatabaseError(Message);
}

// Works on a copy so that ErrorCode and SqlState reach the caller along with the longer message:
// "no such table" raised for Query1 becomes "Query1: no such table".
void DatabaseError(const EDatabaseError& Error, const Classes::TComponent* Component) {
  EDatabaseError e = Error;
  if (Component && !Component->GetName().IsEmpty())
    e.SetMessage(Component->GetName() + ": " + Error.Message);
  throw e;
}

EDatabaseError::EDatabaseError(const AnsiString& Msg, int Code, const AnsiString& State)
    : inherited(Msg), ErrorCode(Code), SqlState(State) {}

// The enum value is the index into kFieldTypeNames, so the table must keep the order of
// TFieldType. Values outside it, negative ones included, give "Unknown".
AnsiString FieldTypeName(TFieldType FieldType) {
  const int i = static_cast<int>(FieldType);
  if (i < 0 || i >= static_cast<int>(sizeof kFieldTypeNames / sizeof kFieldTypeNames[0]))
    return "Unknown";
  return kFieldTypeNames[i];
}

VCL_IMPLEMENT_CLASS(TField, Classes::TComponent) {
  d.Property("FieldName", &TField::FFieldName, &TField::SetFieldName)
      .Property("DisplayLabel", &TField::FDisplayLabel, &TField::SetDisplayLabel)
      .Property("DisplayWidth", &TField::FDisplayWidth, &TField::SetDisplayWidth, 0)
      .Property("Visible", &TField::FVisible, &TField::SetVisible, true)
      .Property("ReadOnly", &TField::FReadOnly, &TField::SetReadOnly, false)
      .Property("Required", &TField::FRequired, &TField::SetRequired, false);
}

TField::TField(Classes::TComponent* AOwner) : Classes::TComponent(AOwner) {}

TField::~TField() {
  // The dataset lists its fields by pointer, so the field must leave that list before its memory
  // goes.
  if (FDataSet) FDataSet->RemoveField(this);
}

void TField::SetFieldName(const AnsiString& Value) {
  if (FDataSet) FDataSet->CheckInactive();
  FFieldName = Value;
}

AnsiString TField::GetDisplayLabel() const {
  return FDisplayLabel.IsEmpty() ? FFieldName : FDisplayLabel;
}

void TField::SetDisplayLabel(const AnsiString& Value) {
  FDisplayLabel = Value;
}

int TField::GetDisplayWidth() const {
  return FDisplayWidth > 0 ? FDisplayWidth : DefaultDisplayWidth();
}

// Zero and negative widths are stored as 0, which GetDisplayWidth reads as a request for the class
// default. After setting -5 the field therefore shows its default width.
void TField::SetDisplayWidth(int Value) {
  FDisplayWidth = Value > 0 ? Value : 0;
}

void TField::SetSize(int Value) {
  if (FDataSet) FDataSet->CheckInactive();
  CheckTypeSize(Value);
  FSize = Value;
}

// The base class accepts only 0. SetSize calls this before it stores the value, so a refused size
// leaves the old one in place.
void TField::CheckTypeSize(int Value) const {
  if (Value != 0) FieldError("Invalid field size " + Sysutils::IntToStr(Value));
}

int TField::GetDataSize() const {
  const int size = Engine::ValueSize(FDataType);
  return size > 0 ? size : 0;
}

void TField::SetDataSet(TDataSet* DataSet) {
  if (DataSet == FDataSet) return;
  // Both datasets are checked before either is changed, so an active one on either side leaves the
  // field where it was. FDataSet is not assigned here but left to RemoveField and AddField.
  if (FDataSet) FDataSet->CheckInactive();
  if (DataSet) DataSet->CheckInactive();
  if (FDataSet) FDataSet->RemoveField(this);
  if (DataSet) DataSet->AddField(this);
}

bool TField::GetCanModify() const {
  return !FReadOnly && FDataSet && FDataSet->GetCanModify();
}

bool TField::GetData(void* Buffer) const {
  return FDataSet && FDataSet->GetFieldData(this, Buffer);
}

void TField::SetData(const void* Buffer) {
  if (!FDataSet) FieldError("has no dataset");
  FDataSet->SetFieldData(this, Buffer);
}

void TField::SetCurrencyData(Currency Value) {
  if (!FDataSet) FieldError("has no dataset");
  FDataSet->SetFieldCurrency(this, Value);
}

bool TField::IsNull() const {
  // A null buffer asks only whether there is a value. A field without a dataset counts as null.
  return !GetData(nullptr);
}

bool TField::GetEngineText(std::string& Utf8) const {
  return FDataSet && FDataSet->FieldEngineText(this, Utf8);
}

// Text that converts to ANSI without loss is stored the ordinary way. If characters are merely
// missing from the ANSI set, it is accepted only when the dataset stores UTF-8; with any other
// loss the result is false and nothing has been written.
bool TField::SetEngineText(const std::string& Utf8) {
  std::string ansi;
  const Sysutils::TTextLoss loss = Sysutils::Utf8ToAnsi(Utf8, ansi);
  if (loss == Sysutils::tlNone) {
    SetAsString(AnsiString(ansi));
    return true;
  }
  if (loss != Sysutils::tlMissingCharacter || !FDataSet || !FDataSet->StoresUtf8()) return false;
  // Checked as any text of this length would be; the record then holds the engine's text.
  SetAsString(AnsiString(ansi));
  return FDataSet->SetFieldEngineText(this, Utf8);
}

Sysutils::TTextLoss TField::GetTextLoss() const noexcept {
  return FDataSet ? FDataSet->FieldTextLoss(this) : Sysutils::tlNone;
}

TValueState TField::GetValueState() const noexcept {
  // Without a dataset the state is vsNull, so MarkerText finds no marker and the text is made the
  // ordinary way.
  return FDataSet ? FDataSet->FieldValueState(this) : vsNull;
}

namespace {

// The marker of a value the field cannot hold; false for a value or null.
bool MarkerText(const TField& Field, AnsiString& Text) {
  switch (Field.GetValueState()) {
    case vsOverflow:
      Text = BcdOverflowText;
      return true;
    case vsUnreadable:
      Text = UnreadableValueText;
      return true;
    default:
      return false;
  }
}

}  // namespace

void TField::Clear() {
  SetData(nullptr);
}

bool TField::GetStringData(std::string& Value) const {
  return FDataSet && FDataSet->GetFieldString(this, Value);
}

void TField::SetStringData(const std::string* Value) {
  if (!FDataSet) FieldError("has no dataset");
  FDataSet->SetFieldString(this, Value);
}

// Cannot return, since DatabaseError throws on both of its paths. The accessors below depend on
// that: those with a result type have no return statement.
void TField::AccessError(const char* TypeName) const {
  DatabaseError("Cannot access field '" + FFieldName + "' as type " + TypeName);
}

void TField::FieldError(const AnsiString& Message) const {
  DatabaseError("Field '" + FFieldName + "' " + Message);
}

Currency TField::GetAsCurrency() const {
  // Passes through a double, which is dependable to about 15 significant digits. Classes that hold
  // exact amounts override both currency accessors.
  return Currency(GetAsFloat());
}
void TField::SetAsCurrency(Currency Value) {
  SetAsFloat(static_cast<double>(Value));
}
AnsiString TField::GetAsString() const {
  AccessError("String");
}
void TField::SetAsString(const AnsiString&) {
  AccessError("String");
}
double TField::GetAsFloat() const {
  AccessError("Float");
}
void TField::SetAsFloat(double) {
  AccessError("Float");
}
int TField::GetAsInteger() const {
  AccessError("Integer");
}
void TField::SetAsInteger(int) {
  AccessError("Integer");
}
bool TField::GetAsBoolean() const {
  AccessError("Boolean");
}
void TField::SetAsBoolean(bool) {
  AccessError("Boolean");
}
TDateTime TField::GetAsDateTime() const {
  AccessError("DateTime");
}
void TField::SetAsDateTime(TDateTime) {
  AccessError("DateTime");
}
Variant TField::GetAsVariant() const {
  AccessError("Variant");
}

void TField::SetAsVariant(const Variant& Value) {
  // Null and empty variants end here, so SetVarValue overrides can assume that there is a value to
  // convert.
  if (Value.IsNull() || Value.IsEmpty())
    Clear();
  else
    SetVarValue(Value);
}

void TField::SetVarValue(const Variant& Value) {
  SetByVariantType(*this, Value, [&] { SetAsFloat(Value.AsDouble()); });
}

AnsiString TField::GetDisplayText() const {
  AnsiString text;
  // Tested before the handler, so OnGetText is not called for an overflowed or unreadable value.
  // The boolean passed on below separates display text from edit text.
  if (MarkerText(*this, text)) return text;
  if (OnGetText)
    OnGetText(const_cast<TField*>(this), text, true);
  else
    GetText(text, true);
  return text;
}

AnsiString TField::GetEditText() const {
  AnsiString text;
  if (MarkerText(*this, text)) return text;
  if (OnGetText)
    OnGetText(const_cast<TField*>(this), text, false);
  else
    GetText(text, false);
  return text;
}

void TField::SetEditText(const AnsiString& Value) {
  // A handler replaces the default conversion altogether: nothing is stored unless the handler
  // does so.
  if (OnSetText)
    OnSetText(this, Value);
  else
    SetText(Value);
}

void TField::GetText(AnsiString& Text, bool) const {
  Text = GetAsString();
}

void TField::SetText(const AnsiString& Text) {
  SetAsString(Text);
}

Classes::TComponent* TField::GetParentComponent() const {
  return FDataSet;
}

void TField::SetParentComponent(Classes::TComponent* Value) {
  // A parent that is not a dataset becomes null in the cast, which detaches the field from its
  // present dataset.
  SetDataSet(dynamic_cast<TDataSet*>(Value));
}

}  // namespace Db
