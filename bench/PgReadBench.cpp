// Reading a NUMERIC(12,4) column of 10^5 and 10^6 rows from PostgreSQL through a forward-only
// TQuery and TBCDField::GetAsCurrency, beside raw libpq reading the same rows in single-row mode
// and converting the same text; raw libpq taking the whole result at once is shown for its
// memory. Each run reports the growth of the process's peak resident memory (libpq allocates
// with malloc, outside the C++ heap counter). A bidirectional TTable over the same table, opened
// in a transaction, walks it back to front from Last: with its window of records (the default)
// and with every record kept (WindowSize 0).
//
//   VOSKEL_PG_URI=... taskset -c 1 bench_PgReadBench --benchmark_counters_tabular=true
//
// Without VOSKEL_PG_URI the program starts a throw-away server with scripts/pg-server (best
// pinned to the other core: start it with taskset -c 0 and pass its URI instead). The tables
// are made once per size in a schema of the program's own, dropped at the end.
#include <libpq-fe.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

#include "DbBenchFixture.h"
#include "PgBenchFixture.h"
#include "vcl/DBTables.h"

namespace {

using voskel::bench::BenchServer;
using voskel::bench::Exec;
using voskel::bench::PeakRss;
using voskel::bench::Server;

struct PgTable {
  std::string Name;
  std::int64_t Rows = 0;
  std::int64_t RawSum = 0;  // the sum of the amounts in ten-thousandths
};

// Amounts up to 10^8 with four places, spread over both signs.
const PgTable& Table(std::int64_t rows) {
  static std::map<std::int64_t, PgTable> made;
  auto found = made.find(rows);
  if (found != made.end()) return found->second;
  PgTable t;
  t.Name = "bench_" + std::to_string(rows);
  t.Rows = rows;
  PGconn* conn = BenchServer::Connect(Server().Name());
  PQclear(Exec(
      conn, "CREATE TABLE " + t.Name + " (id integer PRIMARY KEY, amount numeric(12,4) NOT NULL)"));
  PQclear(Exec(conn, "INSERT INTO " + t.Name +
                         " SELECT g, ((g::numeric * 982451653) % 1999999999999 - 999999999999) "
                         "/ 10000 FROM generate_series(1, " +
                         std::to_string(rows) + ") g"));
  PQclear(Exec(conn, "VACUUM ANALYZE " + t.Name));
  PGresult* r = Exec(conn, "SELECT (sum(amount) * 10000)::int8 FROM " + t.Name);
  t.RawSum = std::strtoll(PQgetvalue(r, 0, 0), nullptr, 10);
  PQclear(r);
  PQfinish(conn);
  return made.emplace(rows, t).first->second;
}

std::int64_t QuerySum(const PgTable& t) {
  TQuery q(nullptr);
  q.SetDatabaseName(Server().Name().c_str());
  q.SetUniDirectional(true);
  q.GetSQL()->SetText(("SELECT amount FROM " + t.Name).c_str());
  q.Open();
  TField* amount = q.FieldByName("amount");
  std::int64_t sum = 0;
  for (; !q.GetEof(); q.Next()) sum += amount->GetAsCurrency().Val;
  return sum;
}

// The peer: the same statement through libpq's extended protocol, one row at a time.
std::int64_t RawSingleRowSum(const PgTable& t) {
  PGconn* conn = BenchServer::Connect(Server().Name());
  const std::string sql = "SELECT amount FROM " + t.Name;
  if (!PQsendQueryParams(conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) ||
      !PQsetSingleRowMode(conn))
    throw std::runtime_error(PQerrorMessage(conn));
  std::int64_t sum = 0;
  while (PGresult* r = PQgetResult(conn)) {
    if (PQresultStatus(r) == PGRES_SINGLE_TUPLE) {
      std::int64_t raw = 0;
      if (!voskel::bench::ParseRaw(PQgetvalue(r, 0, 0), raw))
        throw std::runtime_error("unexpected text");
      sum += raw;
    } else if (PQresultStatus(r) != PGRES_TUPLES_OK) {
      throw std::runtime_error(PQresultErrorMessage(r));
    }
    PQclear(r);
  }
  PQfinish(conn);
  return sum;
}

// libpq's plain way: the whole result in memory, then a loop over it.
std::int64_t RawWholeResultSum(const PgTable& t) {
  PGconn* conn = BenchServer::Connect(Server().Name());
  PGresult* r = Exec(conn, "SELECT amount FROM " + t.Name);
  std::int64_t sum = 0;
  for (int row = 0; row < PQntuples(r); ++row) {
    std::int64_t raw = 0;
    if (!voskel::bench::ParseRaw(PQgetvalue(r, row, 0), raw))
      throw std::runtime_error("unexpected text");
    sum += raw;
  }
  PQclear(r);
  PQfinish(conn);
  return sum;
}

// Every row fetched (Last), then read from the last to the first, in a transaction.
template <int Window>
std::int64_t TableSum(const PgTable& t) {
  TDatabase transaction(nullptr);
  transaction.SetDatabaseName(Server().Name().c_str());
  transaction.Open();
  transaction.StartTransaction();
  TTable table(nullptr);
  table.SetDatabaseName(Server().Name().c_str());
  table.SetTableName(t.Name.c_str());
  table.SetWindowSize(Window);
  table.Open();
  TField* amount = table.FieldByName("amount");
  table.Last();
  std::int64_t sum = 0;
  for (; !table.GetBof(); table.Prior()) sum += amount->GetAsCurrency().Val;
  const bool all = table.GetRecordCount() == t.Rows;
  table.Close();
  transaction.Commit();
  return all ? sum : sum ^ 1;
}

template <class F>
void RunPg(benchmark::State& state, F&& Sum) {
  const PgTable& t = Table(state.range(0));
  double peak = 0;
  for (auto _ : state) {
    PeakRss rss;
    const std::int64_t sum = Sum(t);
    peak = std::max(peak, rss.KiB());
    if (sum != t.RawSum) {
      state.SkipWithError("wrong sum");
      break;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * t.Rows);
  state.counters["peak_rss_growth_KiB"] = peak;
}

void BM_RawLibpqSingleRow(benchmark::State& state) {
  RunPg(state, RawSingleRowSum);
}
void BM_TQueryBCDField(benchmark::State& state) {
  RunPg(state, QuerySum);
}
void BM_RawLibpqWholeResult(benchmark::State& state) {
  RunPg(state, RawWholeResultSum);
}
void BM_TTableWindowInTransaction(benchmark::State& state) {
  RunPg(state, TableSum<8192>);
}
void BM_TTableEveryRecordInTransaction(benchmark::State& state) {
  RunPg(state, TableSum<0>);
}

double Seconds(clockid_t Clock) {
  timespec ts{};
  clock_gettime(Clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  const std::size_t n = Values.size();
  return n == 0 ? 0 : n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

// TQuery and the raw single-row loop run back to back in each iteration (in turn first), so a
// machine shared with other work slows both alike; the counters are the medians of the
// iterations' time ratios, which a burst of other work in one iteration does not move.
void BM_TQueryOverRawSingleRow(benchmark::State& state) {
  const PgTable& t = Table(state.range(0));
  std::vector<double> wallRatios, cpuRatios;
  bool queryFirst = false;
  for (auto _ : state) {
    double wall[2] = {0, 0}, cpu[2] = {0, 0};
    for (int turn = 0; turn < 2; ++turn) {
      const bool query = (turn == 0) == queryFirst;
      const double w = Seconds(CLOCK_MONOTONIC), c = Seconds(CLOCK_PROCESS_CPUTIME_ID);
      const std::int64_t sum = query ? QuerySum(t) : RawSingleRowSum(t);
      wall[query] = Seconds(CLOCK_MONOTONIC) - w;
      cpu[query] = Seconds(CLOCK_PROCESS_CPUTIME_ID) - c;
      if (sum != t.RawSum) state.SkipWithError("wrong sum");
    }
    wallRatios.push_back(wall[1] / wall[0]);
    cpuRatios.push_back(cpu[1] / cpu[0]);
    queryFirst = !queryFirst;
  }
  state.counters["wall_ratio"] = Median(wallRatios);
  state.counters["cpu_ratio"] = Median(cpuRatios);
}

BENCHMARK(BM_RawLibpqSingleRow)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TQueryBCDField)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawLibpqWholeResult)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TTableWindowInTransaction)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TTableEveryRecordInTransaction)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TQueryOverRawSingleRow)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(16)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
