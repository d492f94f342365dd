// Throw-away databases for dataset tests that run against every engine from one parameterised
// suite. A TestDatabase names a fresh, empty database the datasets can open (DatabaseName) and
// gives raw access through the engine's own client, to prepare tables and to check what was
// really written. Suites derive from DatabaseTest and instantiate with
// VOSKEL_INSTANTIATE_DATABASE_TESTS(Suite); each engine appears as its own test name.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "PosixCompat.h"
#include "support/RawRows.h"
#include "support/TempDir.h"
#include "vcl/DBTables.h"
#include "vcl/System.h"

namespace voskel::test {

class TestDatabase {
 public:
  virtual ~TestDatabase() = default;
  // "SQLite", "PostgreSQL": the engine, for engine-specific expectations.
  virtual std::string Engine() const = 0;
  // What a dataset's DatabaseName is set to.
  virtual System::AnsiString DatabaseName() const = 0;
  // The name the engine's own program (sqlite3, psql) opens the database by.
  virtual std::string ProgramName() const { return DatabaseName().str(); }
  // Runs SQL (several statements allowed) outside the platform; std::runtime_error on failure.
  virtual void Exec(const std::string& Sql) = 0;
  // Rows as the engine's client renders them, NULL as nullopt.
  virtual RawRows Query(const std::string& Sql) = 0;
};

// Raw access to an SQLite file with the sqlite3 API.
class SqliteRaw {
 public:
  explicit SqliteRaw(const std::string& Path) {
    if (sqlite3_open(Path.c_str(), &FDb) != SQLITE_OK) {
      const std::string message = sqlite3_errmsg(FDb);
      sqlite3_close(FDb);
      throw std::runtime_error(message);
    }
    sqlite3_busy_timeout(FDb, 10000);
  }
  ~SqliteRaw() { sqlite3_close(FDb); }
  SqliteRaw(const SqliteRaw&) = delete;
  SqliteRaw& operator=(const SqliteRaw&) = delete;

  void Exec(const std::string& Sql) {
    char* error = nullptr;
    if (sqlite3_exec(FDb, Sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string message = error ? error : "sqlite3_exec failed";
      sqlite3_free(error);
      throw std::runtime_error(message + " in: " + Sql);
    }
  }

  RawRows Query(const std::string& Sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(FDb, Sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string(sqlite3_errmsg(FDb)) + " in: " + Sql);
    RawRows rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      RawRow row;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        const unsigned char* text = sqlite3_column_text(stmt, c);
        if (text)
          row.emplace_back(reinterpret_cast<const char*>(text));
        else
          row.emplace_back(std::nullopt);
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(FDb));
    return rows;
  }

  sqlite3* Handle() const { return FDb; }

 private:
  sqlite3* FDb = nullptr;
};

// A fresh file in the journal mode given (WAL, as files the datasets make are, by default).
class SqliteTestDatabase : public TestDatabase {
 public:
  explicit SqliteTestDatabase(const std::string& JournalMode = "wal")
      : FFile((FDir.Path() / "test.db").string()), FRaw(FFile) {
    FRaw.Exec("PRAGMA journal_mode=" + JournalMode);
  }
  std::string Engine() const override { return "SQLite"; }
  System::AnsiString DatabaseName() const override { return FFile; }
  void Exec(const std::string& Sql) override { FRaw.Exec(Sql); }
  RawRows Query(const std::string& Sql) override { return FRaw.Query(Sql); }
  const std::string& File() const { return FFile; }

 private:
  TempDir FDir;
  std::string FFile;
  SqliteRaw FRaw;
};

struct TestDatabaseKind {
  std::string Name;
  std::function<std::unique_ptr<TestDatabase>()> Create;
};

inline void PrintTo(const TestDatabaseKind& Kind, std::ostream* Out) {
  *Out << Kind.Name;
}

inline void AddPgTestDatabaseKinds(std::vector<TestDatabaseKind>& Kinds);  // PgTestDatabase.h

inline std::vector<TestDatabaseKind> TestDatabaseKinds() {
  std::vector<TestDatabaseKind> kinds;
  kinds.push_back({"SQLite", [] { return std::make_unique<SqliteTestDatabase>(); }});
  AddPgTestDatabaseKinds(kinds);
  return kinds;
}

class DatabaseTest : public ::testing::TestWithParam<TestDatabaseKind> {
 protected:
  void SetUp() override { db = GetParam().Create(); }
  void TearDown() override { db.reset(); }
  // The table Name of the test's database, open.
  std::unique_ptr<Dbtables::TTable> OpenTable(const char* Name = "T") {
    auto t = std::make_unique<Dbtables::TTable>(nullptr);
    t->SetDatabaseName(db->DatabaseName());
    t->SetTableName(Name);
    t->Open();
    return t;
  }
  std::unique_ptr<TestDatabase> db;
};

}  // namespace voskel::test

#define VOSKEL_INSTANTIATE_DATABASE_TESTS(Suite)                                   \
  INSTANTIATE_TEST_SUITE_P(                                                        \
      Engines, Suite, ::testing::ValuesIn(::voskel::test::TestDatabaseKinds()),    \
      [](const ::testing::TestParamInfo<::voskel::test::TestDatabaseKind>& info) { \
        return info.param.Name;                                                    \
      })

#if VOSKEL_WITH_POSTGRESQL
#include "platform/db/PgTestDatabase.h"
#else
// Built without the PostgreSQL engine: the suites run on SQLite alone.
inline void voskel::test::AddPgTestDatabaseKinds(std::vector<TestDatabaseKind>&) {}
#endif
