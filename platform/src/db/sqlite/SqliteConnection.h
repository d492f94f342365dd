// One open SQLite database, shared by the datasets that name it.
#pragma once

#include <memory>
#include <string>

#include "SqliteEngine.h"

namespace Db::Engine {

// Puts one sqlite3 handle behind the TConnection interface for statements, table descriptions and
// transactions. An instance must be owned by a std::shared_ptr before shared_from_this can work.
class TSqliteConnection : public TConnection,
                          public std::enable_shared_from_this<TSqliteConnection> {
 public:
  explicit TSqliteConnection(const std::string& Path);
  ~TSqliteConnection() override;

  std::unique_ptr<TCursor> Prepare(const std::string& Sql) override;
  std::string Placeholder(int Number) const override;
  TTableInfo DescribeTable(const std::string& Table) override;
  void StartTransaction() override;
  void Commit() override;
  // An exception leaving here would terminate the program, so a failure cannot reach the caller as
  // one.
  void Rollback() noexcept override;

  sqlite3* Handle() const noexcept { return FDb; }

 private:
  void Exec(const char* Sql);
  void SetWalMode(const std::string& Path);
  sqlite3* FDb = nullptr;
};

}  // namespace Db::Engine
