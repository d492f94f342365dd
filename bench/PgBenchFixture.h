// The PostgreSQL side of the database benchmarks: the server (VOSKEL_PG_URI, or a throw-away
// one of the benchmark's own), a schema of the process's own on it that the
// DatabaseName searches first (dropped at the end), and the growth of the peak resident memory
// over a run (libpq allocates with malloc, outside the C++ heap counter).
#pragma once

#include <libpq-fe.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "DbBenchFixture.h"
#include "support/PgName.h"
#include "support/PgServer.h"

namespace voskel::bench {

inline PGresult* Exec(PGconn* conn, const std::string& Sql) {
  PGresult* r = PQexec(conn, Sql.c_str());
  const ExecStatusType s = PQresultStatus(r);
  if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
    const std::string message = PQresultErrorMessage(r);
    PQclear(r);
    throw std::runtime_error(message);
  }
  return r;
}

// The server, and a schema of this process on it that the DatabaseName searches first.
class BenchServer {
 public:
  BenchServer() : FServer(voskel::test::PgServerName()) {
    if (FServer.empty()) {
      FOwn = std::make_unique<voskel::test::PgServer>();
      FServer = FOwn->Uri();
    }
    FSchema = "voskel_bench_" + std::to_string(getpid());
    PGconn* admin = Connect(FServer);
    PQclear(Exec(admin, "CREATE SCHEMA " + FSchema));
    PQfinish(admin);
    FName = voskel::test::WithPgOption(FServer, "options", "-csearch_path=" + FSchema);
  }
  ~BenchServer() {
    try {
      PGconn* admin = Connect(FServer);
      PQclear(Exec(admin, "DROP SCHEMA " + FSchema + " CASCADE"));
      PQfinish(admin);
    } catch (...) {
    }
  }
  static PGconn* Connect(const std::string& Name) {
    PGconn* conn = PQconnectdb(Name.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
      const std::string message = PQerrorMessage(conn);
      PQfinish(conn);
      throw std::runtime_error(message);
    }
    return conn;
  }
  // The DatabaseName of the schema.
  const std::string& Name() const { return FName; }

 private:
  std::unique_ptr<voskel::test::PgServer> FOwn;
  std::string FServer, FSchema, FName;
};

inline BenchServer& Server() {
  static BenchServer server;
  return server;
}

// Growth of the peak resident memory over a run (peak reset at the start).
class PeakRss {
 public:
  PeakRss() {
    std::ofstream("/proc/self/clear_refs") << "5";
    FBase = Read("VmRSS:");
  }
  double KiB() const { return static_cast<double>(Read("VmHWM:") - FBase); }

 private:
  static long Read(const char* Key) {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
      if (word == Key) {
        long kib = 0;
        status >> kib;
        return kib;
      }
    return 0;
  }
  long FBase = 0;
};

}  // namespace voskel::bench
