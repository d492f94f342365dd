// TBlobField and TMemoField: values of any length, held whole.
#include "vcl/Db.h"

namespace Db {

// Hands a blob or memo out as one whole string, with the variant accessors built on the same
// string reads and writes. The field type given at construction selects the placeholder that
// GetText shows instead of the content.
VCL_IMPLEMENT_CLASS(TBlobField, TField) {}

TBlobField::TBlobField(Classes::TComponent* AOwner) : TBlobField(AOwner, ftBlob) {}

TBlobField::TBlobField(Classes::TComponent* AOwner, TFieldType Type) : TField(AOwner) {
  SetDataType(Type);
}

int TBlobField::GetDataSize() const {
  // Fetches the entire value just to measure it; five bytes of content give 6.
  std::string s;
  GetStringData(s);
  return static_cast<int>(s.size()) + 1;
}

AnsiString TBlobField::GetAsString() const {
  std::string s;
  if (!GetStringData(s)) return AnsiString();
  return AnsiString(std::move(s));
}

void TBlobField::SetAsString(const AnsiString& Value) {
  SetStringData(&Value.str());
}

Variant TBlobField::GetAsVariant() const {
  std::string s;
  if (!GetStringData(s)) return Variant::Null();
  return Variant(AnsiString(std::move(s)));
}

void TBlobField::SetVarValue(const Variant& Value) {
  SetAsString(Value.AsString());
}

void TBlobField::GetText(AnsiString& Text, bool) const {
  // Letter case carries the null state: a null memo shows "(Memo)", one with a value "(MEMO)".
  const bool memo = GetDataType() == ftMemo;
  if (IsNull())
    Text = memo ? "(Memo)" : "(Blob)";
  else
    Text = memo ? "(MEMO)" : "(BLOB)";
}

VCL_IMPLEMENT_CLASS(TMemoField, TBlobField) {}

TMemoField::TMemoField(Classes::TComponent* AOwner) : TBlobField(AOwner, ftMemo) {}

}  // namespace Db
