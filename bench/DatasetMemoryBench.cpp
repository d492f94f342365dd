// The memory a bidirectional TDecimalQuery holds once every row of (ID, DECIMAL(12,4), NOTE) is
// fetched, beside SQLite's own whole result of the same statement (sqlite3_get_table) and a
// TDecimalTable over the table, which keeps a window of records (and with WindowSize 0 every
// one), at 10^5, 10^6 and 10^7 rows; each run then walks the rows back to front and checks the
// amounts' sum.
//   bench_DatasetMemoryBench --benchmark_counters_tabular=true   (pin it: taskset -c 1 ...)
#include <cstring>

#include "DbBenchFixture.h"
#include "vcl/DBTables.h"
#include "voskel/DecimalField.h"
#include "voskel/DecimalQuery.h"
#include "voskel/DecimalTable.h"

namespace {

using voskel::bench::BenchDatabase;

const char* const kSql = "SELECT ID, AMOUNT, NOTE FROM BENCH";

template <class F>
void RunHeld(benchmark::State& state, F&& Held) {
  const BenchDatabase& d = voskel::bench::Database(state.range(0));
  double peak = 0;
  for (auto _ : state) {
    voskel::bench::PeakHeap heap;
    const std::int64_t sum = Held(d);
    peak = std::max(peak, heap.KiB());
    if (sum != d.RawSum) {
      state.SkipWithError("wrong sum");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * d.Rows);
  state.counters["peak_MiB"] = peak / 1024.0;
  state.counters["bytes_per_row"] = peak * 1024.0 / static_cast<double>(d.Rows);
}

// Every row fetched (Last), then read from the last to the first.
std::int64_t BackToFrontSum(const BenchDatabase& d, TDataSet& q) {
  q.Open();
  TField* amount = q.FieldByName("AMOUNT");
  static_cast<TDecimalField*>(amount)->SetPrecision(4);
  q.Last();
  TField* note = q.FieldByName("NOTE");
  std::int64_t sum = 0, bytes = 0;
  for (; !q.GetBof(); q.Prior()) {
    sum += amount->GetAsCurrency().Val;
    bytes += note->GetAsString().Length();
  }
  return bytes == d.NoteAnsiBytes && q.GetRecordCount() == d.Rows ? sum : sum ^ 1;
}

std::int64_t QuerySum(const BenchDatabase& d) {
  TDecimalQuery q(nullptr);
  q.SetDatabaseName(d.File.c_str());
  q.GetSQL()->SetText(kSql);
  return BackToFrontSum(d, q);
}

template <int Window>
std::int64_t TableSum(const BenchDatabase& d) {
  TDecimalTable t(nullptr);
  t.SetDatabaseName(d.File.c_str());
  t.SetTableName("BENCH");
  t.SetWindowSize(Window);
  return BackToFrontSum(d, t);
}

// The peer: SQLite's whole result as text, read back to front.
std::int64_t WholeTableSum(const BenchDatabase& d) {
  sqlite3* db = nullptr;
  voskel::bench::Check(db,
                       sqlite3_open_v2(d.File.c_str(), &db, voskel::bench::kRawOpenFlags, nullptr));
  char** table = nullptr;
  int rows = 0, columns = 0;
  voskel::bench::Check(db, sqlite3_get_table(db, kSql, &table, &rows, &columns, nullptr));
  std::int64_t sum = 0, bytes = 0;
  for (int r = rows; r >= 1; --r) {
    std::int64_t raw = 0;
    if (!voskel::bench::ParseRaw(table[r * columns + 1], raw)) raw = 0;
    sum += raw;
    bytes += static_cast<std::int64_t>(std::strlen(table[r * columns + 2]));
  }
  sqlite3_free_table(table);
  sqlite3_close(db);
  return bytes == d.NoteUtf8Bytes && rows == d.Rows ? sum : sum ^ 1;
}

void BM_SqliteWholeTable(benchmark::State& state) {
  RunHeld(state, WholeTableSum);
}
void BM_TDecimalQueryBidirectional(benchmark::State& state) {
  RunHeld(state, QuerySum);
}
void BM_TDecimalTableWindow(benchmark::State& state) {
  RunHeld(state, TableSum<8192>);
}
void BM_TDecimalTableEveryRecord(benchmark::State& state) {
  RunHeld(state, TableSum<0>);
}

}  // namespace

BENCHMARK(BM_SqliteWholeTable)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TDecimalQueryBidirectional)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_TDecimalTableWindow)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TDecimalTableEveryRecord)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
