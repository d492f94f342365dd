/// \file
/// TDecimalQuery: a TQuery whose BCD (DECIMAL, NUMERIC) columns get a TDecimalField at precision 2,
/// whatever scale the column declares; every other column gets the field class TQuery gives it.
///
///   TDecimalQuery q(nullptr);
///   q.SetDatabaseName("shop.db");
///   q.GetSQL()->SetText("select AMOUNT from INVOICES");
///   q.Open();
///   auto* amount = static_cast<TDecimalField*>(q.FieldByName("AMOUNT"));
///   amount->SetPrecision(4);  // the datasets never set it themselves
#pragma once

#include "vcl/DBTables.h"
#include "vcl/Db.h"
#include "voskel/DecimalField.h"
#include "voskel/Export.h"

namespace Decimalquery {

class VOSKEL_API TDecimalQuery : public Dbtables::TQuery {
  VCL_DECLARE_CLASS(TDecimalQuery)
 public:
  explicit TDecimalQuery(Classes::TComponent* AOwner);
  ~TDecimalQuery() override;

  /// TDecimalField for ftBCD, TQuery's answer otherwise; open or closed alike.
  Db::TFieldClass GetFieldClass(Db::TFieldType FieldType) const override;
};

/// Puts TDecimalQuery on the palette page "Data Access".
VOSKEL_API void Register();

}  // namespace Decimalquery

#if !defined(VCL_NO_IMPLICIT_NAMESPACE_USE)
using namespace Decimalquery;
#endif
