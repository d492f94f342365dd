// Reading a DECIMAL(12,4) column through a forward-only TQuery and TBCDField::GetAsCurrency,
// alone and with a text column beside it (Russian and ASCII descriptions, converted from UTF-8),
// against the raw sqlite3 loop over the same columns, at 10^5 and 10^6 rows.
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

// The amounts' sum when the texts came to the bytes expected, else a sum that fails the check.
std::int64_t Checked(std::int64_t Sum, std::int64_t Bytes, std::int64_t Expected) {
  return Bytes == Expected ? Sum : Sum ^ 1;
}

std::int64_t RawSqliteTextSum(const voskel::bench::BenchDatabase& d) {
  sqlite3* db = nullptr;
  voskel::bench::Check(db,
                       sqlite3_open_v2(d.File.c_str(), &db, voskel::bench::kRawOpenFlags, nullptr));
  sqlite3_stmt* stmt = nullptr;
  voskel::bench::Check(
      db, sqlite3_prepare_v2(db, "SELECT AMOUNT, NOTE FROM BENCH", -1, &stmt, nullptr));
  std::int64_t sum = 0, bytes = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::int64_t raw = 0;
    if (!voskel::bench::ParseRaw(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), raw))
      return 0;
    sum += raw;
    // The text taken into a string of the caller's, as any reader of the column would.
    const char* note = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    const std::string text(note ? note : "",
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt, 1)));
    benchmark::DoNotOptimize(text.data());
    bytes += static_cast<std::int64_t>(text.size());
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return Checked(sum, bytes, d.NoteUtf8Bytes);
}

std::int64_t QueryTextSum(const voskel::bench::BenchDatabase& d) {
  TQuery q(nullptr);
  q.SetDatabaseName(d.File.c_str());
  q.SetUniDirectional(true);
  q.GetSQL()->SetText("SELECT AMOUNT, NOTE FROM BENCH");
  q.Open();
  TField* amount = q.FieldByName("AMOUNT");
  TField* note = q.FieldByName("NOTE");
  std::int64_t sum = 0, bytes = 0;
  for (; !q.GetEof(); q.Next()) {
    sum += amount->GetAsCurrency().Val;
    bytes += note->GetAsString().Length();
  }
  return Checked(sum, bytes, d.NoteAnsiBytes);
}

void BM_RawSqlite(benchmark::State& state) {
  voskel::bench::RunSum(state, voskel::bench::RawSqliteSum);
}

void BM_TQueryBCDField(benchmark::State& state) {
  voskel::bench::RunSum(state, QuerySum);
}

void BM_RawSqliteWithText(benchmark::State& state) {
  voskel::bench::RunSum(state, RawSqliteTextSum);
}

void BM_TQueryBCDAndStringField(benchmark::State& state) {
  voskel::bench::RunSum(state, QueryTextSum);
}

BENCHMARK(BM_RawSqlite)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TQueryBCDField)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSqliteWithText)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TQueryBCDAndStringField)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
