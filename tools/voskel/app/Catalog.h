// Reading what a database holds without changing it: an SQLite file opened read-only, a
// PostgreSQL session made read-only, and the catalog queries that list its tables and views.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vcl/DBTables.h"

namespace cli {

// Name quoted as an identifier: "name" for PostgreSQL; `name` for SQLite, which takes a "name"
// that names no column for a string.
std::string QuotedIdentifier(const std::string& Name, bool Postgres);

// The name of an SQLite file as a URI that opens it read-only; other names as they are.
std::string ReadOnlyName(const std::string& Name);

// A connection that cannot write: every query made through Query shares it.
class ReadOnlyDatabase {
 public:
  explicit ReadOnlyDatabase(const std::string& Database);
  bool Postgres() const noexcept { return FPostgres; }
  // The name the datasets open (the read-only URI of an SQLite file).
  const std::string& Name() const noexcept { return FName; }
  // An open forward-only query; Params bind :P0, :P1, ...
  std::unique_ptr<Dbtables::TQuery> Query(const std::string& Sql,
                                          const std::vector<AnsiString>& Params = {}) const;
  void Exec(const std::string& Sql) const;

  // Tables and views: NAME, KIND and (SQLite) WITHOUT_ROWID, (PostgreSQL) ID, SCHEMA_NAME and
  // VISIBLE. KIND is SQLite's 'table', 'view' or 'virtual', PostgreSQL's relkind.
  std::unique_ptr<Dbtables::TQuery> AllTables() const;
  // The one Name (as typed) names; Failure "no table named NAME" when there is none.
  std::unique_ptr<Dbtables::TQuery> NamedTable(const std::string& Name) const;

 private:
  std::string FName;
  bool FPostgres;
  Dbtables::TDatabase FDatabase{nullptr};
};

}  // namespace cli
