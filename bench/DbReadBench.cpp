// Reading a DECIMAL(12,4) column through a forward-only TQuery and TBCDField::GetAsCurrency,
// beside the raw sqlite3 loop over the same column and text, at 10^5 and 10^6 rows.
//   bench_DbReadBench --benchmark_counters_tabular=true   (pin it: taskset -c 1 ...)
#include "DbBenchFixture.h"
#include "vcl/DBTables.h"

namespace {

std::int64_t QuerySum(const voskel::bench::BenchDatabase& d) {
  TQuery q(nullptr);
  q.SetDatabaseName(d.File.c_str());
  q.SetUniDirectional(true);
  q.GetSQL()->SetText("SELECT AMOUNT FROM BENCH");
  q.Open();
  TField* amount = q.FieldByName("AMOUNT");
  std::int64_t sum = 0;
  for (; !q.GetEof(); q.Next()) sum += amount->GetAsCurrency().Val;
  return sum;
}

void BM_RawSqlite(benchmark::State& state) {
  voskel::bench::RunSum(state, voskel::bench::RawSqliteSum);
}

void BM_TQueryBCDField(benchmark::State& state) {
  voskel::bench::RunSum(state, QuerySum);
}

BENCHMARK(BM_RawSqlite)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TQueryBCDField)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
