// TDecimalTable: a TTable that gives BCD columns a TDecimalField, and the registration of its
// unit.
#include "voskel/DecimalTable.h"

namespace Decimaltable {

VCL_IMPLEMENT_CLASS(TDecimalTable, Dbtables::TTable) {}

TDecimalTable::TDecimalTable(Classes::TComponent* AOwner) : TTable(AOwner) {}

TDecimalTable::~TDecimalTable() = default;

Db::TFieldClass TDecimalTable::GetFieldClass(Db::TFieldType FieldType) const {
  if (FieldType == Db::ftBCD) return Decimalfield::TDecimalField::StaticClass();
  return TTable::GetFieldClass(FieldType);
}

void Register() {
  const Classes::TComponentClass Components[] = {TDecimalTable::StaticClass()};
  Classes::RegisterComponents("Data Access", Components, 0);
}

}  // namespace Decimaltable
