// TDBDataSet: the database a dataset works on, connected on first use.
#include "DataSetPrivate.h"

namespace Dbtables {

VCL_IMPLEMENT_CLASS(TDBDataSet, Db::TDataSet) {
  d.Property("DatabaseName", &TDBDataSet::FDatabaseName, &TDBDataSet::SetDatabaseName);
}

TDBDataSet::TDBDataSet(Classes::TComponent* AOwner)
    : Db::TDataSet(AOwner), FConnection(std::make_unique<TConnectionHolder>()) {}

TDBDataSet::~TDBDataSet() = default;

void TDBDataSet::SetDatabaseName(const AnsiString& Value) {
  if (Value == FDatabaseName) return;
  CheckInactive();
  FDatabaseName = Value;
  FConnection->Connection.reset();
}

bool IsSqliteDatabaseName(const AnsiString& DatabaseName) {
  return Engine::IsSqliteDatabaseName(DatabaseName.str());
}

TDBDataSet::TConnectionHolder& TDBDataSet::Connection() {
  if (!FConnection->Connection) {
    try {
      FConnection->Connection = Engine::Connect(FDatabaseName);
    } catch (const Db::EDatabaseError& e) {
      Db::DatabaseError(e, this);
    }
  }
  return *FConnection;
}

bool TDBDataSet::StoresUtf8() {
  return Connection().Connection->StoresUtf8();
}

}  // namespace Dbtables
