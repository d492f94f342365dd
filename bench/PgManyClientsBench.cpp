// Many processes appending to and reading one PostgreSQL table at once, straight to the server
// and through a connection pooler in transaction mode: P processes, each with its own session,
// alternate an INSERT of a row of their own (outside a transaction) and a read of their rows'
// count and sum (by an index). Reports rows appended per second, the latency of each statement
// (median, 95th and 99th percentile, longest), the processes that failed, and the rows lost or
// stored twice (the table has no key, so a row written twice would show).
//   bench_PgManyClientsBench --benchmark_counters_tabular=true
// The server (scripts/pg-server: max_connections 200) and the pooler (scripts/pg-pooler: 10
// server connections, no reserve) are the benchmark's own.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "PgBenchFixture.h"
#include "support/Scripts.h"
#include "vcl/DBTables.h"

namespace {

using voskel::test::RunScript;

constexpr int kPoolSize = 10;

// A server and a pooler in front of it, for the whole run (the members start in their order).
class Servers {
 public:
  Servers()
      : Direct(FServer.Uri()),
        Pooled(
            RunScript("pg-pooler", {"start", FPoolDir.Path().string(), FServer.Directory().string(),
                                    std::to_string(kPoolSize), "0"})) {}
  ~Servers() {
    try {
      RunScript("pg-pooler", {"stop", FPoolDir.Path().string()});
    } catch (...) {
    }
  }

 private:
  voskel::test::PgServer FServer;
  voskel::test::TempDir FPoolDir{"voskel-pool-"};

 public:
  const std::string Direct, Pooled;
};

Servers& TheServers() {
  static Servers servers;
  return servers;
}

struct TReport {
  int Appended = 0;
  int Failed = 0;
  char Error[200] = {};
};

// Runs Ops statements, appends and reads in turn, and writes the report and each statement's
// milliseconds to Out.
[[noreturn]] void Client(const std::string& Name, int Writer, int Ops, int Out) {
  TReport report;
  std::vector<float> ms;
  try {
    TQuery append(nullptr), read(nullptr);
    for (TQuery* q : {&append, &read}) q->SetDatabaseName(Name.c_str());
    append.GetSQL()->SetText("INSERT INTO rows (writer, n, amount) VALUES (:w, :n, :a)");
    read.GetSQL()->SetText("SELECT count(*) AS c, sum(amount) AS s FROM rows WHERE writer = :w");
    for (int i = 0; i < Ops; ++i) {
      const auto start = std::chrono::steady_clock::now();
      if (i % 2 == 0) {
        append.ParamByName("w")->SetAsInteger(Writer);
        append.ParamByName("n")->SetAsInteger(i);
        append.ParamByName("a")->SetAsString("12.34");
        append.ExecSQL();
        ++report.Appended;
      } else {
        read.ParamByName("w")->SetAsInteger(Writer);
        read.Open();
        if (read.FieldByName("c")->GetAsInteger() != report.Appended) ++report.Failed;
        read.Close();
      }
      ms.push_back(
          std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
    }
  } catch (const Exception& e) {
    ++report.Failed;
    std::snprintf(report.Error, sizeof report.Error, "%s", e.Message.c_str());
  }
  bool written = write(Out, &report, sizeof report) == static_cast<ssize_t>(sizeof report);
  const std::size_t bytes = ms.size() * sizeof(float);
  const std::size_t count = ms.size();
  written = written && write(Out, &count, sizeof count) == static_cast<ssize_t>(sizeof count) &&
            write(Out, ms.data(), bytes) == static_cast<ssize_t>(bytes);
  _exit(report.Failed || !written ? 1 : 0);
}

bool ReadAll(int Fd, void* Data, std::size_t Size) {
  auto* p = static_cast<char*>(Data);
  while (Size > 0) {
    const ssize_t n = read(Fd, p, Size);
    if (n <= 0) return false;
    p += n;
    Size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Args: through the pooler (1) or straight (0), processes, statements per process.
void BM_ManyClients(benchmark::State& state) {
  const bool pooled = state.range(0) == 1;
  const int processes = static_cast<int>(state.range(1));
  const int ops = static_cast<int>(state.range(2));
  Servers& servers = TheServers();
  const std::string name = pooled ? servers.Pooled : servers.Direct;
  for (auto _ : state) {
    state.PauseTiming();
    PGconn* admin = PQconnectdb(servers.Direct.c_str());
    PQsetNoticeProcessor(
        admin, [](void*, const char*) {}, nullptr);
    PQclear(voskel::bench::Exec(admin, "DROP TABLE IF EXISTS rows"));
    PQclear(voskel::bench::Exec(
        admin,
        "CREATE TABLE rows (writer integer, n integer, amount numeric(12,2)); CREATE INDEX ON rows "
        "(writer)"));
    state.ResumeTiming();
    std::map<pid_t, int> running;
    for (int p = 0; p < processes; ++p) {
      int fds[2];
      if (pipe(fds) != 0) return state.SkipWithError("pipe failed");
      const pid_t child = fork();
      if (child < 0) return state.SkipWithError("fork failed");
      if (child == 0) {
        close(fds[0]);
        Client(name, p, ops, fds[1]);
      }
      close(fds[1]);
      running[child] = fds[0];
    }
    int failed = 0, appended = 0;
    std::string firstError;
    std::vector<float> all;
    for (auto& [pid, fd] : running) {
      TReport report;
      std::size_t count = 0;
      std::vector<float> ms;
      bool ok = ReadAll(fd, &report, sizeof report) && ReadAll(fd, &count, sizeof count);
      if (ok) {
        ms.resize(count);
        ok = ReadAll(fd, ms.data(), count * sizeof(float));
      }
      close(fd);
      int status = 0;
      waitpid(pid, &status, 0);
      if (!ok || report.Failed || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ++failed;
        if (firstError.empty()) firstError = ok ? report.Error : "no report";
      }
      appended += report.Appended;
      all.insert(all.end(), ms.begin(), ms.end());
    }
    state.PauseTiming();
    PGresult* r =
        voskel::bench::Exec(admin, "SELECT count(*), count(DISTINCT (writer, n)) FROM rows");
    const long stored = std::atol(PQgetvalue(r, 0, 0));
    const long distinct = std::atol(PQgetvalue(r, 0, 1));
    PQclear(r);
    PQfinish(admin);
    std::sort(all.begin(), all.end());
    const auto at = [&](double q) {
      return all.empty() ? 0.0 : all[static_cast<std::size_t>(q * (all.size() - 1))];
    };
    state.counters["processes"] = processes;
    state.counters["failed"] = failed;
    state.counters["appended"] = appended;
    state.counters["lost"] = static_cast<double>(appended - distinct);
    state.counters["twice"] = static_cast<double>(stored - distinct);
    state.counters["rows_per_s"] =
        benchmark::Counter(static_cast<double>(appended), benchmark::Counter::kIsRate);
    state.counters["p50_ms"] = at(0.5);
    state.counters["p95_ms"] = at(0.95);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = all.empty() ? 0.0 : all.back();
    if (failed) state.SetLabel("first failure: " + firstError);
    state.ResumeTiming();
  }
}

BENCHMARK(BM_ManyClients)
    ->ArgNames({"pooled", "processes", "statements"})
    ->Args({0, 1, 4000})
    ->Args({1, 1, 4000})
    ->Args({0, 50, 400})
    ->Args({1, 50, 400})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
