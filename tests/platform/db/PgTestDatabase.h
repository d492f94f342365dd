// The PostgreSQL side of the parameterised database suites: when VOSKEL_PG_URI names a server
// (a "postgresql://" URI or a libpq keyword string; scripts/pg-server prints one), every
// DatabaseTest also runs against it. Each test gets a schema of its own, created empty and
// dropped with everything in it afterwards; the DatabaseName puts that schema first on the
// search path, so tables named without a schema land there. When VOSKEL_PG_POOLER_URI names a
// connection pooler in transaction mode in front of that server (scripts/pg-pooler), they run
// through it too, the tests' own raw access going straight to the server.
#pragma once

#include <unistd.h>

#include <atomic>
#include <random>
#include <string>

#include "platform/db/TestDatabase.h"
#include "support/PgName.h"
#include "support/PgRaw.h"
#include "support/PgServer.h"

namespace voskel::test {

// A fresh schema on the server named by Server, dropped with its contents at the end.
class PgTestDatabase : public TestDatabase {
 public:
  // Through, when given, the pooler named by Through; the raw access always straight.
  explicit PgTestDatabase(const std::string& Server, const std::string& Through = "")
      : FSchema(NewSchemaName()),
        FName(WithPgOption(Through.empty() ? Server : Through, "options",
                           "-c search_path=" + FSchema)),
        FRawName(WithPgOption(Server, "options", "-c search_path=" + FSchema)),
        FRaw(FRawName) {
    FRaw.Exec("CREATE SCHEMA " + FSchema);
  }
  ~PgTestDatabase() override {
    try {
      // A session of the test still holding a table must not make this wait for ever.
      FRaw.Exec("SET lock_timeout TO '10s'");
      FRaw.Exec("DROP SCHEMA " + FSchema + " CASCADE");
    } catch (...) {
      // Left to the throw-away server.
    }
  }
  std::string Engine() const override { return "PostgreSQL"; }
  System::AnsiString DatabaseName() const override { return FName; }
  std::string ProgramName() const override { return FRawName; }
  void Exec(const std::string& Sql) override { FRaw.Exec(Sql); }
  // For the suites shared with SQLite: NUMERIC values as SQLite writes them.
  RawRows Query(const std::string& Sql) override { return FRaw.Query(Sql, true); }
  // Values exactly as the server writes them.
  RawRows ServerQuery(const std::string& Sql) { return FRaw.Query(Sql); }
  const std::string& Schema() const { return FSchema; }

 private:
  static std::string NewSchemaName() {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    return "voskel_test_" + std::to_string(getpid()) + "_" + std::to_string(++counter) + "_" +
           std::to_string(random() % 1000000);
  }

  std::string FSchema;
  std::string FName;
  std::string FRawName;
  PgRaw FRaw;  // on the search path of the schema, which need not exist yet
};

// A database of a test's own on the server named by Server, dropped at the end. Through a pooler
// it has a pool of its own: no other test's sessions, settings or open transactions.
class PgOwnDatabase {
 public:
  explicit PgOwnDatabase(const std::string& Server)
      : FServer(Server),
        FDatabase("voskel_db_" + std::to_string(getpid()) + "_" + std::to_string(++Counter())) {
    PgRaw(FServer).Exec("CREATE DATABASE " + FDatabase);
  }
  ~PgOwnDatabase() {
    try {
      PgRaw(FServer).Exec("DROP DATABASE " + FDatabase + " WITH (FORCE)");
    } catch (...) {
      // Left to the throw-away server.
    }
  }
  PgOwnDatabase(const PgOwnDatabase&) = delete;
  PgOwnDatabase& operator=(const PgOwnDatabase&) = delete;

  // Name (the server's, or a pooler's in front of it) for this database.
  std::string On(const std::string& Name) const { return WithPgOption(Name, "dbname", FDatabase); }

 private:
  static std::atomic<unsigned>& Counter() {
    static std::atomic<unsigned> counter{0};
    return counter;
  }

  std::string FServer;
  std::string FDatabase;
};

// Tests of what only PostgreSQL shows; skipped when VOSKEL_PG_URI names no server.
class PgOnlyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string server = PgServerName();
    if (server.empty()) GTEST_SKIP() << "VOSKEL_PG_URI names no PostgreSQL server";
    db = std::make_unique<PgTestDatabase>(server);
  }
  void TearDown() override { db.reset(); }
  std::unique_ptr<PgTestDatabase> db;
};

inline void AddPgTestDatabaseKinds(std::vector<TestDatabaseKind>& Kinds) {
  const std::string server = PgServerName();
  if (server.empty()) return;
  Kinds.push_back({"PostgreSQL", [server] { return std::make_unique<PgTestDatabase>(server); }});
  const std::string pooler = PgPoolerName();
  if (!pooler.empty())
    Kinds.push_back({"PgPooler", [server, pooler] {
                       return std::make_unique<PgTestDatabase>(server, pooler);
                     }});
}

}  // namespace voskel::test
