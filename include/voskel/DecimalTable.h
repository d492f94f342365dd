/// \file
/// TDecimalTable: a TTable whose BCD (DECIMAL, NUMERIC) columns get a TDecimalField at precision 2,
/// whatever scale the column declares; every other column gets the field class TTable gives it.
/// Values written through those fields are rounded to the field's precision before they are
/// posted.
///
///   TDecimalTable t(nullptr);
///   t.SetDatabaseName("shop.db");
///   t.SetTableName("INVOICES");
///   t.Open();
///   t.Edit();
///   static_cast<TDecimalField*>(t.FieldByName("AMOUNT"))->SetAsDecimal(Decimal("12.345", 3));
///   t.Post();  // 12.35 is written
#pragma once

#include "vcl/DBTables.h"
#include "vcl/Db.h"
#include "voskel/DecimalField.h"
#include "voskel/Export.h"

namespace Decimaltable {

class VOSKEL_API TDecimalTable : public Dbtables::TTable {
  VCL_DECLARE_CLASS(TDecimalTable)
 public:
  explicit TDecimalTable(Classes::TComponent* AOwner);
  ~TDecimalTable() override;

  /// TDecimalField for ftBCD, TTable's answer otherwise; open or closed alike.
  Db::TFieldClass GetFieldClass(Db::TFieldType FieldType) const override;
};

/// Puts TDecimalTable on the palette page "Data Access".
VOSKEL_API void Register();

}  // namespace Decimaltable

#if !defined(VCL_NO_IMPLICIT_NAMESPACE_USE)
using namespace Decimaltable;
#endif
