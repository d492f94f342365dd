// The PostgreSQL side of the parameterised database suites: when VOSKEL_PG_URI names a server
// (a "postgresql://" URI or a libpq keyword string; scripts/pg-server prints one), every
// DatabaseTest also runs against it. Each test gets a schema of its own, created empty and
// dropped with everything in it afterwards; the DatabaseName puts that schema first on the
// search path, so tables named without a schema land there.
#pragma once

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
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

  RawRows Query(const std::string& Sql) {
    PGresult* r = Run(Sql);
    RawRows rows;
    for (int row = 0; row < PQntuples(r); ++row) {
      RawRow values;
      for (int c = 0; c < PQnfields(r); ++c) {
        if (PQgetisnull(r, row, c))
          values.emplace_back(std::nullopt);
        else
          values.emplace_back(
              std::string(PQgetvalue(r, row, c), static_cast<std::size_t>(PQgetlength(r, row, c))));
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
  explicit PgTestDatabase(const std::string& Server)
      : FServer(Server), FSchema(NewSchemaName()), FAdmin(Server) {
    FAdmin.Exec("CREATE SCHEMA " + FSchema);
    FName = WithPgOption(Server, "options", "-c search_path=" + FSchema);
    FRaw.emplace(FName);
  }
  ~PgTestDatabase() override {
    FRaw.reset();
    try {
      FAdmin.Exec("DROP SCHEMA " + FSchema + " CASCADE");
    } catch (...) {
      // A server killed by the test leaves its schema to die with it.
    }
  }
  std::string Engine() const override { return "PostgreSQL"; }
  System::AnsiString DatabaseName() const override { return FName; }
  void Exec(const std::string& Sql) override { FRaw->Exec(Sql); }
  RawRows Query(const std::string& Sql) override { return FRaw->Query(Sql); }
  const std::string& Schema() const { return FSchema; }

 private:
  static std::string NewSchemaName() {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    return "voskel_test_" + std::to_string(getpid()) + "_" + std::to_string(++counter) + "_" +
           std::to_string(random() % 1000000);
  }

  std::string FServer;
  std::string FSchema;
  PgRaw FAdmin;
  std::string FName;
  std::optional<PgRaw> FRaw;
};

inline void AddPgTestDatabaseKinds(std::vector<TestDatabaseKind>& Kinds) {
  const std::string server = PgServerName();
  if (server.empty()) return;
  Kinds.push_back({"PostgreSQL", [server] { return std::make_unique<PgTestDatabase>(server); }});
}

}  // namespace voskel::test
