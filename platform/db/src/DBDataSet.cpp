// TDBDataSet: the database a dataset works on, connected on first use.
#include "DataSetPrivate.h"
#include "engine/DatabaseName.h"

namespace Dbtables {

VCL_IMPLEMENT_CLASS(TDBDataSet, Db::TDataSet) {
  d.Property("DatabaseName", &TDBDataSet::FDatabaseName, &TDBDataSet::SetDatabaseName);
}

TDBDataSet::TDBDataSet(Classes::TComponent* AOwner)
    : Db::TDataSet(AOwner), FConnection(std::make_unique<TConnectionHolder>()) {}

TDBDataSet::~TDBDataSet() = default;

// Setting the same name again does nothing, even while open. A new name needs a closed dataset and
// drops the held connection, so that the next call of Connection() connects to the new database.
void TDBDataSet::SetDatabaseName(const AnsiString& Value) {
  if (Value == FDatabaseName) return;
  CheckInactive();
  FDatabaseName = Value;
  FConnection->Connection.reset();
}

// Any name not recognised as PostgreSQL counts as SQLite.
bool IsSqliteDatabaseName(const AnsiString& DatabaseName) {
  return !Engine::IsPostgresDatabaseName(DatabaseName.str());
}

// Only parses the name; no connection is made.
TDatabaseNameInfo DescribeDatabaseName(const AnsiString& DatabaseName) {
  const Engine::TDatabaseName parsed = Engine::ParseDatabaseName(DatabaseName.str());
  TDatabaseNameInfo info;
  info.Kind = parsed.IsPostgres()                     ? TDatabaseNameInfo::nkPostgreSql
              : parsed.Form == Engine::nfSqliteMemory ? TDatabaseNameInfo::nkSqliteMemory
                                                      : TDatabaseNameInfo::nkSqliteFile;
  info.File = AnsiString(parsed.File);
  info.Masked = AnsiString(Engine::MaskedDatabaseName(DatabaseName.str(), parsed));
  for (const Engine::TSecretSpan& s : parsed.Secrets) info.Secrets.emplace_back(s.Start, s.Length);
  return info;
}

// Connects on the first call and reuses the result. A failed connect leaves the pointer empty, so
// a later call tries again; the error is raised on behalf of this dataset.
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

// Connects first when no connection is held yet.
bool TDBDataSet::StoresUtf8() {
  return Connection().Connection->StoresUtf8();
}

}  // namespace Dbtables
