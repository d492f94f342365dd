// TDecimalQuery: a TQuery that gives BCD columns a TDecimalField, and the registration of its
// unit.
#include "voskel/DecimalQuery.h"

namespace Decimalquery {

VCL_IMPLEMENT_CLASS(TDecimalQuery, Dbtables::TQuery) {}

TDecimalQuery::TDecimalQuery(Classes::TComponent* AOwner) : TQuery(AOwner) {}

TDecimalQuery::~TDecimalQuery() = default;

Db::TFieldClass TDecimalQuery::GetFieldClass(Db::TFieldType FieldType) const {
  if (FieldType == Db::ftBCD) return Decimalfield::TDecimalField::StaticClass();
  return TQuery::GetFieldClass(FieldType);
}

void Register() {
  const Classes::TComponentClass Components[] = {TDecimalQuery::StaticClass()};
  Classes::RegisterComponents("Data Access", Components, 0);
}

}  // namespace Decimalquery
