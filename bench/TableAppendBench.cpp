// Appending one row to a table of 10^3 to 10^6 rows through a TTable opened forward-only, on
// SQLite and PostgreSQL: what an append takes does not grow with the table. A table opened
// bidirectionally, whose Append reads every row first, is shown beside it. Each iteration opens
// the table, appends, posts and closes, as `voskel table ... --append` does.
//
//   VOSKEL_PG_URI=... taskset -c 1 bench_TableAppendBench --benchmark_counters_tabular=true
//
// Without VOSKEL_PG_URI the program starts a throw-away server with scripts/pg-server.
#include <algorithm>
#include <map>

#include "DbBenchFixture.h"
#include "PgBenchFixture.h"
#include "vcl/DBTables.h"

namespace {

using voskel::bench::BenchServer;
using voskel::bench::Exec;

// A PostgreSQL table of the size, made once per process.
const std::string& PgTable(std::int64_t rows) {
  static std::map<std::int64_t, std::string> made;
  auto found = made.find(rows);
  if (found != made.end()) return found->second;
  const std::string name = "append_" + std::to_string(rows);
  PGconn* conn = BenchServer::Connect(voskel::bench::Server().Name());
  PQclear(Exec(conn,
               "CREATE TABLE " + name + " (id bigint PRIMARY KEY, amount numeric(12,4) NOT NULL)"));
  PQclear(Exec(conn, "INSERT INTO " + name + " SELECT g, g / 10000.0 FROM generate_series(1, " +
                         std::to_string(rows) + ") g"));
  PQclear(Exec(conn, "VACUUM ANALYZE " + name));
  PQfinish(conn);
  return made.emplace(rows, name).first->second;
}

// Opens the table, appends a row with Id (0: the engine's own) and closes it; false when the
// posted row does not show the amount.
bool AppendOne(const std::string& DatabaseName, const std::string& Table, bool ForwardOnly,
               std::int64_t Id) {
  TTable t(nullptr);
  t.SetDatabaseName(DatabaseName.c_str());
  t.SetTableName(Table.c_str());
  t.SetUniDirectional(ForwardOnly);
  t.Open();
  t.Append();
  if (Id != 0) static_cast<TLargeintField*>(t.FieldByName("id"))->SetAsLargeInt(Id);
  t.FieldByName(Id != 0 ? "amount" : "AMOUNT")->SetAsString("1.5");
  t.Post();
  const bool ok = t.FieldByName(Id != 0 ? "amount" : "AMOUNT")->GetAsString() == "1.5";
  t.Close();
  return ok;
}

template <class Memory>
void RunAppends(benchmark::State& state, const std::string& DatabaseName, const std::string& Table,
                bool ForwardOnly, bool OwnIds, const char* Counter) {
  static std::int64_t nextId = 10000000;
  double peak = 0;
  for (auto _ : state) {
    Memory memory;
    const bool ok = AppendOne(DatabaseName, Table, ForwardOnly, OwnIds ? ++nextId : 0);
    peak = std::max(peak, memory.KiB());
    if (!ok) {
      state.SkipWithError("the posted row does not show its amount");
      break;
    }
  }
  state.counters[Counter] = peak;
}

void BM_SqliteAppend(benchmark::State& state, bool ForwardOnly) {
  const voskel::bench::BenchDatabase& d = voskel::bench::Database(state.range(0));
  RunAppends<voskel::bench::PeakHeap>(state, d.File, "BENCH", ForwardOnly, false, "peak_KiB");
}

void BM_PgAppend(benchmark::State& state, bool ForwardOnly) {
  const std::string& table = PgTable(state.range(0));
  RunAppends<voskel::bench::PeakRss>(state, voskel::bench::Server().Name(), table, ForwardOnly,
                                     true, "peak_rss_growth_KiB");
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK_CAPTURE(BM_SqliteAppend, ForwardOnly, true)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_SqliteAppend, Bidirectional, false)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_PgAppend, ForwardOnly, true)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_PgAppend, Bidirectional, false)->Apply(Sizes);

BENCHMARK_MAIN();
