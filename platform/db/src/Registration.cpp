// The database classes a stored form may name, registered when the library loads, as the
// framework's own units register theirs.
#include "vcl/Classes.h"
#include "vcl/DBTables.h"
#include "vcl/Db.h"

namespace {

const bool registered = [] {
  const Classes::TPersistentClass classes[] = {
      Db::TStringField::StaticClass(),   Db::TSmallintField::StaticClass(),
      Db::TIntegerField::StaticClass(),  Db::TLargeintField::StaticClass(),
      Db::TBooleanField::StaticClass(),  Db::TFloatField::StaticClass(),
      Db::TCurrencyField::StaticClass(), Db::TBCDField::StaticClass(),
      Db::TDateField::StaticClass(),     Db::TTimeField::StaticClass(),
      Db::TDateTimeField::StaticClass(), Db::TBlobField::StaticClass(),
      Db::TMemoField::StaticClass(),     Dbtables::TQuery::StaticClass(),
      Dbtables::TTable::StaticClass(),   Dbtables::TDatabase::StaticClass()};
  for (Classes::TPersistentClass c : classes) Classes::RegisterClass(c);
  return true;
}();

}  // namespace
