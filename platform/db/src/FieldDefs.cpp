// TFieldDefs and TFields: the column descriptions and the field objects of a dataset.
#include "vcl/Db.h"

namespace Db {

const TFieldDef& TFieldDefs::GetItem(int Index) const {
  if (Index < 0 || Index >= GetCount())
    throw Classes::EListError("List index out of bounds (" + Sysutils::IntToStr(Index) + ")");
  return FItems[static_cast<std::size_t>(Index)];
}

const TFieldDef* TFieldDefs::Find(const AnsiString& Name) const noexcept {
  const int i = IndexOf(Name);
  return i < 0 ? nullptr : &FItems[static_cast<std::size_t>(i)];
}

int TFieldDefs::IndexOf(const AnsiString& Name) const noexcept {
  // The name as written first: PostgreSQL columns may differ in case alone ("Ref" and ref).
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].GetName() == Name) return static_cast<int>(i);
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (Sysutils::SameText(FItems[i].GetName(), Name)) return static_cast<int>(i);
  return -1;
}

void TFieldDefs::Add(const TFieldDef& Def) {
  FItems.push_back(Def);
}

TField* TFields::GetField(int Index) const {
  if (Index < 0 || Index >= GetCount())
    throw Classes::EListError("List index out of bounds (" + Sysutils::IntToStr(Index) + ")");
  return FItems[static_cast<std::size_t>(Index)];
}

TField* TFields::FindField(const AnsiString& FieldName) const noexcept {
  for (TField* f : FItems)  // exactly as written first, as for the definitions
    if (f->GetFieldName() == FieldName) return f;
  for (TField* f : FItems)
    if (Sysutils::SameText(f->GetFieldName(), FieldName)) return f;
  return nullptr;
}

TField* TFields::FieldByName(const AnsiString& FieldName) const {
  TField* f = FindField(FieldName);
  if (!f) DatabaseError("Field '" + FieldName + "' not found", FDataSet);
  return f;
}

int TFields::IndexOf(const TField* Field) const noexcept {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i] == Field) return static_cast<int>(i);
  return -1;
}

}  // namespace Db
