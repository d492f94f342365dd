// The PostgreSQL side of the parameterised database suites: when VOSKEL_PG_URI names a server
// (a "postgresql://" URI or a libpq keyword string; scripts/pg-server prints one), every
// DatabaseTest also runs against it. Each test gets a schema of its own, created empty and
// dropped with everything in it afterwards; the DatabaseName puts that schema first on the
// search path, so tables named without a schema land there. When VOSKEL_PG_POOLER_URI names a
// connection pooler in transaction mode in front of that server (scripts/pg-pooler), they run
// through it too, the tests' own raw access going straight to the server.
#pragma once

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include "platform/db/TestDatabase.h"

namespace voskel::test {

// The server named by VOSKEL_PG_URI, or empty when the suites run on SQLite alone.
inline std::string PgServerName() {
  const char* uri = std::getenv("VOSKEL_PG_URI");
  return uri ? uri : "";
}

// The pooler in front of it, or empty.
inline std::string PgPoolerName() {
  const char* uri = std::getenv("VOSKEL_PG_POOLER_URI");
  return uri ? uri : "";
}

// Name with a libpq option added, in the form the name is written in.
inline std::string WithPgOption(const std::string& Name, const std::string& Keyword,
                                const std::string& Value) {
  const bool uri = Name.rfind("postgresql://", 0) == 0 || Name.rfind("postgres://", 0) == 0;
  if (!uri) {
    std::string quoted;
    for (char c : Value) {
      if (c == '\'' || c == '\\') quoted += '\\';
      quoted += c;
    }
    return Name + " " + Keyword + "='" + quoted + "'";
  }
  std::string encoded;
  for (unsigned char c : Value) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.') {
      encoded += static_cast<char>(c);
    } else {
      static const char hex[] = "0123456789ABCDEF";
      encoded += '%';
      encoded += hex[c >> 4];
      encoded += hex[c & 15];
    }
  }
  return Name + (Name.find('?') == std::string::npos ? "?" : "&") + Keyword + "=" + encoded;
}

// Raw access to a PostgreSQL server with libpq.
class PgRaw {
 public:
  explicit PgRaw(const std::string& Conninfo) : FConn(PQconnectdb(Conninfo.c_str())) {
    if (PQstatus(FConn) != CONNECTION_OK) {
      const std::string message = PQerrorMessage(FConn);
      PQfinish(FConn);
      throw std::runtime_error("cannot connect to the test server: " + message);
    }
    PQsetNoticeProcessor(
        FConn, [](void*, const char*) {}, nullptr);
  }
  ~PgRaw() { PQfinish(FConn); }
  PgRaw(const PgRaw&) = delete;
  PgRaw& operator=(const PgRaw&) = delete;

  void Exec(const std::string& Sql) { PQclear(Run(Sql)); }

  // Rows as the server writes them; with TrimNumeric, NUMERIC values without the trailing zeros
  // of their scale ("7.5000" as "7.5", "7.0000" as "7"), the way SQLite writes numbers.
  RawRows Query(const std::string& Sql, bool TrimNumeric = false) {
    PGresult* r = Run(Sql);
    RawRows rows;
    for (int row = 0; row < PQntuples(r); ++row) {
      RawRow values;
      for (int c = 0; c < PQnfields(r); ++c) {
        if (PQgetisnull(r, row, c)) {
          values.emplace_back(std::nullopt);
          continue;
        }
        std::string text(PQgetvalue(r, row, c), static_cast<std::size_t>(PQgetlength(r, row, c)));
        const Oid numeric = 1700;
        if (TrimNumeric && PQftype(r, c) == numeric && text.find('.') != std::string::npos) {
          while (text.back() == '0') text.pop_back();
          if (text.back() == '.') text.pop_back();
        }
        values.emplace_back(std::move(text));
      }
      rows.push_back(std::move(values));
    }
    PQclear(r);
    return rows;
  }

  PGconn* Handle() const { return FConn; }

 private:
  PGresult* Run(const std::string& Sql) {
    PGresult* r = PQexec(FConn, Sql.c_str());
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      const std::string message = PQresultErrorMessage(r);
      PQclear(r);
      throw std::runtime_error(message + " in: " + Sql);
    }
    return r;
  }

  PGconn* FConn;
};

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

// A server of a test's own, made with scripts/pg-server in a temporary directory, for tests that
// stop or kill it or need password authentication; stopped and removed at the end.
class PgServer {
 public:
  // With a Password the user voskel must give it; otherwise connections are trusted.
  explicit PgServer(const std::string& Password = "") : FPassword(Password) { Start(); }
  ~PgServer() {
    try {
      Run("stop");
    } catch (...) {
    }
  }
  PgServer(const PgServer&) = delete;
  PgServer& operator=(const PgServer&) = delete;

  // The URI of the database voskel_test.
  const std::string& Uri() const { return FUri; }
  const std::filesystem::path& Directory() const { return FDir.Path(); }
  void Start() {
    FUri = Run("start");
    while (!FUri.empty() && (FUri.back() == '\n' || FUri.back() == '\r')) FUri.pop_back();
  }
  // Stops the server at once, as a crash would: the next start recovers from the WAL.
  void Kill() { Run("kill"); }

 private:
  static std::string Quoted(const std::string& Text) {
    std::string out = "'";
    for (char c : Text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }
  std::string Run(const char* Command) {
    const std::filesystem::path script =
        std::filesystem::path(__FILE__).parent_path() / "../../../scripts/pg-server";
    std::string line = "PG_SERVER_PASSWORD=" + Quoted(FPassword) + " " +
                       Quoted(script.lexically_normal().string()) + " " + Command + " " +
                       Quoted(FDir.Path().string());
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run scripts/pg-server");
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe)) out += buf;
    if (pclose(pipe) != 0)
      throw std::runtime_error(std::string("scripts/pg-server ") + Command + " failed: " + out);
    return out;
  }

  TempDir FDir;
  std::string FPassword;
  std::string FUri;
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
