// The PostgreSQL side of the database benchmarks: the server (VOSKEL_PG_URI, or a throw-away
// one started with scripts/pg-server), a schema of the process's own on it that the
// DatabaseName searches first (dropped at the end), and the growth of the peak resident memory
// over a run (libpq allocates with malloc, outside the C++ heap counter).
#pragma once

#include <libpq-fe.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "DbBenchFixture.h"

namespace voskel::bench {

inline std::string Quoted(const std::string& Text) {
  std::string out = "'";
  for (char c : Text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline std::string RunScript(const std::string& Command) {
  FILE* pipe = popen(Command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + Command);
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, pipe)) out += buf;
  if (pclose(pipe) != 0) throw std::runtime_error(Command + " failed");
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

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
  BenchServer() {
    const char* uri = std::getenv("VOSKEL_PG_URI");
    if (uri && *uri) {
      FServer = uri;
    } else {
      FDir = voskel::bench::TempRoot() + "/pg";
      FScript = (std::filesystem::path(__FILE__).parent_path() / "../scripts/pg-server")
                    .lexically_normal()
                    .string();
      FServer = RunScript(Quoted(FScript) + " start " + Quoted(FDir));
    }
    FSchema = "voskel_bench_" + std::to_string(getpid());
    PGconn* admin = Connect(FServer);
    PQclear(Exec(admin, "CREATE SCHEMA " + FSchema));
    PQfinish(admin);
    const bool uriForm =
        FServer.rfind("postgres", 0) == 0 && FServer.find("://") != std::string::npos;
    FName = uriForm ? FServer + (FServer.find('?') == std::string::npos ? "?" : "&") +
                          "options=-csearch_path%3D" + FSchema
                    : FServer + " options='-csearch_path=" + FSchema + "'";
  }
  ~BenchServer() {
    try {
      PGconn* admin = Connect(FServer);
      PQclear(Exec(admin, "DROP SCHEMA " + FSchema + " CASCADE"));
      PQfinish(admin);
      if (!FDir.empty()) RunScript(Quoted(FScript) + " stop " + Quoted(FDir));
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
  std::string FServer, FDir, FScript, FSchema, FName;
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
